// Shift and Alt held on the real keyboard bring the show editor's open
// dialogs to the pointer at the next frame: one left off screen is got back.
#include <gtest/gtest.h>

#include <wx/dialog.h>
#include <wx/utils.h>

#include "app/gl_canvas.h"
#include "app/zvr_app.h"
#include "mapping3d/camera_dialog.h"
#include "mapping3d/projector_camera.h"
#include "real_main_window.h"
#include "test_environment.h"
#include "ui/editor.h"

namespace {

using zvr_test::pump_until;

class RealDialogRescue : public zvr_test::real_main_window_test {};

TEST_F(RealDialogRescue, ShiftAndAltBringTheEditorsDialogsToThePointer) {
  open_main_window({40, 40, 1000, 700}, {});
  if (IsSkipped() || HasFatalFailure()) return;
  ASSERT_NE(editor_instance, nullptr);
  ASSERT_TRUE(canvas_->SetCurrent(*session_->app().get_glcontext()));
  zvr_widget3D_camera camera;
  camera.show_dialog(true);
  wxDialog* dialog = camera.dialog();
  ASSERT_NE(dialog, nullptr);
  // The dialog has to be listed in the editor's tab_dialogs under the keystone page; the test
  // stops here if it is not.
  ASSERT_TRUE(editor_instance->tab_dialogs[zvr_editor::keystone_page].count(dialog));
  ASSERT_FALSE(dialog->IsModal());
  // Clear of the main window and far from the pointer at 300, 250, so neither position can pass
  // for the other.
  const wxPoint away(1700, 1000);
  dialog->Move(away);
  ASSERT_TRUE(pump_until([&] { return dialog->GetPosition() == away; }, 3000));
  const wxSize size = dialog->GetSize();

  const wxPoint pointer(300, 250);
  ASSERT_TRUE(move_to(pointer));
  ASSERT_TRUE(keys({{"Shift_L", true}}, [] { return wxGetKeyState(WXK_SHIFT); }));
  ASSERT_TRUE(frame());
  // No change is expected, so there is nothing to poll for: pump_until would return at once. A
  // wrong move gets 100 ms to show.
  zvr_test::pump_events(100);
  EXPECT_EQ(dialog->GetPosition(), away) << "Shift alone moves nothing";

  ASSERT_TRUE(keys({{"Alt_L", true}}, [] { return wxGetKeyState(WXK_ALT); }));
  // Both results are only stored here: a failed ASSERT would leave the test with Shift and Alt
  // still held down on the real keyboard.
  const bool framed = frame();
  const bool moved = pump_until([&] { return dialog->GetPosition() == pointer; }, 3000);
  ASSERT_TRUE(keys({{"Alt_L", false}, {"Shift_L", false}},
                   [] { return !wxGetKeyState(WXK_ALT) && !wxGetKeyState(WXK_SHIFT); }));
  ASSERT_TRUE(framed);
  EXPECT_TRUE(moved) << "at " << dialog->GetPosition().x << "," << dialog->GetPosition().y;
  EXPECT_EQ(dialog->GetSize(), size) << "moved, not resized";

  // Let go, the keys leave it where it now is.
  dialog->Move(away);
  // The pointer still rests at 300, 250, so a rescue without the keys would show as a changed
  // position.
  ASSERT_TRUE(pump_until([&] { return dialog->GetPosition() == away; }, 3000));
  ASSERT_TRUE(frame());
  zvr_test::pump_events(100);
  EXPECT_EQ(dialog->GetPosition(), away);
  camera.show_dialog(false);
}

}  // namespace
