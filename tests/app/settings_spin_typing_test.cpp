// A formula typed with real keys into a settings spin: Enter, and leaving
// the field, give the formula's value, not the number it starts with.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include "real_input_lock.h"
#include "test_environment.h"
#include "ui/settings_spin_control.h"
#include "x11_keyboard.h"
#include "x11_windows.h"

namespace {

// Returns 0, which X never gives a window, until a viewable top-level window bears the title, so
// the caller can poll it.
unsigned long window_titled(const std::string& title) {
  for (const zvr_test::x_window& w : zvr_test::top_level_windows())
    if (w.title == title && w.viewable) return w.id;
  return 0;
}

TEST(RealSettingsSpinTyping, EnterAndLeavingTheFieldEvaluateTheTypedFormula) {
  ZVR_REQUIRE_DISPLAY();
  zvr_test::real_input_lock lock;
  zvr_test::x_keyboard keyboard;
  if (!keyboard.ok()) GTEST_SKIP() << "no X test extension";
  // The process id keeps the title lookup from finding the window of another run on the same
  // display.
  const std::string title = "spin-typing-" + std::to_string(::getpid());
  wxDialog dialog(nullptr, wxID_ANY, title, wxPoint(40, 40));
  // The dialog owns both fields and deletes them as it goes out of scope.
  auto* spin = new zvr_wxspinctrl(&dialog, -100, 100, 0);
  auto* other = new wxTextCtrl(&dialog, wxID_ANY);
  auto* column = new wxBoxSizer(wxVERTICAL);
  column->Add(spin);
  column->Add(other);
  dialog.SetSizerAndFit(column);
  dialog.Show();
  unsigned long window = 0;
  ASSERT_TRUE(zvr_test::pump_until([&] { return (window = window_titled(title)) != 0; }, 5000));

  // Unused key places are null and skipped. 2*8 must give 16, not the leading 2; -7.9 must give
  // -7, cut towards zero where rounding would give -8.
  struct {
    const char* keys[4];
    bool enter;  // else the focus moves on
    int value;
  } cases[] = {
      {{"2", "KP_Multiply", "8", nullptr}, true, 16},
      {{"minus", "7", "KP_Decimal", "9"}, false, -7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    // Neither case expects 0, so a value left by the previous case cannot pass for this one's
    // result.
    spin->SetValue(0);
    spin->SetFocus();
    zvr_test::pump_events(100);
    // Each step is a key name and whether it goes down or up. Control+A selects the old 0 so that
    // the formula replaces it.
    std::vector<std::pair<std::string, bool>> steps = {{"Control_L", true}, {"a", true}, {"a", false},
                                                       {"Control_L", false}};
    for (const char* k : c.keys)
      if (k) {
        steps.push_back({k, true});
        steps.push_back({k, false});
      }
    if (c.enter) {
      steps.push_back({"Return", true});
      steps.push_back({"Return", false});
    }
    ASSERT_TRUE(keyboard.send(window, steps));
    if (!c.enter) {
      // The typed keys arrive as events; moving the focus before they are handled could leave the
      // field with only part of the formula.
      zvr_test::pump_events(100);
      other->SetFocus();
    }
    EXPECT_TRUE(zvr_test::pump_until([&] { return spin->GetValue() == c.value; }, 3000)) << spin->GetValue();
  }
  dialog.Hide();
}

}  // namespace
