// A number typed into a playlist cell's panel in the running program (a
// double click on the control, the number entered in its dialog) is one
// edit: Ctrl+Z takes it back, Ctrl+Shift+Z brings it again.
#include <gtest/gtest.h>

#include <wx/defs.h>

#include "app/gl_canvas.h"
#include "controls/control_drawing.h"
#include "controls/integer_control.h"
#include "core/matrix_stack.h"
#include "core/modal_answers.h"
#include "playlist/cell_property_editor.h"
#include "playlist/playlist.h"
#include "playlist/playlist_item.h"
#include "playlist_stand.h"
#include "real_playlist_stand.h"
#include "test_environment.h"

namespace {

using zvr_test::pump_events;

class RealPlaylistCellUndo : public zvr_test::real_playlist_stand_test {
 protected:
  void SetUp() override {
    open_playlist_stand();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(frame());
    canvas_->SetFocus();
    pump_events(50);
  }
  // Looked up each time: an undo rebuilds the grid's cells.
  int32_t start_delay() { return grid().get_item(0, 0)->StartDelay; }
};

TEST_F(RealPlaylistCellUndo, ATypedStartDelayIsUndoneAndRedoneAsOneStep) {
  grid().get_item(0, 0)->set_type(playlistitem_trigger);
  grid().select_item_at(0, 0);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(frame());  // the cell's panel is drawn
  zvr_intcontrol& control = *zvr_cellpropertyeditor::start_delay_control;
  ASSERT_GT(control.screen_rect.x2 - control.screen_rect.x1, 4.0f) << "the start delay control is shown";
  ASSERT_EQ(start_delay(), 0);

  // The operator types 2500 into the dialog and presses OK.
  zvr_modal_answers::queue_result(wxID_OK);
  zvr_modal_answers::queue_file("2500");
  ASSERT_TRUE(move_then(screen_point_of(control, 0.5f), {"click", "--repeat", "2", "--delay", "60", "1"},
                        [this] { return start_delay() == 2500; }));
  EXPECT_EQ(zvr_modal_answers::pending_results(), 0u);
  ASSERT_TRUE(frame());

  ASSERT_TRUE(chord({"Control_L", "z"}, [this] { return start_delay() != 2500; }));
  EXPECT_EQ(start_delay(), 0);
  ASSERT_TRUE(chord({"Control_L", "Shift_L", "z"}, [this] { return start_delay() != 0; }));
  EXPECT_EQ(start_delay(), 2500);
}

}  // namespace
