// Controls driven through the toolkit's own mouse, wheel and key events, as
// the main canvas hands them on.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <memory>

#include "real_input_lock.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <wx/frame.h>
#include <wx/glcanvas.h>

#include "control_test_support.h"
#include "controls/extended_slider.h"
#include "controls/key_codes.h"
#include "controls/slider.h"
#include "core/gl_state_cache.h"
#include "core/matrix_stack.h"
#include "core/process_state.h"
#include "widgets/canvas_mouse_input.h"
#include "widgets/key_dispatch.h"
#include "widgets/pick_list.h"

using namespace zvr_ctest;

namespace {

TEST(KeyCodes, EachKeyActsOnceWhateverTheToolkitSends) {
  struct row {
    int down;  // key-down code, 0 for none
    int ch;    // character code, 0 for none
    int acts;  // the code acted on
  };
  const row rows[] = {
      {WXK_LEFT, WXK_LEFT, WXK_LEFT},          // GTK: down then char, acted on once
      {0, WXK_UP, WXK_UP},                     // a character event alone
      {WXK_NUMPAD4, '4', '4'},                 // keypad digit: only the key-down has its code
      {WXK_NUMPAD_ENTER, WXK_RETURN, WXK_RETURN},
      {WXK_NUMPAD_DECIMAL, '.', '.'},
      {WXK_NUMPAD_LEFT, WXK_LEFT, WXK_LEFT},
      {WXK_DELETE, 0, WXK_DELETE},             // a key-down without a character event
      {'a', 'a', 'a'},                         // printable keys act on their character
  };
  for (const row& r : rows) {
    std::vector<int> acted;
    if (r.down) {
      zvr_wxkeyevent down = key(0, r.down);
      if (int c = control_key_code(down)) acted.push_back(c);
    }
    if (r.ch) {
      zvr_wxkeyevent ch = key(2, r.ch);
      if (int c = control_key_code(ch)) acted.push_back(c);
    }
    zvr_wxkeyevent up = key(1, r.down ? r.down : r.ch);
    EXPECT_EQ(control_key_code(up), 0);
    ASSERT_EQ(acted.size(), 1u) << r.down << " " << r.ch;
    EXPECT_EQ(acted[0], r.acts) << r.down << " " << r.ch;
  }
}

class RealInputTest : public gl_test {
 protected:
  void SetUp() override {
    gl_test::SetUp();
    if (IsSkipped()) return;
    if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "no xdotool";
    // Test processes share one X server: one input test at a time holds the
    // pointer and the keyboard, in a window away from the corner where the
    // other tests open theirs.
    input_lock = std::make_unique<zvr_test::real_input_lock>();
    window->frame()->Move(1200, 600);
    // A title of its own: windows of earlier tests may linger under the old one.
    static int windows_made = 0;
    title = "zvr controls input " + std::to_string(getpid()) + "-" + std::to_string(++windows_made);
    window->frame()->SetTitle(title);
    zvr_test::pump_events(20);
    wxGLCanvas* canvas = window->canvas();
    zvr_set_main_canvas(canvas);
    canvas->Bind(wxEVT_KEY_DOWN, [](wxKeyEvent& e) {
      zvr_lower_letter_key_code(e);
      zvr_dispatch_key_event(e, 0);
      e.Skip();
    });
    canvas->Bind(wxEVT_KEY_UP, [](wxKeyEvent& e) { zvr_dispatch_key_event(e, 1); });
    canvas->Bind(wxEVT_CHAR, [](wxKeyEvent& e) { zvr_dispatch_key_event(e, 2); });
    const auto on_mouse = [canvas](wxMouseEvent& e) {
      zvr_mutual_exclusive_eventreceiver<wxMouseEvent>::dispatch(e);
      zvr_dispatch_canvas_mouse(e, canvas);
    };
    canvas->Bind(wxEVT_MOTION, on_mouse);
    canvas->Bind(wxEVT_LEFT_DOWN, on_mouse);
    canvas->Bind(wxEVT_LEFT_UP, on_mouse);
    canvas->Bind(wxEVT_LEFT_DCLICK, on_mouse);
    canvas->Bind(wxEVT_MOUSEWHEEL, on_mouse);
    canvas->SetFocus();
    // Found once: searching walks every window, also those of other tests going away meanwhile.
    for (int attempt = 0; attempt < 5 && window_id.empty(); ++attempt) {
      const std::string find = "xdotool search --sync --name '^" + title + "$' 2>/dev/null";
      if (FILE* out = ::popen(find.c_str(), "r")) {
        char line[64] = {0};
        if (std::fgets(line, sizeof line, out)) window_id = std::to_string(std::strtoul(line, nullptr, 10));
        ::pclose(out);
      }
    }
    ASSERT_FALSE(window_id.empty()) << "the test window was not found";
    xdo("windowfocus --sync %1");  // no window manager hands the keyboard over
  }
  std::string title;
  std::string window_id;
  std::unique_ptr<zvr_test::real_input_lock> input_lock;
  void TearDown() override {
    zvr_set_main_canvas(nullptr);
    gl_test::TearDown();
    input_lock.reset();
  }
  // One frame of the widget pass, as the frame handler runs it.
  void frame() {
    window->make_current();
    ++frame_counter;
    set_frame_time(frame_time + 40.0);
    begin_frame();
    g_widgetregistry->process_frame();
    window->swap();
  }
  // Moves the pointer to (x, y) of the window (y from the top). Entering a
  // window brings no motion event, so it arrives from a pixel beside.
  void move_to(int x, int y) {
    xdo("mousemove --window %1 " + std::to_string(x + 1) + " " + std::to_string(y));
    xdo("mousemove --window %1 " + std::to_string(x) + " " + std::to_string(y));
  }
  // A real click (the test input extension) where the pointer is.
  void click(int button, int repeat = 1) {
    xdo("click --repeat " + std::to_string(repeat) + " " + std::to_string(button));
  }
  // xdotool, %1 standing for the test window (y counted from its top), then
  // frames until the events have settled.
  void xdo(const std::string& args) {
    std::string line = args;
    for (size_t at = line.find("%1"); at != std::string::npos; at = line.find("%1")) line.replace(at, 2, window_id);
    const std::string command = "xdotool " + line + " >/dev/null 2>&1";
    // An X error from another test's window going away meanwhile fails it: ask again.
    int status = -1;
    for (int attempt = 0; attempt < 3 && status != 0; ++attempt) status = std::system(command.c_str());
    ASSERT_EQ(status, 0) << command;
    for (int i = 0; i < 6; ++i) {
      ++frame_counter;  // the pointer position is read afresh once per frame
      zvr_test::pump_events(15);
      frame();
    }
  }
};

TEST_F(RealInputTest, SliderTakesClicksTheWheelAndKeys) {
  zvr_slider* slider = new zvr_slider;  // a root: the registry deletes it
  slider->horizontal = true;
  slider->set_box(1, 1, 11, 2);  // 20 ... 220 pixels across, 20 ... 40 up
  slider->register_root();
  recording_parent parent;
  slider->set_parent(wp(&parent), 0);
  frame();
  move_to(120, 170);
  EXPECT_TRUE(slider->has_key_focus()) << "the pointer over the slider takes the keys";
  slider->setValue(0.2f);
  click(1);
  EXPECT_NEAR(slider->getValue(), 0.5f, 0.006f);
  const float clicked = slider->getValue();
  click(4);  // wheel up
  EXPECT_NEAR(slider->getValue(), clicked + 0.01f, 1e-5);
  xdo("key --window %1 Up");
  EXPECT_NEAR(slider->getValue(), clicked + 0.02f, 1e-5) << "one step for the key-down and its character";
  xdo("key --window %1 shift+Left");
  EXPECT_NEAR(slider->getValue(), clicked - 0.08f, 1e-5);
  move_to(300, 20);
  EXPECT_FALSE(slider->has_key_focus()) << "leaving gives the keys up";
}

TEST_F(RealInputTest, SpinControlTakesTypedNumbers) {
  zvr_slider_ext* slider = new zvr_slider_ext;
  slider->set_x2(16.0f);  // label 6, slider 6, number field 4 units
  slider->value_low = 0;
  slider->value_high = 100;
  slider->register_root();
  frame();
  // The number field lies from 12 to 16 units: 240 ... 320 pixels, 0 ... 20 up.
  move_to(300, 190);
  ASSERT_TRUE(slider->spin.has_focus());
  click(1, 2);  // a double click selects all
  EXPECT_EQ(slider->spin.selection_end, 5) << "all of 50.00";
  xdo("key --window %1 4 2 period 5");
  EXPECT_EQ(slider->spin.text, "42.5");
  xdo("key --window %1 Return");
  EXPECT_NEAR(slider->getValue(), 0.425f, 1e-5);
  xdo("key --window %1 KP_Up");
  EXPECT_NEAR(slider->getValue(), 0.426f, 1e-5) << "the digit left of the caret";
}

}  // namespace
