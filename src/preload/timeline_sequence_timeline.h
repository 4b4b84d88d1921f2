#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <wx/string.h>

#include "controls/text_buttons.h"

class zvr_sequence_container;

// The containers made from dropped patches and the play position of the
// active sequence. Owns its containers. Main thread only.
class zvr_timeline {
 public:
  zvr_timeline() = default;
  ~zvr_timeline();
  zvr_timeline(const zvr_timeline&) = delete;
  zvr_timeline& operator=(const zvr_timeline&) = delete;

  // The program's timeline, for receiving buttons that name none.
  static zvr_timeline& program_timeline();

  void append(zvr_sequence_container* container);
  // Deletes every container (last first) with its sequences.
  void clear();
  // Moves the play position on by `step` (curve x units, one per frame
  // step) and hands the active sequence's value to `drive`; false when no
  // live sequence is active.
  bool advance(double step);
  void rewind() { position = 0.0; }

  std::vector<zvr_sequence_container*> containers;
  double position = 0.0;
  // Receives (receiver name, value) of each step; nothing while empty.
  std::function<void(const wxString& receiver, float value)> drive;
};

// The text button a patch is dropped on to make a sequence container
// (type id 48); leads to the timeline that receives the container.
class zvr_patchreceiving_textbutton : public zvr_textbutton {
 public:
  explicit zvr_patchreceiving_textbutton(zvr_timeline* target = nullptr) : timeline(target) {}
  int32_t get_type_id() const override { return 48; }
  zvr_timeline* timeline;  // not owned; null: the program's timeline
};
