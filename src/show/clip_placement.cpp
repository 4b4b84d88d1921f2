#include <stdexcept>

#include "clips/clip.h"
#include "show/layer.h"
#include "show/track.h"
#include "show/track_manager.h"

zvr_wptr<zvr_layer> zvr_trackmanager::place_clip(const zvr_wptr<zvr_clip>& clip, int32_t track, int32_t slot) {
  const int32_t t = track == -33 ? active_track : track;
  if (t < 0 || static_cast<std::size_t>(t) >= tracks.size() || !tracks[static_cast<std::size_t>(t)]) return {};
  const zvr_wptr<zvr_track> target = tracks[static_cast<std::size_t>(t)];
  // The target becomes active even when it then has no free slot.
  make_track_active(target);
  return target->load_clip_into_layer(slot, clip);
}

bool zvr_trackmanager::delete_layer(const zvr_wptr<zvr_layer>& layer) {
  zvr_track& first = active_or_throw();
  // A gone layer would match a free slot and read as found: the playlist
  // takes the answer as whether its layer was still on screen.
  if (!layer) return false;
  if (first.delete_layer(layer)) return true;
  for (const zvr_wptr<zvr_track>& t : tracks) {
    if (!t) throw std::runtime_error("Null pointer");
    if (t.get() == &first) continue;  // asked already
    if (t->delete_layer(layer)) return true;
  }
  return false;
}
