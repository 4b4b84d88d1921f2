#pragma once
#include <cstdint>
#include <vector>

#include <wx/arrstr.h>
#include <wx/string.h>

#include "core/textured_quad.h"
#include "core/weak_pointer.h"
#include "show/track_crossfade.h"
#include "show/track_shader_source.h"
#include "widgets/widget.h"

class zvr_clip;
class zvr_layer;
class zvr_patch;
class zvr_track;

// Owns every track of the show: reads the blend and wipe mode tables once,
// builds "track_count" tracks of get_layer_count() slots each, keeps the
// active track and the crossfade pair, turns a value (IO, OSC) into a choice
// of track and draws the tracks side by side. One instance, reached through
// zvr_trackmanager::instance. Main thread only, with the GL context current.
class zvr_trackmanager : public zvr_widget {
 public:
  zvr_trackmanager();
  ~zvr_trackmanager() override;
  zvr_trackmanager(const zvr_trackmanager&) = delete;
  zvr_trackmanager& operator=(const zvr_trackmanager&) = delete;

  int32_t get_type_id() const override { return 12; }
  void draw() override;
  // Selects a track: below 1.0 a normalised controller value (x 256, x 128
  // or x 1 by "/io" "io_media_divisor"), from 1.0 on the index itself.
  void setValue(float v) override;

  // The accessors below throw std::runtime_error "Null pointer" without an
  // active track.
  zvr_wptr<zvr_layer> getActiveTrackActiveLayer() const;
  zvr_wptr<zvr_layer> get_active_track_layer(uint32_t slot) const;
  int32_t get_active_layer_index() const;
  void set_active_layer_index(int32_t slot);
  bool is_active_track(const zvr_wptr<zvr_track>& track) const;
  void set_active_track(int32_t index);
  void make_track_active(const zvr_wptr<zvr_track>& track);
  void set_crossfade(const zvr_wptr<zvr_track>& track, bool on);
  void clear_active_track();
  // Deferred removal from the active track; another track's layer stays.
  void remove_layer(const zvr_wptr<zvr_layer>& layer);

  // ---- clip placement (clip_placement.cpp) ----
  // A new layer showing the clip in track `track` (-33: the active one),
  // slot `slot` (-33: the first free one); the track becomes active. Null
  // when the track does not exist or has no free slot.
  zvr_wptr<zvr_layer> place_clip(const zvr_wptr<zvr_clip>& clip, int32_t track, int32_t slot);
  // Deletes the layer at once from whichever track holds it, the active one
  // first; false when none does (a gone layer included).
  bool delete_layer(const zvr_wptr<zvr_layer>& layer);

  // ---- patch loading (track_patch_loading.cpp) ----
  // Puts the patch's Track elements on screen, the first into `track` and
  // each further one into the track to its left. Null arguments do nothing;
  // failures are logged ("track cannot load patch").
  void loadPatch(const zvr_wptr<zvr_patch>& patch, const zvr_wptr<zvr_track>& track);

  // The mode tables as the shader generators take them.
  const t_layer_mode_table& layer_modes() const { return layer_mode_table_; }
  const t_wipe_mode_table& wipe_modes() const { return wipe_mode_table_; }

  // ---- members, in this order (read directly by the renderer and managers) ----
  std::vector<zvr_wptr<zvr_track>> tracks;  // owned; index 0 leftmost; fixed size
  wxArrayString layer_mode_formulas;
  wxArrayString layer_mode_names;
  wxArrayString wipe_mode_names;
  wxString wipe_mode_code;
  int32_t active_track = 0;
  zvr_crossfade_pair crossfade_tracks;  // plain pointers into `tracks`
  int32_t track_count = 0;

  // Set by the constructor before the first track is built; emptied by the
  // destructor, so the links answer as documented once the manager is gone.
  static zvr_trackmanager* instance;

 private:
  // The active track, or null (no valid index or a gone entry).
  zvr_track* active() const;
  zvr_track& active_or_throw() const;

  t_layer_mode_table layer_mode_table_;
  t_wipe_mode_table wipe_mode_table_;
  textured_quad_batch picture_batch_;  // the tracks' composites
};

// The track manager's entries of the track and layer link tables (the
// constructor installs them) and of the clips' table, with the layers'
// entries of the clips' table: the start-up calls this once.
void install_track_manager_links();
