/*
 * Holds the crossfading tracks in a queue, oldest at the front, and sets their buttons to match as
 * they enter and leave.
 */
#include "show/track_crossfade.h"

#include <algorithm>

#include "show/track.h"

void zvr_crossfade_pair::set(zvr_track* track, bool on) {
  if (!track) return;
  const auto found = std::find(tracks_.begin(), tracks_.end(), track);
  // A member is taken out first, so switching it on again moves it to the back: from A, B, setting
  // A gives B, A.
  if (found != tracks_.end()) {
    track->set_crossfade_button(false);
    tracks_.erase(found);
  }
  if (on) {
    tracks_.push_back(track);
    track->set_crossfade_button(true);
  }
  while (tracks_.size() >= 3) {
    tracks_.front()->set_crossfade_button(false);
    tracks_.pop_front();
  }
}

zvr_track* zvr_crossfade_pair::partner_of(const zvr_track* track) const {
  if (tracks_.size() != 2) return nullptr;
  if (tracks_[0] == track) return tracks_[1];
  if (tracks_[1] == track) return tracks_[0];
  return nullptr;
}

void zvr_crossfade_pair::forget(const zvr_track* track) {
  tracks_.erase(std::remove(tracks_.begin(), tracks_.end(), track), tracks_.end());
}
