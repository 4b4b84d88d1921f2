#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control_test_support.h"
#include "controls/slider.h"
#include "controls/spin_control.h"

using namespace zvr_ctest;

namespace {

class SpinTest : public registry_test {
 protected:
  // A spin control on a slider with the range lo..hi at value v.
  void attach(double lo, double hi, float v, int mode = 0, float frame_ms = 1.0f) {
    slider.value_low = lo;
    slider.value_high = hi;
    slider.setValue(v);
    spin.attach(wp(&slider), frame_ms, mode);
    spin.set_parent(wp(&parent), 9);
  }
  // Types the keys as character events.
  void type(const std::vector<int>& codes, bool shift = false) {
    for (int c : codes) {
      zvr_wxkeyevent e = key(2, c, shift);
      spin.receive(e);
    }
  }
  void type_text(const std::string& s) {
    for (char c : s) type({static_cast<unsigned char>(c)});
  }
  double shown() const { return spin.shown_value(); }
  int commits() const {
    int n = 0;
    for (const t_notice& k : parent.notices) n += k.kind == 20;
    return n;
  }

  zvr_slider slider;
  zvr_spinctrl spin;
  recording_parent parent;
};

TEST_F(SpinTest, AttachShowsTheTargetsValue) {
  attach(0, 10, 0.25f);
  EXPECT_EQ(spin.text, "2.500000");
  EXPECT_EQ(spin.cursor, 3) << "after the first decimal";
  EXPECT_EQ(spin.max_length, 8);
  EXPECT_EQ(spin.get_type_id(), 19);

  typed_widget panel(22);
  spin.attach(wp(&panel), 2.0f, 0);
  EXPECT_EQ(spin.target.get(), static_cast<zvr_widget*>(&slider)) << "only buttons and sliders are taken";
  spin.attach(zvr_wptr<zvr_widget>(), 1.0f, 0);
  EXPECT_FALSE(spin.target);
  EXPECT_TRUE(spin.text.empty());
}

TEST_F(SpinTest, TypedNumbersAndFormulasSetTheTarget) {
  struct row {
    std::string typed;  // typed into an emptied field, then Return
    double shown;
    std::string text;
  };
  const row rows[] = {
      {"7.5", 7.5, "7.5"},        {"-3", 0.0, "-3"},           // clamped to the range
      {"2*3+1", 7.0, "7"},        {"sqrt(16)", 4.0, "4"},      // formulas print with %g
      {"_pi", 3.14159, "3.14159"}, {"200", 10.0, "200"},       // too big: clamped, text kept
  };
  for (const row& r : rows) {
    attach(0, 10, 0.0f);
    spin.text.clear();
    spin.cursor = 0;
    // Formulas are typed as text (letters would be refused key by key).
    spin.text = r.typed;
    spin.cursor = static_cast<int>(r.typed.size());
    type({WXK_RETURN});
    EXPECT_NEAR(shown(), r.shown, 1e-4) << r.typed;
    EXPECT_EQ(spin.text, r.text) << r.typed;
    EXPECT_GE(commits(), 1) << r.typed;
    parent.notices.clear();
  }
}

TEST_F(SpinTest, AFormulaTypedKeyByKeySetsTheTargetOnReturn) {
  for (const auto& [typed, value] : std::vector<std::pair<std::string, double>>{{"0.9-0.4", 0.5}, {"1/4", 0.25}}) {
    attach(0, 10, 0.0f);
    spin.text.clear();
    spin.cursor = 0;
    type_text(typed);
    type({WXK_RETURN});
    EXPECT_NEAR(shown(), value, 1e-6) << typed;
  }
}

TEST_F(SpinTest, RejectedFormulaChangesNothingAndNotifiesNobody) {
  // Refused by the parser, or giving no number at all.
  for (const char* formula : {"2*(3", "sqrt(-1)", "0/0"}) {
    attach(0, 10, 0.5f);
    parent.notices.clear();
    spin.text = formula;
    spin.cursor = static_cast<int>(spin.text.length());
    type({WXK_RETURN});
    EXPECT_NEAR(shown(), 5.0, 1e-6) << formula;
    EXPECT_EQ(spin.text, formula);
    EXPECT_EQ(commits(), 0) << formula;
  }
}

TEST_F(SpinTest, TypingKeepsTheTextANumber) {
  struct row {
    std::string start;
    int cursor;
    std::string typed;
    std::string text;
    int end_cursor;
  };
  const row rows[] = {
      {"", 0, ".", "0.", 2},          // a lone point becomes 0.
      {"12", 2, "a", "12", 2},        // a letter is refused
      {"1.5", 3, ".", "1.5", 3},      // a second point is refused
      {"", 0, "-", "-", 1},           // a sign alone may stand
      {"", 0, "1234567890", "1234567", 7},  // at most max_length - 1 characters
      {"", 0, "0.9-0.4", "0.9-0.4", 7},     // a formula takes its operators
      {"", 0, "1/4", "1/4", 3},
      {"", 0, "(2+1)*3", "(2+1)*3", 7},
      {"", 0, "2*x", "2*", 2},              // a letter is refused in a formula too
  };
  for (const row& r : rows) {
    attach(0, 10, 0.0f);
    spin.text = r.start;
    spin.cursor = r.cursor;
    type_text(r.typed);
    EXPECT_EQ(spin.text, r.text) << r.start << " + " << r.typed;
    EXPECT_EQ(spin.cursor, r.end_cursor) << r.start << " + " << r.typed;
  }
}

TEST_F(SpinTest, EditingKeys) {
  attach(0, 100, 0.0f);
  spin.text = "12.34";
  spin.cursor = 0;
  type({WXK_BACK});
  EXPECT_EQ(spin.text, "12.34");
  EXPECT_EQ(commits(), 1) << "Backspace at the start still notifies";
  spin.cursor = 5;
  type({WXK_BACK, WXK_LEFT, WXK_LEFT, WXK_DELETE});
  EXPECT_EQ(spin.text, "123");
  EXPECT_EQ(spin.cursor, 2);
  // A selection goes first, also for an arrow key.
  spin.text = "98765";
  spin.selection_anchor = 1;
  spin.selection_end = 3;
  spin.cursor = 3;
  type({WXK_RIGHT});
  EXPECT_EQ(spin.text, "965");
  EXPECT_EQ(spin.cursor, 2);
  EXPECT_EQ(spin.selection_anchor, spin.selection_end);
}

TEST_F(SpinTest, UpAndDownStepTheDigitLeftOfTheCaret) {
  struct row {
    int cursor;
    bool shift;
    double added;
  };
  const row rows[] = {{3, false, 1.0}, {4, false, 0.1}, {0, false, 10.0},
                      {1, false, 10.0}, {3, true, 10.0}, {4, true, 1.0}};
  for (const row& r : rows) {
    attach(0, 100, 0.0f);
    slider.setValue(0.1234f);
    spin.text = "12.34";
    spin.cursor = r.cursor;
    const double before = shown();
    type({WXK_UP}, r.shift);
    EXPECT_NEAR(shown() - before, r.added, 1e-3) << r.cursor << r.shift;
  }
  // Each step prints one more decimal until the length limit cuts it.
  attach(0, 100, 0.0f);
  slider.setValue(0.125f);
  spin.text = "12.5";
  spin.cursor = 3;
  type({WXK_UP});
  EXPECT_EQ(spin.text, "13.50");
  type({WXK_UP});
  EXPECT_EQ(spin.text, "14.500");
  type({WXK_UP});
  EXPECT_EQ(spin.text, "15.5000");
  type({WXK_UP});
  EXPECT_EQ(spin.text, "16.5000") << "cut at 7 characters";
}

TEST_F(SpinTest, TimeCodeSteppingAndEntry) {
  attach(0, 1024, 0.0f, 1, 40.0f);  // 25 frames a second
  slider.setValue(105.0f / 1024.0f);  // 105 frames: 4 s and 5 frames
  spin.attach(wp(&slider), 39.0f, 1);
  spin.attach(wp(&slider), 40.0f, 1);
  EXPECT_EQ(spin.text, "00:00:04:05");
  EXPECT_EQ(spin.max_length, 15);
  spin.cursor = 8;  // right after the last seconds digit
  type({WXK_UP});
  EXPECT_NEAR(shown(), 130.0, 1e-3);
  EXPECT_EQ(spin.text, "00:00:05:05");
  EXPECT_EQ(spin.cursor, 8);
  spin.cursor = static_cast<int>(spin.text.length());
  type({WXK_UP});
  EXPECT_NEAR(shown(), 131.0, 1e-3);
  parent.notices.clear();
  spin.cursor = 5;  // minutes: a step below frame 0 is refused, the parent still hears
  type({WXK_DOWN});
  EXPECT_NEAR(shown(), 131.0, 1e-3);
  EXPECT_EQ(commits(), 1);

  // Typed time codes: every non-digit becomes ':'.
  spin.text.clear();
  spin.cursor = 0;
  type_text("1.2");
  EXPECT_EQ(spin.text, "1:2");
  type({WXK_RETURN});
  EXPECT_NEAR(shown(), 27.0, 1e-3) << "1 s and 2 frames";
}

TEST_F(SpinTest, WheelStepsLikeTheArrowKeys) {
  for (bool reverse : {false, true}) {
    set_reverse_wheel(reverse);
    attach(0, 100, 0.0f);
    slider.setValue(0.5f);
    spin.text = "50.0";
    spin.cursor = 2;
    wxMouseEvent e = wheel(120);
    spin.receive(e);
    EXPECT_NEAR(shown(), reverse ? 49.0 : 51.0, 1e-3) << reverse;
  }
}

TEST_F(SpinTest, TabMovesAlongTheChain) {
  zvr_spinctrl a, b, c;
  // Built as extended sliders chain them: each new one's next is the one before.
  b.next_spinctrl = zvr_wptr<zvr_spinctrl>(&a);
  a.previous_spinctrl = zvr_wptr<zvr_spinctrl>(&b);
  c.next_spinctrl = zvr_wptr<zvr_spinctrl>(&b);
  b.previous_spinctrl = zvr_wptr<zvr_spinctrl>(&c);
  c.take_focus();
  zvr_wxkeyevent tab = key(2, WXK_TAB);
  c.receive(tab);
  EXPECT_TRUE(b.has_focus());
  b.receive(tab);
  EXPECT_TRUE(a.has_focus());
  a.receive(tab);
  EXPECT_TRUE(c.has_focus()) << "from the end of the chain back to its first";
  zvr_wxkeyevent back = key(2, WXK_TAB, true);
  a.receive(back);
  EXPECT_TRUE(b.has_focus());

  zvr_spinctrl alone;
  alone.take_focus();
  alone.receive(tab);
  EXPECT_FALSE(alone.has_focus());
}

TEST_F(SpinTest, CaretPlacementByTheFixedCharacterModel) {
  struct row {
    const char* text;
    double px;
    int index;
  };
  const row rows[] = {{"12.5", 0, 0}, {"12.5", 5, 0}, {"12.5", 9, 0}, {"12.5", 10, 1},
                      {"12.5", 20, 2}, {"12.5", 21, 2}, {"12.5", 22, 3}, {"12.5", 100, 4}, {"-.", 10, 1}};
  for (const row& r : rows) EXPECT_EQ(zvr_spinctrl::char_index_at(r.text, r.px), r.index) << r.text << r.px;
}

TEST_F(SpinTest, GetValueReadsTheTypedNumber) {
  attach(0, 10, 0.5f);
  spin.text = "3.25";
  EXPECT_FLOAT_EQ(spin.getValue(), 3.25f);
  spin.text = "-";
  EXPECT_EQ(spin.getValue(), 0.0f);
}

}  // namespace
