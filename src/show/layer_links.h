#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <wx/string.h>

#include "core/weak_pointer.h"

class zvr_cached_media;
class zvr_clip;
class zvr_layer;
class zvr_widget;

// What a layer reaches of the track manager, the editor, the preload bank,
// the widget address resolver and the MIDI device. Each of those units fills
// in its entries once it exists in the program; an empty entry answers
// as documented. Main thread only.
struct t_layer_links {
  // zvr_trackmanager::remove_layer; while empty the layer's own track takes
  // it into its removal list.
  std::function<void(const zvr_wptr<zvr_layer>& layer)> remove_layer;
  // zvr_trackmanager::clear_active_track; nothing while empty.
  std::function<void()> clear_active_track;
  // zvr_editor::raise_clip; nothing while empty.
  std::function<void(const zvr_wptr<zvr_clip>& clip)> raise_clip;
  // zvr_editor::new_clip with a medium; a null clip while empty.
  std::function<zvr_wptr<zvr_clip>(zvr_cached_media* medium)> new_clip;
  // zvr_editor::duplicate_clip; a null clip while empty.
  std::function<zvr_wptr<zvr_clip>(const zvr_wptr<zvr_clip>& clip)> duplicate_clip;
  // zvr_preloadbank::get_clip (place from 0); a null clip while empty.
  std::function<zvr_wptr<zvr_clip>(int32_t place)> preload_clip;
  // The "version" of the last preload file the bank loaded; 0 while empty.
  std::function<int32_t()> preload_file_version;
  // A preload clip (type 13) shows its open preview; false while empty.
  std::function<bool(const zvr_clip& clip)> preload_preview_open;
  // The layer a preload clip embeds as its settings template; null while empty.
  std::function<zvr_layer*(const zvr_wptr<zvr_clip>& preload)> preload_layer;
  // The preload clip forgets its launched layer; nothing while empty.
  std::function<void(const zvr_wptr<zvr_clip>& preload)> forget_launched_layer;
  // zvr_widgetresolver::get_path; empty text (no address) while empty.
  std::function<wxString(const zvr_widget& widget)> widget_path;
  // zvr_iobase::send_to_receiver on the MIDI device; nothing while empty.
  std::function<void(const wxString& address, float value)> send_midi_feedback;

  // The names of the entries nobody has filled.
  std::vector<std::string> unfilled() const;
};

// The one table of the program.
t_layer_links& layer_links();

// Fills the clips' entries that layers answer: layer_gain (the smaller of
// the layer's "Opacity" and its track's value; 0 for a layer that is gone or
// has no track) and start_fade_in (zvr_layer::start_fade_in). Called once by
// whoever builds the show, after the clips' table exists.
void install_layer_links();
