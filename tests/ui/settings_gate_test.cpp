// The settings password gate: without password.txt a guarded command runs
// at once; with the hashed form it asks "Password needed" and only the text
// standing in the field when the dialog closes counts; a plain password in
// the file refuses with S080; a remote action is refused while a password
// is set.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>

#include <wx/filename.h>
#include <wx/textctrl.h>

#include "core/action_origin.h"
#include "log_capture.h"
#include "ui/settings_gate.h"
#include "ui/settings_password.h"
#include "ui/settings_password_check.h"
#include "ui_test_support.h"

namespace {

using namespace zvr_ui_test;

// Puts the password file into some state, sends a command through the gate and compares whether it
// passed, how many dialogs came up and what was logged. gate() queues the answer and installs a
// hook that fills in the dialog, and the hook reports back through the fixture's fields. The
// password file outlives a test, so it is removed both before and after each one.
class SettingsGate : public settings_test {
 protected:
  void SetUp() override {
    start({});
    remove_settings_password();
  }
  void TearDown() override {
    remove_settings_password();
    settings_test::TearDown();
  }
  // The gate once, the dialog (if it is shown) answered with `answer` after
  // `typed` was entered; counts the dialogs and keeps their titles.
  bool gate(const wxString& typed, int answer) {
    zvr_modal_answers::queue_result(answer);
    // The lambda copies `typed` but holds `this`, so it may stay installed no longer than the
    // fixture lives.
    zvr_settings_dialog::form_hook() = [this, typed](wxDialog& d) {
      ++shown;
      title = d.GetTitle();
      // A cast to a reference throws when another kind of dialog comes up, which fails the test.
      auto& protector = dynamic_cast<zvr_password_protector&>(d);
      // Read before SetValue overwrites it, so it shows what the dialog opened with.
      field_was = protector.password_field->GetValue();
      protector.password_field->SetValue(typed);
    };
    const bool passed = settings_gate_passes("Windows - Misc");
    // Without these two resets the hook, or an answer no dialog consumed, would reach the next
    // dialog.
    zvr_settings_dialog::form_hook() = nullptr;
    zvr_modal_answers::clear();
    return passed;
  }
  // Writes the bytes as given, past store_settings_password, so a test can place plain text, an
  // empty file or odd line ends.
  static void write_file(const std::string& bytes) {
    wxFileName::Mkdir(wxFileName(password_file_path()).GetPath(), 0700, wxPATH_MKDIR_FULL);
    std::ofstream(std::string(password_file_path().utf8_str()), std::ios::binary) << bytes;
  }
  int shown = 0;
  wxString title;
  // Starts as something other than "", so a check for an empty field cannot pass unless the hook
  // ran.
  wxString field_was = "untouched";
};

TEST_F(SettingsGate, WithoutAFileTheCommandRunsAtOnce) {
  // Cancel is the queued answer, so the pass cannot be owed to an OK.
  EXPECT_TRUE(gate("", wxID_CANCEL));
  EXPECT_EQ(shown, 0);
}

TEST_F(SettingsGate, AHashedPasswordAsksAndOnlyTheRightTextPasses) {
  ASSERT_EQ(store_settings_password("show time "), t_password_result::stored);
  struct {
    const char* typed;
    int answer;
    bool passes;
    const char* why;
  } cases[] = {
      {"show time ", wxID_OK, true, "the right text"},
      {"show time ", wxID_CANCEL, true, "the text counts, not the button"},
      {"show time", wxID_OK, false, "the trailing space is part of it"},
      {"Show time ", wxID_OK, false, "case counts"},
      {"", wxID_OK, false, "an empty field"},
  };
  for (const auto& c : cases) {
    // gate() only adds to the count, so each case starts it again from zero.
    shown = 0;
    EXPECT_EQ(gate(c.typed, c.answer), c.passes) << c.why;
    EXPECT_EQ(shown, 1) << c.why;
    EXPECT_EQ(title, "Password needed");
    EXPECT_EQ(field_was, "") << "every command asks in a fresh, empty dialog";
  }
}

TEST_F(SettingsGate, EnterInTheFieldEndsTheDialogAsOk) {
  ASSERT_EQ(store_settings_password("abc"), t_password_result::stored);
  zvr_password_protector d(nullptr, wxEmptyString);
  d.password_field->SetValue("abc");
  EXPECT_TRUE(d.check());
  // The same dialog is asked twice: check() goes by what the field holds at that moment, not by an
  // earlier result.
  d.password_field->SetValue("abd");
  EXPECT_FALSE(d.check());
}

TEST_F(SettingsGate, APlainOrEmptyFileRefusesEveryEntry) {
  zvr_test::log_capture log;
  write_file("letmein\n");
  // The typed text equals the file's first line, so a plain comparison would have let it through.
  EXPECT_FALSE(gate("letmein", wxID_OK)) << "a password in the clear is never compared";
  EXPECT_EQ(shown, 0) << "no entry could match: refused with the message at once";
  EXPECT_TRUE(log.contains("S080")) << "the operator is told how to set a password again";
  EXPECT_TRUE(log.contains("Set password"));
  write_file("");
  EXPECT_FALSE(gate("", wxID_OK)) << "an empty file locks";
  // An empty file and no file are opposite cases: the same empty entry is refused with the first
  // and passes with the second.
  remove_settings_password();
  EXPECT_TRUE(gate("", wxID_OK)) << "deleting the file unlocks";
}

TEST_F(SettingsGate, OnlyTheFirstLineCountsWhateverEndsIt) {
  ASSERT_EQ(store_settings_password("pw"), t_password_result::stored);
  std::string hash;
  ASSERT_EQ(read_password_file(std::string(password_file_path().utf8_str()), hash), t_password_file::hashed);
  for (const char* tail : {"\nsecond line", "\r\nsecond", "\rsecond", ""}) {
    // The stored hash is written back behind a byte-order mark, with LF, CRLF, a lone CR or
    // nothing after it. The password has to match each time.
    write_file("\xEF\xBB\xBF" + hash + std::string(tail));
    EXPECT_TRUE(settings_password_matches("pw")) << tail;
    EXPECT_FALSE(settings_password_matches("second")) << tail;
  }
}

TEST_F(SettingsGate, TheHashedFormNeedsItsWholeStructure) {
  ASSERT_EQ(store_settings_password("pw"), t_password_result::stored);
  std::string hash;
  read_password_file(std::string(password_file_path().utf8_str()), hash);
  // Containing "$y$" is not enough: the bare prefix, an empty part after it, another tag, a
  // trailing blank or the prefix in mid-sentence all classify as plain.
  struct {
    std::string line;
    t_password_file is;
  } cases[] = {
      {hash, t_password_file::hashed},
      {"", t_password_file::empty},
      {"$y$", t_password_file::plain},
      {"$y$$salt$digest", t_password_file::plain},
      {"$zz$abc$def", t_password_file::plain},
      {hash + " ", t_password_file::plain},
      {"my $y$ password", t_password_file::plain},
  };
  for (const auto& c : cases) EXPECT_EQ(classify_password_line(c.line), c.is) << c.line;
}

TEST_F(SettingsGate, ARemoteActionIsRefusedWhileAPasswordIsSet) {
  zvr_test::log_capture log;
  {
    // The scope object lives to the end of the block, so the network origin covers this gate call
    // and not the storing below.
    const zvr_action_origin_scope osc(zvr_action_origin::network);
    EXPECT_TRUE(gate("", wxID_OK)) << "no password: as the menu's";
  }
  ASSERT_EQ(store_settings_password("pw"), t_password_result::stored);
  {
    const zvr_action_origin_scope osc(zvr_action_origin::network);
    // The entry is the right password and OK is queued, so the refusal comes from the origin
    // alone.
    EXPECT_FALSE(gate("pw", wxID_OK));
  }
  EXPECT_EQ(shown, 0) << "nobody is there to answer";
  EXPECT_TRUE(log.contains("S081"));
}

TEST(ConstantTimeEqual, ComparesWholeTexts) {
  EXPECT_TRUE(constant_time_equal("", ""));
  EXPECT_TRUE(constant_time_equal("abc", "abc"));
  EXPECT_FALSE(constant_time_equal("abc", "abd"));
  // A prefix is tried from both sides, so a loop over just one text's length would be caught.
  EXPECT_FALSE(constant_time_equal("abc", "ab"));
  EXPECT_FALSE(constant_time_equal("ab", "abc"));
  // The explicit length keeps the zero byte and the "b" after it. A comparison that stopped at the
  // zero would call the two equal.
  EXPECT_FALSE(constant_time_equal(std::string("a\0b", 3), "a"));
}

}  // namespace
