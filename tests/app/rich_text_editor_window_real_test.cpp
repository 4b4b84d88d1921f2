// The rich-text editor window in the running program, with real keys and
// the real pointer: at its first size its settings row fits, and whatever
// width is typed into its width field, the window stays on the screen with
// "Apply" and "Close" where the pointer reaches them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include <wx/button.h>
#include <wx/display.h>
#include <wx/intl.h>
#include <wx/textctrl.h>

#include "app/gl_canvas.h"
#include "app/zvr_app.h"
#include "media/globalmediacache.h"
#include "media/rich_text_editor.h"
#include "media/rich_text_media.h"
#include "real_main_window.h"
#include "test_environment.h"
#include "x11_windows.h"

namespace {

using editor_window = zvr_dialog_richtexteditor;

class RealRichTextEditorWindow : public zvr_test::real_main_window_test {
 protected:
  void SetUp() override {
    open_main_window({60, 100, 1200, 700}, {});
    if (IsSkipped() || HasFatalFailure()) return;
    canvas_->SetCurrent(*session_->app().get_glcontext());
    medium_ = dynamic_cast<zvr_cachedrichtext*>(g_globalmediacache->get_media(_("New Richtext")));
    ASSERT_NE(medium_, nullptr);
    editor_ = medium_->get_editor();
    ASSERT_NE(editor_, nullptr);
    ASSERT_TRUE(zvr_test::pump_until([&] { return editor_->IsShownOnScreen() && editor_window_id() != 0; }, 3000));
    zvr_test::pump_events(100);
  }

  unsigned long editor_window_id() const {
    const std::string title = editor_->GetTitle().utf8_string();
    for (const zvr_test::x_window& w : zvr_test::windows_of_process(::getpid()))
      if (w.title == title && w.viewable) return w.id;
    return 0;
  }
  wxButton* button(int id) const { return dynamic_cast<wxButton*>(editor_->FindWindow(id)); }
  static wxPoint middle(const wxRect& r) { return {r.x + r.width / 2, r.y + r.height / 2}; }

  // Types the width into the field as the operator does: a click into it,
  // Ctrl+A, the digits and Enter.
  bool type_width(const std::string& digits) {
    wxTextCtrl* field = editor_->get_width_field();
    if (!move_to(middle(field->GetScreenRect()))) return false;
    if (!real({"click", "1"}, [&] { return field->HasFocus(); })) return false;
    std::vector<std::pair<std::string, bool>> steps = {
        {"Control_L", true}, {"a", true}, {"a", false}, {"Control_L", false}};
    for (const char c : digits) {
      steps.emplace_back(std::string(1, c), true);
      steps.emplace_back(std::string(1, c), false);
    }
    if (!keyboard_.send(editor_window_id(), steps)) return false;
    if (!zvr_test::pump_until([&] { return field->GetValue() == digits; }, 3000)) return false;
    if (!keyboard_.send(editor_window_id(), {{"Return", true}, {"Return", false}})) return false;
    zvr_test::pump_until([&] { return editor_->get_text_width() == std::stoi(digits); }, 3000);
    zvr_test::pump_events(200);
    return editor_->get_text_width() == std::stoi(digits);
  }

  // The window and both buttons lie on the screen, the buttons inside the window.
  void expect_reachable(const std::string& width) {
    const wxRect screen = wxDisplay(editor_).GetGeometry();
    const wxRect window = editor_->GetScreenRect();
    EXPECT_TRUE(screen.Contains(window)) << width << ": window " << window.x << "," << window.y << " "
                                         << window.width << " x " << window.height;
    for (const int id : {wxID_OK, wxID_CANCEL}) {
      const wxRect r = button(id)->GetScreenRect();
      EXPECT_TRUE(screen.Contains(r) && window.Contains(r))
          << width << ": " << button(id)->GetLabel() << " at " << r.x << "," << r.y << " " << r.width << " x " << r.height;
    }
  }

  zvr_cachedrichtext* medium_ = nullptr;
  editor_window* editor_ = nullptr;
};

TEST_F(RealRichTextEditorWindow, TheSettingsRowFitsAndTheButtonsStayOnTheScreenAtAnyWidth) {
  EXPECT_EQ(editor_->GetSize().x, 800);
  const int client = editor_->GetClientSize().x;
  for (const int id : {zvr_dialog_richtexteditor::id_black_on_white, zvr_dialog_richtexteditor::id_white_on_black}) {
    wxWindow* preset = editor_->FindWindow(id);
    ASSERT_NE(preset, nullptr);
    const wxRect r = preset->GetRect();
    EXPECT_LE(r.GetRight(), client) << preset->GetLabel() << " is cut off at 800";
    EXPECT_GE(r.width, preset->GetBestSize().x) << preset->GetLabel() << " is squeezed";
  }
  expect_reachable("800");

  int narrowed = 0;
  for (const char* width : {"50000", "1200", "400", "2147483647", "700"}) {
    ASSERT_TRUE(type_width(width)) << width << " typed";
    expect_reachable(width);
    if (std::string(width) == "400") narrowed = editor_->GetSize().x;
  }
  EXPECT_LE(narrowed, 800) << "a smaller width narrows the window again";

  // The pointer reaches Close, which closes the window.
  ASSERT_TRUE(move_to(middle(button(wxID_CANCEL)->GetScreenRect())));
  ASSERT_TRUE(real({"click", "1"}, [&] { return medium_->get_editor() == nullptr; }));
}

}  // namespace
