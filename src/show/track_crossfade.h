#pragma once
#include <deque>
#include <vector>

class zvr_track;

// The crossfade pair, kept by the track manager: the tracks whose Crossfade
// button is on, oldest first, never more than two, none twice. Every member
// has its button on and a track leaving the pair has it off; the pair sets
// the buttons itself, silently. The tracks belong to the manager. Main thread.
class zvr_crossfade_pair {
 public:
  // zvr_trackmanager::set_crossfade: the track leaves the pair (button off);
  // with on it enters at the back (button on); a third member pushes the
  // oldest out (button off). A null track changes nothing.
  void set(zvr_track* track, bool on);
  // The partner of a member while the pair is full; null otherwise.
  zvr_track* partner_of(const zvr_track* track) const;
  // Drops a track that is going away, without touching its button.
  void forget(const zvr_track* track);

  std::vector<zvr_track*> members() const { return {tracks_.begin(), tracks_.end()}; }

 private:
  std::deque<zvr_track*> tracks_;
};
