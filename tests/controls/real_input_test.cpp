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
#include <wx/arrstr.h>

#include "controls/colour_picker.h"
#include "controls/dropdown_choice.h"
#include "controls/extended_slider.h"
#include "controls/integer_control.h"
#include "controls/key_codes.h"
#include "controls/panel.h"
#include "controls/slider.h"
#include "core/canvas_mouse.h"
#include "core/gl_state_cache.h"
#include "core/matrix_stack.h"
#include "core/modal_answers.h"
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
      const canvas_mouse_event_scope at(e.GetPosition());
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

TEST_F(RealInputTest, ChoiceOpensChoosesAndTakesKeysAndTheWheel) {
  static wxArrayString entries;  // outlives the choice, which the registry deletes
  entries.Clear();
  for (int i = 0; i < 6; ++i) entries.Add(wxString::Format("entry %d", i));
  zvr_choice2* choice = new zvr_choice2;  // 0 ... 8 units across, 0 ... 1 up
  choice->set_elements(&entries);
  choice->set_visible_rows(3);
  choice->open_upwards = true;  // rows from 3.1 units up, downwards
  choice->register_root();
  recording_parent parent;
  choice->set_parent(wp(&parent), 6);
  frame();
  // The choice's own unit, right of the shown text, opens the list.
  move_to(150, 190);
  click(1);
  ASSERT_TRUE(choice->open);
  // The second row: 2.1 ... 3.1 units up. Pressing it keeps the list open, releasing chooses.
  move_to(60, 148);
  click(1);
  EXPECT_FALSE(choice->open);
  EXPECT_EQ(choice->selected, 1);
  EXPECT_EQ(choice->shown_text.text, "entry 1");
  EXPECT_EQ(parent.notices.back().kind, 1);

  move_to(150, 190);
  click(1);
  parent.notices.clear();
  xdo("key --window %1 Down");
  EXPECT_EQ(choice->selected, 2) << "one entry for the key-down and its character";
  xdo("key --window %1 5");
  EXPECT_EQ(choice->selected, 5) << "typing searches the entries";
  xdo("key --window %1 Return");
  EXPECT_FALSE(choice->open);
  EXPECT_EQ(parent.kinds(), (std::vector<int>{1}));

  // Opened at entry 5 the list shows 3 ... 5; the wheel up scrolls one entry back.
  click(1);
  ASSERT_TRUE(choice->open);
  EXPECT_EQ(choice->rows[0]->text, "entry 3");
  click(4);
  EXPECT_EQ(choice->rows[0]->text, "entry 2");
  EXPECT_EQ(choice->selected, 5) << "scrolling does not choose";
  xdo("key --window %1 Escape Return");
  EXPECT_FALSE(choice->open);
}

TEST_F(RealInputTest, IntegerControlStepsWithButtonsWheelKeysAndDrags) {
  zvr_intcontrol* control = new zvr_intcontrol(0);  // 0 ... 6 units, then "-" and "+"
  control->label = control->shown_label = "Count";
  control->max_value = 10;
  control->value = 5;
  control->update_text(19);
  control->register_root();
  recording_parent parent;
  control->set_parent(wp(&parent), 3);
  frame();
  move_to(60, 190);
  xdo("key --window %1 Up");
  EXPECT_EQ(control->value, 6);
  xdo("key --window %1 Right Right");
  EXPECT_EQ(control->value, 4);
  click(4);
  EXPECT_EQ(control->value, 5);
  EXPECT_EQ(control->text, "Count 5");
  move_to(150, 190);  // "+"
  click(1);
  EXPECT_EQ(control->value, 6);
  move_to(130, 190);  // "-"
  click(1, 2);  // a double click: the first release and the double click each step
  EXPECT_EQ(control->value, 4);
  // Up by 24 pixels of 120 (six heights) moves a fifth of the span of 10.
  move_to(60, 190);
  xdo("mousedown 1");
  move_to(60, 166);
  xdo("mouseup 1");
  EXPECT_EQ(control->value, 6);
  bool dragged = false;
  for (const t_notice& n : parent.notices) {
    EXPECT_EQ(n.index, 3);
    dragged = dragged || n.kind == 18;
  }
  EXPECT_TRUE(dragged);
  EXPECT_EQ(parent.notices.back().kind, 19) << "the release commits";
}

TEST_F(RealInputTest, ColourPickerTakesTheWheelsColourUnderThePointer) {
  // Should the toolkit see a double click, the colour dialog it opens is cancelled.
  zvr_modal_answers::queue_result(-1);
  zvr_colorpicker* picker = new zvr_colorpicker;  // closed: 13 by 4 units, the wheel at the left
  picker->set_colour(0.0f, 0.0f, 0.0f, 0.5f);
  picker->register_root();
  recording_parent parent;
  picker->set_parent(wp(&parent), 1);
  frame();
  frame();
  // The wheel's centre lies 39 pixels right of and above the corner, its radius 35.
  move_to(40, 200 - 70);  // just inside the top rim: red
  xdo("mousedown 1");
  EXPECT_GT(picker->colour[0], 0.8f);
  EXPECT_LT(picker->colour[2], 0.3f);
  EXPECT_EQ(picker->colour[3], 1.0f);
  EXPECT_NEAR(picker->red_slider.getValue(), picker->colour[0], 1e-6);
  EXPECT_EQ(parent.kinds(), (std::vector<int>{14}));
  // Dragged towards the centre the colour pales to white; the release commits it.
  move_to(39, 200 - 41);
  EXPECT_GT(picker->colour[2], 0.8f);
  xdo("mouseup 1");
  EXPECT_EQ(parent.notices.back().kind, 15);
  for (const t_notice& n : parent.notices) EXPECT_TRUE(n.kind == 14 || n.kind == 15) << n.kind;
  zvr_modal_answers::clear();
}

TEST_F(RealInputTest, PanelScrollBarTakesTheWheelAndDrags) {
  zvr_panel* panel = new zvr_panel;  // 200 by 160 pixels; its bar in the 17 pixels at the right
  panel->set_box(0, 0, 10, 8);
  panel->register_root();
  frame();
  // The track runs 32 ... 128 pixels up; the thumb (0.4 of it) starts at the top.
  move_to(191, 60);
  click(5);  // wheel down: a tenth of the free track
  EXPECT_NEAR(panel->scrollbar.getValue(), 0.94f, 1e-5);
  click(4);
  EXPECT_NEAR(panel->scrollbar.getValue(), 1.0f, 1e-5);
  move_to(191, 90);  // on the thumb
  xdo("mousedown 1");
  move_to(191, 119);  // 29 pixels down of the 57.6 the thumb can travel
  EXPECT_TRUE(panel->scrollbar.dragging);
  xdo("mouseup 1");
  EXPECT_NEAR(panel->scrollbar.getValue(), 1.0f - 29.0f / 57.6f, 1e-4);
  move_to(100, 60);  // away from the bar the wheel leaves it alone
  click(5);
  EXPECT_NEAR(panel->scrollbar.getValue(), 1.0f - 29.0f / 57.6f, 1e-4);
}

}  // namespace
