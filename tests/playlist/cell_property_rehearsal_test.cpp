#include <gtest/gtest.h>

#include "controls/integer_control.h"
#include "cue_trigger_fixture.h"
#include "playlist/cell_property_editor.h"

using ed = zvr_cellpropertyeditor;

namespace {

// The rehearsal controls take their range from the cell's preload clip when
// the container loads the cell: place 1 holds 100 frames of 40 ms (4000 ms).
class CellPropertyRehearsal : public zvr_cuetest::cue_fixture {};

TEST_F(CellPropertyRehearsal, RangeAndTimesComeFromThePreloadClip) {
  load_place(0, 100);
  struct {
    int preload_index, in, out;
    int high, shown_in, shown_out;
  } const cases[] = {
      {1, -33, -33, 4000, 0, 4000},   // nothing set: the whole clip
      {1, 1000, 3000, 4000, 1000, 3000},
      {1, 5000, 2000, 4000, 4000, 4000},  // beyond the clip: its end; out never before in
      {1, -33, 2500, 4000, 0, 2500},
      {1, 2000, -33, 4000, 2000, 2000},
      {1, -500, 6000, 4000, 0, 4000},
      {2, 1000, 3000, 0, 0, 0},   // a place without a medium
      {9, 1000, 3000, 0, 0, 0},   // outside the bank
      {-33, -33, -33, 0, 0, 0},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(testing::Message() << k.preload_index << ": " << k.in << ".." << k.out);
    zvr_playlistitem& c = cell(0, 1);
    c.PreloadIndex = k.preload_index;
    c.RehearsalInTime = k.in;
    c.RehearsalOutTime = k.out;
    container_->select_item_at(0, 1);
    for (const zvr_wptr<zvr_intcontrol>* r : {&ed::rehearsal_in_control, &ed::rehearsal_out_control}) {
      EXPECT_EQ((*r)->min_value, 0);
      EXPECT_EQ((*r)->max_value, k.high);
      EXPECT_EQ((*r)->step, 1000);
    }
    EXPECT_EQ(ed::rehearsal_in_control->value, k.shown_in);
    EXPECT_EQ(ed::rehearsal_out_control->value, k.shown_out);
    // Loading shows the times; it never writes them back into the cell.
    EXPECT_EQ(c.RehearsalInTime, k.in);
    EXPECT_EQ(c.RehearsalOutTime, k.out);
    // Four places: the preload index still offers 1 to 500.
    EXPECT_EQ(ed::preload_index_control->max_value, 500);
  }
}

}  // namespace
