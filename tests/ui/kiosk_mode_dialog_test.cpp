// The kiosk mode dialog: the shows of kioskmode.xml in file order with the
// first description at once, Select posting the entry's IO command behind
// the settings password, End Kiosk Mode leaving only with the right
// password; the file's reading over odd documents.
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <string>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/filename.h>
#include <wx/textctrl.h>

#include "io/io_base.h"
#include "ui/kiosk_mode_dialog.h"
#include "ui/settings_gate.h"
#include "ui/settings_password.h"
#include "ui_test_support.h"

namespace {

using namespace zvr_ui_test;

// An IO device whose key texts are "a/b".
class kiosk_probe : public zvr_iobase {
 public:
  kiosk_probe() : zvr_iobase("kioskprobe", 3) {}
  wxString get_name() override { return "KIOSKPROBE"; }
  wxString key_text(int32_t a, int32_t b) override { return wxString::Format("%d/%d", a, b); }
  // Reads back what key_text() writes: "2/5" gives a = 2 and b = 5.
  void parse_key_text(const wxString& text, int32_t& a, int32_t& b) override {
    long x = 0, y = 0;
    // Both are set to "no key" first and replaced only when both halves are numbers, so "2/x"
    // doesn't leave half a key behind.
    a = b = io_no_key;
    if (text.BeforeFirst('/').ToLong(&x) && text.AfterFirst('/').ToLong(&y)) {
      a = static_cast<int32_t>(x);
      b = static_cast<int32_t>(y);
    }
  }
};

// The root's name is arbitrary and the second entry isn't called Show, because only the attributes
// matter. The comment and the element's text must be passed over, and the last entry has no
// description.
const char* three_shows =
    "<?xml version=\"1.0\"?>\n<AnyRoot>\n"
    "  <Show EntryTitle=\"Opening\" EntryCommand=\"kioskprobe 1/1 1\" EntryDescription=\"The opening loop\"/>\n"
    "  <!-- a comment -->\n"
    "  <Other EntryTitle=\"Interval\" EntryCommand=\"kioskprobe 2/5 1\" EntryDescription=\"Lights up\">text</Other>\n"
    "  <Show EntryTitle=\"Finale\" EntryCommand=\"kioskprobe 3/7 1\"/>\n"
    "</AnyRoot>\n";

// Fixture that runs each test inside an empty temporary folder, because kioskmode.xml is looked up
// in the working directory.
class KioskModeDialog : public settings_test {
 protected:
  void SetUp() override {
    start({});
    // A password left in the configuration would put a question in front of Select, so it is
    // removed before and after each test.
    remove_settings_password();
    ASSERT_TRUE(wxGetCwd().size() > 0);
    // The working directory belongs to the whole process; it is remembered so that TearDown can
    // return to it.
    home_ = wxGetCwd();
    folder_ = wxFileName::CreateTempFileName("zvr-kiosk");
    wxRemoveFile(folder_);
    wxFileName::Mkdir(folder_, 0700, wxPATH_MKDIR_FULL);
    wxSetWorkingDirectory(folder_);
  }
  void TearDown() override {
    zvr_dialog_kioskmode::form_hook() = nullptr;
    remove_settings_password();
    // Rmdir without the recursive flag removes only an empty folder, so the file goes first, and
    // the process steps out of the folder before it is removed.
    if (wxFileExists(folder_ + "/kioskmode.xml")) wxRemoveFile(folder_ + "/kioskmode.xml");
    wxSetWorkingDirectory(home_);
    wxFileName::Rmdir(folder_);
    settings_test::TearDown();
  }
  // The path is relative and so relies on SetUp having changed the directory. The temporary stream
  // closes at the end of the statement, which puts the text on disk before a dialog reads it.
  static void write(const char* text) { std::ofstream("kioskmode.xml") << text; }
  static void click(wxButton* b) {
    wxCommandEvent e(wxEVT_BUTTON, b->GetId());
    e.SetEventObject(b);
    b->GetEventHandler()->ProcessEvent(e);
  }
  wxString home_, folder_;
};

TEST_F(KioskModeDialog, ListsTheShowsInFileOrderAndSelectPostsTheCommand) {
  write(three_shows);
  kiosk_probe device;
  // The dialog is never shown; its constructor alone fills the list and the description.
  zvr_dialog_kioskmode d(nullptr);
  EXPECT_EQ(d.GetTitle(), "Kiosk Mode");
  ASSERT_EQ(d.show_choice->GetCount(), 3u);
  EXPECT_EQ(d.show_choice->GetString(0), "Opening");
  EXPECT_EQ(d.show_choice->GetString(1), "Interval");
  EXPECT_EQ(d.show_choice->GetString(2), "Finale");
  EXPECT_EQ(d.description->GetValue(), "The opening loop") << "the first description at once";
  d.show_choice->SetSelection(2);
  // SetSelection sends no event, so the one an operator's choice would cause is sent by hand to
  // update the description.
  wxCommandEvent chosen(wxEVT_CHOICE, d.show_choice->GetId());
  d.show_choice->GetEventHandler()->ProcessEvent(chosen);
  EXPECT_EQ(d.description->GetValue(), "") << "no description: empty";
  // No choice event follows this time: Select must take the entry from the control itself, so
  // "kioskprobe 2/5 1" reaches the device as key 2/5.
  d.show_choice->SetSelection(1);
  click(d.select_button);
  EXPECT_EQ(device.queued_count(2, 5), 1u) << "the IO command of the selected show";
  EXPECT_EQ(device.queued_count(1, 1), 0u);
  EXPECT_EQ(d.GetReturnCode(), wxID_OK);
  EXPECT_FALSE(d.leave_kiosk_mode);
}

TEST_F(KioskModeDialog, SelectAsksThePasswordWhileOneIsSet) {
  write(three_shows);
  ASSERT_EQ(store_settings_password("doors"), t_password_result::stored);
  kiosk_probe device;
  zvr_dialog_kioskmode d(nullptr);
  // The wrong text comes first. If it let the command through, key 1/1 of the first show would be
  // queued twice in the end.
  for (const char* typed : {"windows", "doors"}) {
    zvr_modal_answers::queue_result(wxID_OK);
    // Types into the password dialog that Select opens; its OK was queued just before, one answer
    // per attempt.
    zvr_settings_dialog::form_hook() = [typed](wxDialog& gate) {
      dynamic_cast<zvr_password_protector&>(gate).password_field->SetValue(typed);
    };
    click(d.select_button);
  }
  EXPECT_EQ(device.queued_count(1, 1), 1u) << "once: the wrong text ran nothing";
}

TEST_F(KioskModeDialog, EndKioskModeLeavesOnlyWithTheRightPassword) {
  // Without a password the empty field is enough to leave; with one set, the same empty field is
  // refused like any wrong text.
  struct {
    bool password_set;
    const char* typed;
    bool leaves;
  } cases[] = {{false, "", true}, {true, "", false}, {true, "wrong", false}, {true, "doors", true}};
  for (const auto& c : cases) {
    // Each case starts without a password, since the one stored by the case before would otherwise
    // still be in force.
    remove_settings_password();
    if (c.password_set) {
      ASSERT_EQ(store_settings_password("doors"), t_password_result::stored);
    }
    // Closes the dialog in the cases where End Kiosk Mode is refused.
    zvr_modal_answers::queue_result(wxID_CANCEL);
    zvr_dialog_kioskmode::form_hook() = [&c](zvr_dialog_kioskmode& d) {
      d.password_field->SetValue(c.typed);
      click(d.end_button);
    };
    // The function returns true while kiosk mode goes on, hence the negation.
    EXPECT_EQ(run_kiosk_mode_dialog(nullptr), !c.leaves) << c.typed;
  }
  zvr_dialog_kioskmode::form_hook() = nullptr;
  zvr_modal_answers::queue_result(wxID_CANCEL);
  EXPECT_TRUE(run_kiosk_mode_dialog(nullptr)) << "closed any other way: kiosk mode stays";
}

TEST_F(KioskModeDialog, AMissingFileGivesAnEmptyDialogWhereSelectDoesNothing) {
  kiosk_probe device;
  zvr_dialog_kioskmode d(nullptr);
  EXPECT_EQ(d.show_choice->GetCount(), 0u);
  EXPECT_EQ(d.description->GetValue(), "");
  // Sets a known code, so that an unchanged 0 shows that Select neither ended the dialog nor
  // accepted an entry.
  d.SetReturnCode(0);
  click(d.select_button);
  EXPECT_EQ(d.GetReturnCode(), 0);
}

// An entry without a title still counts, with an empty one, and elements inside an entry are
// ignored. A document that isn't well formed gives no entries at all, not the ones read before the
// error. Text that isn't valid UTF-8 is taken byte by byte, so the byte E9 becomes U+00E9, even
// after a UTF-8 byte order mark.
TEST(KioskModeFile, ReadsChildrenOfTheRootAndNothingElse) {
  std::string nested = "<r><e EntryTitle=\"a\">";
  // 100000 open elements that are never closed: the reader must return an empty list for them
  // instead of exhausting the stack.
  for (int i = 0; i < 100000; ++i) nested += "<n>";  // TinyXML would recurse once per level
  struct {
    std::string xml;
    size_t count;
    const char* first_title;
  } cases[] = {
      {three_shows, 3, "Opening"},
      {"<r><e EntryCommand=\"x\"/></r>", 1, ""},
      {"<r><e EntryTitle=\"a\"><nested EntryTitle=\"no\"/></e></r>", 1, "a"},
      {"<r/>", 0, nullptr},
      {"", 0, nullptr},
      {"<r><e EntryTitle=\"a\"></r>", 0, nullptr},
      {"not xml at all", 0, nullptr},
      {"<r><e EntryTitle=\"&#x41;&amp;\"/></r>", 1, "A&"},
      {"<r><e EntryTitle=\"Caf\xc3\xa9\"/></r>", 1, "Caf\u00e9"},
      {"<r><e EntryTitle=\"Caf\xe9\"/></r>", 1, "Caf\u00e9"},  // no UTF-8: byte for byte
      {"<r><e EntryTitle=\"\xf2\"/></r>", 1, "\u00f2"},  // a cut-off sequence is no UTF-8
      {nested, 0, nullptr},
      {"\xEF\xBB\xBF<r><e EntryTitle=\"\xe9\"/></r>", 1, "\u00e9"},
  };
  for (const auto& c : cases) {
    const auto entries = parse_kiosk_mode_entries(c.xml);
    // Fatal, because entries[0] is read next; cases that expect no entries carry nullptr as their
    // title and skip that check.
    ASSERT_EQ(entries.size(), c.count) << c.xml;
    if (c.first_title) {
      EXPECT_EQ(entries[0].title, wxString::FromUTF8(c.first_title)) << c.xml;
    }
  }
}

}  // namespace
