// The number dialog's own logic: the type opened with, a typed pool kept
// across type switches (the pool field empty while "Number" is selected),
// a plain integer counted as a number, and the time field rewritten in the
// newly chosen display format; what is no whole number, or no time in the
// format chosen, is refused as typed.
#include <gtest/gtest.h>

#include <wx/radiobox.h>
#include <wx/textctrl.h>

#include "controls/integer_control_dialog.h"
#include "controls/integer_field.h"
#include "core/time_format.h"
#include "test_environment.h"

namespace {

void choose(wxRadioBox* box, int index) {
  box->SetSelection(index);
  wxCommandEvent e(wxEVT_RADIOBOX, box->GetId());
  e.SetEventObject(box);
  e.SetInt(index);
  box->GetEventHandler()->ProcessEvent(e);
}

TEST(IntControlDialog, ATypedPoolIsKeptAcrossTypeSwitches) {
  if (!zvr_test::have_display()) GTEST_SKIP() << "dialogs need a display";
  zvr_dialog_intcontrol d(nullptr, true, false, 0, wxEmptyString, 0, 1000, 42);
  EXPECT_EQ(d.type_choice->GetSelection(), 0) << "no pool yet: a number";
  EXPECT_EQ(d.number_field->GetValue(), 42);
  choose(d.type_choice, 1);
  EXPECT_TRUE(d.pool_field->IsEnabled());
  d.pool_field->ChangeValue("4,5,6");
  choose(d.type_choice, 0);
  EXPECT_EQ(d.pool_field->GetValue(), "") << "the pool field is empty while a number is entered";
  EXPECT_TRUE(d.number_field->IsEnabled());
  EXPECT_FALSE(d.pool_field->IsEnabled());
  choose(d.type_choice, 1);
  EXPECT_EQ(d.pool_field->GetValue(), "4,5,6") << "returning puts the typed pool back";
  const t_intcontrol_entry e = d.entry();
  EXPECT_EQ(e.type, 1);
  EXPECT_EQ(e.text, "4,5,6");
}

TEST(IntControlDialog, OpensWithTheHeldPoolOrTheNumber) {
  if (!zvr_test::have_display()) GTEST_SKIP() << "dialogs need a display";
  struct {
    const char* pool;
    int type;
    int number;
    const char* why;
  } cases[] = {
      {"12,13,14", 1, 12, "a pool: selected, the number it begins with"},
      {"2x6-8", 1, 2, "a count prefix"},
      {"7", 0, 42, "a plain integer is a number, not a pool"},
      {"-7", 0, 42, "signed too"},
      {"", 0, 42, "no pool"},
  };
  for (const auto& c : cases) {
    zvr_dialog_intcontrol d(nullptr, true, false, 0, c.pool, 0, 1000, 42);
    EXPECT_EQ(d.type_choice->GetSelection(), c.type) << c.why;
    EXPECT_EQ(d.number_field->GetValue(), c.number) << c.why;
    if (c.type == 1) {
      EXPECT_EQ(d.pool_field->GetValue(), c.pool) << c.why;
    }
  }
}

TEST(IntControlDialog, ANewDisplayFormatRewritesTheTime) {
  if (!zvr_test::have_display()) GTEST_SKIP() << "dialogs need a display";
  zvr_dialog_intcontrol d(nullptr, false, true, 0, wxEmptyString, 0, 10000000, 3723040);
  EXPECT_EQ(d.time_field->GetValue(), format_time(3723040, 0));
  choose(d.format_choice, 2);
  EXPECT_EQ(d.time_field->GetValue(), format_time(3723040, 2)) << "the same time as a timecode";
  EXPECT_EQ(parse_time(d.time_field->GetValue()), 3723040);
  EXPECT_EQ(d.entry().display_format, 2);
  EXPECT_TRUE(d.time_field->IsEnabled());
}

// The number field keeps what is typed (a spin control of the toolkit drops
// the characters it cannot take, "2.5" becoming 25), so that OK can refuse it.
TEST(IntControlDialog, ATypedTextIsRefusedWhenItIsNoValueOfTheForm) {
  if (!zvr_test::have_display()) GTEST_SKIP() << "dialogs need a display";
  zvr_dialog_intcontrol number(nullptr, false, false, 0, wxEmptyString, 0, 10000, 42);
  zvr_dialog_intcontrol time(nullptr, false, true, 1, wxEmptyString, 0, 10000, 42);
  const struct {
    zvr_dialog_intcontrol* box;
    const char* text;
    bool taken;
  } cases[] = {
      {&number, "1500", true},       {&number, " -3 ", true},        {&number, "2.5", false},
      {&number, "1000+500", false},  {&number, "abc", false},        {&number, "-", false},
      {&number, "", false},          {&time, "2s 500ms", true},      {&time, "00:00:02.500", false},
      {&time, "1000+500", false},
  };
  for (const auto& c : cases) {
    wxTextCtrl* field = c.box == &number ? number.number_field->text : time.time_field;
    field->ChangeValue(c.text);
    const t_intcontrol_entry e = c.box->entry();
    EXPECT_EQ(e.text, c.text) << "kept as typed";
    EXPECT_EQ(zvr_dialog_intcontrol::refusal(e, c.box->time_mode).empty(), c.taken) << "'" << c.text << "'";
  }
  // The arrow keys step from the number typed, or from the last one held
  // when the text is none, within the range.
  const auto up = [&](int times) {
    for (int i = 0; i < times; ++i) {
      wxKeyEvent key(wxEVT_KEY_DOWN);
      key.m_keyCode = WXK_UP;
      number.number_field->text->GetEventHandler()->ProcessEvent(key);
    }
  };
  number.number_field->text->ChangeValue("9998");
  up(3);
  EXPECT_EQ(number.number_field->GetText(), "10000") << "stepped, and held at the maximum";
  number.number_field->text->ChangeValue("2.5");
  EXPECT_EQ(number.number_field->GetValue(), 10000) << "no number typed: the last one";
  up(1);
  EXPECT_EQ(number.number_field->GetText(), "10000");
  // A pool is read as its items allow.
  t_intcontrol_entry pool;
  pool.type = 1;
  pool.text = "1,x,3";
  EXPECT_TRUE(zvr_dialog_intcontrol::refusal(pool, false).empty());
}

}  // namespace
