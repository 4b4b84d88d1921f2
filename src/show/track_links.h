#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <wx/string.h>

#include "core/weak_pointer.h"
#include "show/track_shader_source.h"

class zvr_clip;
class zvr_layer;
class zvr_patch;
class zvr_track;
class zvr_widget;
class zvr_cached_media;

// What a track reaches of the track manager, the renderer, the editor, the
// patch, the IO map and the OSC state sender. Each of those units fills in its
// entries when it becomes part of the program; an empty entry answers as
// documented. Main thread only.
struct t_track_links {
  // zvr_trackmanager::is_active_track; false while empty.
  std::function<bool(const zvr_track& track)> is_active_track;
  // zvr_trackmanager::set_active_track; nothing while empty.
  std::function<void(zvr_track& track)> set_active_track;
  // zvr_trackmanager::set_crossfade (the pair rule of track_crossfade.h);
  // nothing while empty.
  std::function<void(zvr_track& track, bool on)> set_crossfade;
  // The crossfade pair, oldest first; no pair while empty.
  std::function<std::vector<zvr_track*>()> crossfade_pair;
  // The track manager's blend formulas and wipe modes; the built-in tables
  // while empty.
  std::function<const t_layer_mode_table&()> layer_modes;
  std::function<const t_wipe_mode_table&()> wipe_modes;
  // The renderer's rebuild flag: its output program follows a new wipe mode.
  std::function<void()> raise_renderer_rebuild;
  // The OSC state flag: the next frame sends the track-manager state.
  std::function<void()> raise_osc_state;
  // zvrApp's ready flag; false while empty (a set's mix values wait for it).
  std::function<bool()> app_ready;
  // zvrApp::set_show_title and zvrApp::update_title_mark (the saved mark of
  // the title); nothing while empty.
  std::function<void(const wxString& show_name)> set_show_title;
  std::function<void(bool saved)> update_title_mark;
  // zvr_editor::new_clip with a medium (null: none); a null clip while empty.
  std::function<zvr_wptr<zvr_clip>(zvr_cached_media* medium)> new_clip;
  // zvr_trackmanager::place_clip (-33: the active track, the first free layer).
  std::function<zvr_wptr<zvr_layer>(zvr_clip& clip, int32_t track, int32_t layer)> place_clip;
  // zvr_mapfacet::connect_widget: an IO map line whose receiver is the widget.
  std::function<void(zvr_widget& face, zvr_widget& receiver)> connect_map_face;
  // zvr_patch::prune_clips then the clip into the patch's clip set; and a
  // layer into its layers. Nothing while empty.
  std::function<void(const zvr_wptr<zvr_patch>& patch, const zvr_wptr<zvr_clip>& clip)> add_patch_clip;
  std::function<void(const zvr_wptr<zvr_patch>& patch, const zvr_wptr<zvr_layer>& layer)> add_patch_layer;
  // The patch's fade-in time in milliseconds; 0 while empty.
  std::function<int32_t(const zvr_wptr<zvr_patch>& patch)> patch_fade_in_ms;
  // The patch still exists; true while empty.
  std::function<bool(const zvr_wptr<zvr_patch>& patch)> patch_exists;

  // The names of the entries nobody has filled.
  std::vector<std::string> unfilled() const;
};

// The one table of the program.
t_track_links& track_links();

// The entries with their documented answers while empty.
bool track_is_active(const zvr_track& track);
std::vector<zvr_track*> track_crossfade_pair();
const t_layer_mode_table& track_layer_modes();
const t_wipe_mode_table& track_wipe_modes();
void track_raise_renderer_rebuild();
void track_raise_osc_state();
bool track_app_ready();
