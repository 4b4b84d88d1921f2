/*
 * Checks the small conversions between what a dialog shows and plain values: numbers and formulas
 * in a text control, progress lines sent to the registered window, and colours as HSV or as an XML
 * element. The text control tests share a fixture with a real control; each case sets text and
 * caret, calls one function and compares what the control or the output variable then holds. The
 * progress functions reach their window through a registration shared by the program, so the
 * window must be registered first and unregistered before it is destroyed.
 */
#include <gtest/gtest.h>

#include <string>
#include <tinyxml.h>
#include <vector>
#include <wx/event.h>
#include <wx/frame.h>
#include <wx/textctrl.h>

#include "core/colour_values.h"
#include "core/progress_lines.h"
#include "core/text_control_values.h"
#include "test_environment.h"

namespace {

std::string str(const wxString& s) { return std::string(s.utf8_str()); }

// A real single-line text control in a frame that is never shown.
class TextControl : public ::testing::Test {
 protected:
  void SetUp() override {
    // Comes before the frame is created, since a wxFrame needs a display. TearDown therefore
    // allows for a frame that is still null.
    ZVR_REQUIRE_DISPLAY();
    frame_ = new wxFrame(nullptr, wxID_ANY, "text control test");
    control_ = new wxTextCtrl(frame_, wxID_ANY);
  }
  void TearDown() override {
    // Destroy only schedules a frame for deletion, so events are pumped afterwards to let it
    // happen. The frame owns the control and deletes it too.
    if (frame_) frame_->Destroy();
    zvr_test::pump_events(5);
  }
  void put(const char* text, long caret) {
    // ChangeValue sends no text event, unlike SetValue. The caret is set after the text because
    // replacing the text can move it.
    control_->ChangeValue(text);
    control_->SetInsertionPoint(caret);
  }
  bool press(int key) {
    // The event is built by hand and passed straight to the function, so neither keyboard focus
    // nor an event loop is involved.
    wxKeyEvent event(wxEVT_KEY_DOWN);
    event.m_keyCode = key;
    return step_textctrl_digit(control_, event);
  }

  wxFrame* frame_ = nullptr;
  wxTextCtrl* control_ = nullptr;
};

struct step_case {
  const char* text;
  long caret;
  int key;
  bool handled;
  const char* result;
  long result_caret;
};

TEST_F(TextControl, ArrowKeysStepTheDigitAtTheCaret) {
  // The step is ten to the power of the point's index minus the caret. In "12.345" the point is at
  // index 2, so caret 1 steps by 10, caret 3 by 0.1 and caret 4 by 0.01. A stepped number is
  // rewritten with six decimals, while Return is handled without touching the text.
  const step_case cases[] = {
      {"12.345", 1, WXK_UP, true, "22.345000", 1},
      {"12.345", 4, WXK_UP, true, "12.355000", 4},
      {"12.345", 0, WXK_UP, true, "22.345000", 1},  // caret 0 counts as 1
      {"12.345", 3, WXK_DOWN, true, "12.245000", 3},
      {"0.500000", 1, WXK_DOWN, true, "-0.500000", 2},  // sign appears: caret follows the digit
      {"-0.500000", 2, WXK_UP, true, "0.500000", 1},    // sign goes
      {"-1.000000", 2, WXK_UP, true, "0.000000", 1},    // stepped to zero: the sign went too
      {"12", 1, WXK_UP, false, "12", 1},                // no decimal point
      {"abc", 1, WXK_UP, false, "abc", 1},
      {"-0x.5", 1, WXK_UP, false, "-0x.5", 1},  // hexadecimal is no number to step
      {"12.345", 1, WXK_LEFT, false, "12.345", 1},
      {"12.345", 1, WXK_RETURN, true, "12.345", 1},
      {"abc", 1, WXK_RETURN, true, "abc", 1},
  };
  for (const auto& c : cases) {
    put(c.text, c.caret);
    EXPECT_EQ(press(c.key), c.handled) << c.text;
    EXPECT_EQ(str(control_->GetValue()), c.result) << c.text;
    EXPECT_EQ(control_->GetInsertionPoint(), c.result_caret) << c.text;
  }
}

TEST_F(TextControl, FloatsInAndOut) {
  put("", 0);
  set_textctrl_float(control_, 1.5f);
  EXPECT_EQ(str(control_->GetValue()), "1.500000");
  put("0.25", 2);
  set_textctrl_float(control_, -3.0f);
  EXPECT_EQ(str(control_->GetValue()), "-3.000000");
  EXPECT_EQ(control_->GetInsertionPoint(), 2);

  float value = 7.0f;
  put("2.5", 0);
  get_textctrl_float(control_, value);
  EXPECT_FLOAT_EQ(value, 2.5f);
  // Beyond a float's range, or no finite number at all: a value that would
  // spread an infinity or NaN into what the dialog sets.
  // Hexadecimal is no number here either: "-0x.5" is not -0.3125.
  for (const char* bad : {"", "2.5x", "x", "1,5 2", "1e39", "-1e39", "inf", "-inf", "nan", "-0x.5", "0x10", "0x1p3"}) {
    // Reset for each text, so that a value written by one bad input cannot be mistaken for the
    // result of the next. An unchanged 7 means the text was refused.
    value = 7.0f;
    put(bad, 0);
    get_textctrl_float(control_, value);
    EXPECT_FLOAT_EQ(value, 7.0f) << bad;
  }
}

TEST_F(TextControl, FormulasAreReplacedByTheirResult) {
  struct {
    const char* text;
    const char* result;
  } const cases[] = {
      {"1+2*3", "7"},   {"sqrt(16)/8", "0.5"}, {"-(2^3)", "-8"},
      {"1+", "1+"},     // parser error: unchanged
      {"x*2", "x*2"},   // no variables
      {"1/0", "1/0"},   // not a finite result: unchanged
      {"0/0", "0/0"},
  };
  for (const auto& c : cases) {
    put(c.text, 1);
    evaluate_textctrl_expression(control_);
    EXPECT_EQ(str(control_->GetValue()), c.result) << c.text;
    // Caret 1 is valid in each result, as even the shortest, "7", has one character.
    EXPECT_EQ(control_->GetInsertionPoint(), 1) << c.text;
  }
}

class recording_progress_window : public zvr_load_progress_lines {
 public:
  void set_progress_status_line(int line, const wxString& text) override {
    lines.emplace_back(line, str(text));
  }
  std::vector<std::pair<int, std::string>> lines;
};

TEST(ProgressLines, GoToTheOpenWindowOnly) {
  set_progress_line1("nobody listens");  // no window: nothing happens
  recording_progress_window window;
  set_load_progress_lines(&window);
  set_progress_line1("clip.mov");
  set_progress_line2("( Loading .. )");
  // The window is a local object, so a registration that outlived it would send later lines to a
  // destroyed window.
  set_load_progress_lines(nullptr);
  set_progress_line2("after close");
  ASSERT_EQ(window.lines.size(), 2u);
  EXPECT_EQ(window.lines[0], std::make_pair(1, std::string("clip.mov")));
  EXPECT_EQ(window.lines[1], std::make_pair(2, std::string("( Loading .. )")));
}

TEST(Colour, RgbToHsv) {
  // Hue is in degrees, saturation and value run from 0 to 1. For 1, 0, 0.5 red is the largest, so
  // the hue is 60 * (0 - 0.5) / 1 = -30, which wraps to 330. Greys have no hue and give 0; black
  // also gives saturation 0 instead of dividing by zero.
  struct {
    double r, g, b, h, s, v;
  } const cases[] = {
      {1, 0, 0, 0, 1, 1},       {0, 1, 0, 120, 1, 1},       {0, 0, 1, 240, 1, 1},
      {1, 0, 0.5, 330, 1, 1},   {0.5, 0.5, 0.5, 0, 0, 0.5}, {0, 0, 0, 0, 0, 0},
      {1, 1, 0, 60, 1, 1},      {0, 1, 1, 180, 1, 1},       {1, 0.5, 0.5, 0, 0.5, 1},
  };
  for (const auto& c : cases) {
    // -1 lies outside the range of all three results, so an output left unwritten fails the
    // comparison.
    double h = -1, s = -1, v = -1;
    rgb_to_hsv(c.r, c.g, c.b, h, s, v);
    EXPECT_NEAR(h, c.h, 1e-9) << c.r << "," << c.g << "," << c.b;
    EXPECT_NEAR(s, c.s, 1e-9);
    EXPECT_NEAR(v, c.v, 1e-9);
  }
}

TEST(Colour, ColourElementIsAppended) {
  TiXmlElement parent("pivot");
  parent.InsertEndChild(TiXmlElement("first"));
  const float colour[4] = {1.0f, 0.5f, 0.1f, 0.25f};
  write_color_xml(colour, &parent);
  // Looking for the sibling after "first" shows that the new element goes behind existing
  // children.
  const TiXmlElement* color = parent.FirstChildElement("first")->NextSiblingElement();
  ASSERT_NE(color, nullptr);
  EXPECT_STREQ(color->Value(), "color");
  TiXmlPrinter printer;
  color->Accept(&printer);
  // The numbers are written in short form: 0.1f gives "0.1", not the longer decimal expansion of
  // the float.
  EXPECT_STREQ(printer.CStr(), "<color r=\"1\" g=\"0.5\" b=\"0.1\" a=\"0.25\" />\n");
}

}  // namespace
