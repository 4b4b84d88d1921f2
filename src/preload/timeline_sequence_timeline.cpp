/*
 * Owns sequence containers and moves one play position along the curve of the active sequence.
 */
#include "preload/timeline_sequence_timeline.h"

#include "preload/timeline_sequence.h"

zvr_timeline::~zvr_timeline() { clear(); }

void zvr_timeline::clear() {
  // The pointers dangle until the list is emptied below.
  for (auto it = containers.rbegin(); it != containers.rend(); ++it) delete *it;
  containers.clear();
}

zvr_timeline& zvr_timeline::program_timeline() {
  static zvr_timeline timeline;
  return timeline;
}

void zvr_timeline::append(zvr_sequence_container* container) { containers.push_back(container); }

bool zvr_timeline::advance(double step) {
  // The active pointer may name a sequence that has gone: only a live one plays.
  zvr_sequence* sequence = zvr_sequence::active;
  if (!sequence || zvr_sequence::instances.count(sequence) == 0) return false;
  position += step;
  // The position moves first: from 0 with a step of 0.5, the first value is read at 0.5.
  const float value = sequence->value_at(position);
  if (drive) drive(sequence->receiver_name(), value);
  return true;
}
