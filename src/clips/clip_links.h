#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <wx/string.h>

#include "core/rect4f.h"
#include "core/weak_pointer.h"

class zvr_clip;
class zvr_layer;

// What a clip reaches of the show editor, the track manager, the layers and
// the output renderer. Each of those units fills in its entries when it
// becomes part of the program; an empty entry answers as documented. Main
// thread, apart from layer_gain and renderer_opacity, which the clips'
// per-frame publication calls on the main thread too.
struct t_clip_links {
  // The editor exists; false while empty.
  std::function<bool()> editor_exists;
  // zvr_editor::remove_clip: takes the clip out of the editor and deletes it.
  std::function<void(const zvr_wptr<zvr_clip>& clip)> remove_clip;
  // zvr_editor::bring_clip_to_front: the clip moves to the end of the
  // editor's list (drawn last); a clip not in it is left alone. A pressed
  // clip stays in the list, so it can still be deleted. Nothing while empty.
  std::function<void(const zvr_wptr<zvr_clip>& clip)> bring_clip_to_front;
  // The show editor's screen rectangle (pixels, origin bottom left) as last
  // drawn; false while there is no editor.
  std::function<bool(t_rect4f& rect)> editor_screen_rect;
  // zvr_editor::make_path_relative / resolve_path; the path unchanged while empty.
  std::function<wxString(const wxString& path)> make_path_relative;
  std::function<wxString(const wxString& path)> resolve_path;
  // zvr_trackmanager::place_clip (-33: the active track, the first free layer).
  std::function<zvr_wptr<zvr_layer>(zvr_clip& clip, int32_t track, int32_t layer)> place_clip;
  // The active track's active layer shows the clip; false while empty.
  std::function<bool(const zvr_clip& clip)> on_active_layer;
  // zvr_layer::start_fade_in (-33: the default time).
  std::function<void(const zvr_wptr<zvr_layer>& layer, int32_t duration_ms)> start_fade_in;
  // The smaller of the layer's "Opacity" and its track's value; 0 for a
  // layer that is gone or has no track. 0 while empty.
  std::function<double(const zvr_wptr<zvr_layer>& layer)> layer_gain;
  // The output renderer's "Opacity"; 1 while empty.
  std::function<double()> renderer_opacity;
  // The CITP media server runs, and its library's file for folder and file
  // numbers (empty when none).
  std::function<bool()> citp_media_server_running;
  std::function<wxString(int32_t folder, int32_t file)> media_library_path;
  // Sends a "/zvr/reply" packet to the peer replies go to; false while
  // empty or when nothing was sent.
  std::function<bool(const char* data, std::size_t size)> send_reply;
  // The clip's effect chain changed: the tracks showing it are sent to OSC
  // slaves anew with the next updates. Nothing while empty.
  std::function<void(const zvr_clip& clip)> effects_changed;
  // The clip's medium gave its first picture and the clip plays on from it,
  // or the clip was put at another position: the track snapshot goes to OSC
  // slaves anew, whose clips then run from the position it has at this
  // frame's time (also when the send filter leaves the positions out).
  // Nothing while empty.
  std::function<void(const zvr_clip& clip)> playback_moved;

  // The names of the entries nobody has filled.
  std::vector<std::string> unfilled() const;
};

// The one table of the program.
t_clip_links& clip_links();
