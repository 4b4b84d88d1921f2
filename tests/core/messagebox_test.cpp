/*
 * Checks the message box from its style flags to the result it returns, with its title, texts and
 * remembered position. Most of the checks need no modal loop: they inspect the built dialog, or
 * queue an answer that ShowModal returns at once. One test runs the real loop and presses a button
 * from inside it. The fixture holds one configuration store open for the whole test, through which
 * one box passes its position to the next. Translations come from a catalogue assembled in memory,
 * so no catalogue file is needed.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>
#include <wx/button.h>
#include <wx/stattext.h>
#include <wx/timer.h>
#include <wx/translation.h>

#include "core/config.h"
#include "core/messagebox.h"
#include "core/modal_answers.h"
#include "core/singleton.h"
#include "test_environment.h"

namespace {

// One store for the whole test, as the running program keeps one from
// start-up on; without it every access would start from the file again.
struct messagebox_fixture : ::testing::Test {
  void SetUp() override {
    if (!zvr_test::have_display()) GTEST_SKIP() << "no X display";
    zvr_test::remove_config_files();
    // An answer left in the queue would be returned by the next ShowModal in place of the one a
    // test expects.
    zvr_modal_answers::clear();
    cfg = std::make_unique<SingletonAccessor<zvr_config>>();
  }
  void TearDown() override {
    zvr_modal_answers::clear();
    // The accessor is empty when SetUp skipped the test; resetting it is harmless then.
    cfg.reset();
    zvr_test::remove_config_files();
  }
  std::unique_ptr<SingletonAccessor<zvr_config>> cfg;
};

// Gives null both for an unknown id and for a window that is not a button.
wxButton* button(wxWindow& box, int id) { return dynamic_cast<wxButton*>(box.FindWindow(id)); }

// Takes the first static text among the children. The "?" makes a box without one fail the
// comparison instead of crashing.
wxString message_of(wxWindow& box) {
  for (wxWindow* child : box.GetChildren())
    if (auto* text = dynamic_cast<wxStaticText*>(child)) return text->GetLabel();
  return "?";
}

int default_id(wxTopLevelWindow& box) {
  wxWindow* def = box.GetDefaultItem();
  return def ? def->GetId() : -1;
}

// A GNU message catalogue in memory, built from msgid -> msgstr pairs.
std::string make_mo(const std::map<std::string, std::string>& entries) {
  const uint32_t n = static_cast<uint32_t>(entries.size());
  // The header is seven 4-byte words, 28 bytes, and each table entry is a length and an offset, 8
  // bytes. With 7 entries the tables start at 28 and 84 and the strings at 140.
  const uint32_t originals = 28, translations = originals + 8 * n, strings = translations + 8 * n;
  std::string table, pool;
  // Writes the lowest byte first whatever the host's byte order: 28 becomes 1c 00 00 00.
  auto put = [](std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
  };
  std::vector<std::pair<uint32_t, uint32_t>> orig, trans;
  // The map yields its keys sorted, as the format requires of the originals. Both loops use this
  // order, so entry i of one table belongs to entry i of the other.
  for (const auto& [id, str] : entries) {
    // The length leaves out the closing zero byte, yet the byte takes up room. With 7 entries, an
    // empty first id lies at 140, "Cancel" at 141 and the id after it at 148.
    orig.emplace_back(static_cast<uint32_t>(id.size()), strings + static_cast<uint32_t>(pool.size()));
    pool += id;
    pool.push_back('\0');
  }
  for (const auto& [id, str] : entries) {
    trans.emplace_back(static_cast<uint32_t>(str.size()), strings + static_cast<uint32_t>(pool.size()));
    pool += str;
    pool.push_back('\0');
  }
  std::string out;
  // The two zeros at the end declare a catalogue without a hash table.
  for (uint32_t v : {0x950412deu, 0u, n, originals, translations, 0u, 0u}) put(out, v);
  for (const auto& p : orig) put(out, p.first), put(out, p.second);
  for (const auto& p : trans) put(out, p.first), put(out, p.second);
  return out + pool;
}

class memory_catalogue : public wxTranslationsLoader {
 public:
  explicit memory_catalogue(std::string data) : data_(std::move(data)) {}
  wxMsgCatalog* LoadCatalog(const wxString& domain, const wxString& lang) override {
    if (lang != "de") return nullptr;
    // The buffer only borrows the bytes of data_, so the string must stay alive and unchanged
    // while the buffer is in use.
    return wxMsgCatalog::CreateFromData(wxScopedCharBuffer::CreateNonOwned(data_.data(), data_.size()),
                                        domain);
  }
  // Must name the same language that LoadCatalog accepts, or the catalogue offered could not be
  // loaded.
  wxArrayString GetAvailableTranslations(const wxString&) const override {
    wxArrayString langs;
    langs.Add("de");
    return langs;
  }

 private:
  std::string data_;
};

}  // namespace

// The buttons, default and label each style gives; the queued answer comes
// back without a modal loop.
TEST_F(messagebox_fixture, StyleDecidesButtonsAndDefault) {
  struct row {
    long style;
    bool no_shown, cancel_shown;
    int default_button;
    const char* yes_label;
    const char* why;
  };
  const row rows[] = {
      {wxOK, false, false, zvr_messagebox::yes_id, "Ok", "single-button form"},
      {wxOK | wxICON_INFORMATION, true, false, zvr_messagebox::yes_id, "Yes", "not exactly wxOK"},
      {wxYES_NO, true, false, zvr_messagebox::yes_id, "Yes", "Yes by default"},
      {wxYES_NO | wxNO_DEFAULT, true, false, zvr_messagebox::no_id, "Yes", "No made default"},
      {wxYES_NO | wxCANCEL, true, true, wxID_CANCEL, "Yes", "Cancel made default"},
      {wxYES_NO | wxCANCEL | wxNO_DEFAULT, true, true, wxID_CANCEL, "Yes", "Cancel wins over No"},
  };
  int answer = wxID_YES;
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    zvr_messagebox box(nullptr, "Really?", "Question", r.style);
    wxButton* yes = button(box, zvr_messagebox::yes_id);
    wxButton* no = button(box, zvr_messagebox::no_id);
    wxButton* cancel = button(box, wxID_CANCEL);
    // All three buttons exist in every style; those a style does not want are merely hidden.
    ASSERT_TRUE(yes && no && cancel);
    EXPECT_TRUE(yes->IsShown());
    EXPECT_EQ(yes->GetLabel(), r.yes_label);
    EXPECT_EQ(no->GetLabel(), "No");
    EXPECT_EQ(cancel->GetLabel(), "Cancel");
    EXPECT_EQ(no->IsShown(), r.no_shown);
    EXPECT_EQ(cancel->IsShown(), r.cancel_shown);
    EXPECT_EQ(default_id(box), r.default_button);
    EXPECT_EQ(message_of(box), "Really?");

    // The answer alternates, No for the first row and Yes for the second, so a box returning a
    // fixed result would fail.
    answer = answer == wxID_YES ? wxID_NO : wxID_YES;
    zvr_modal_answers::queue_result(answer);
    EXPECT_EQ(box.ShowModal(), answer);
    EXPECT_FALSE(box.IsShown());
  }
}

TEST_F(messagebox_fixture, TitleIsProductNameAndCaption) {
  zvr_messagebox box(nullptr, "Text", "Quit", wxYES_NO);
  EXPECT_EQ(box.GetTitle(), "Zorvander: Quit");
  zvr_messagebox bare(nullptr, "Text", "", wxYES_NO);
  EXPECT_EQ(bare.GetTitle(), "Zorvander: ");
}

TEST_F(messagebox_fixture, OpensWhereTheLastOneWasLeft) {
  {
    zvr_messagebox first(nullptr, "One", "Pos", wxOK);
    EXPECT_EQ(first.GetPosition(), wxPoint(50, 50));  // nothing stored yet
    first.Move(321, 234);                              // the operator drags it
  }
  // The fallback of -1 tells a missing entry from a stored one.
  EXPECT_EQ((*cfg)->get_int("/dialog_message/", "posx", -1), 321);
  EXPECT_EQ((*cfg)->get_int("/dialog_message/", "posy", -1), 234);
  zvr_messagebox second(nullptr, "Two", "Pos", wxOK);
  EXPECT_EQ(second.GetPosition(), wxPoint(321, 234));
}

TEST_F(messagebox_fixture, TextsComeFromTheCatalogue) {
  // The raw pointers are not leaked: wxTranslations::Set takes over the object, and SetLoader
  // takes over the loader.
  auto* translations = new wxTranslations;
  wxTranslations::Set(translations);
  translations->SetLoader(new memory_catalogue(make_mo({
      {"", "Content-Type: text/plain; charset=UTF-8\n"},
      {"Cancel", "Abbrechen"},
      {"No", "Nein"},
      {"Ok", "Gut"},
      {"Quit", "Beenden"},
      {"Really quit?", "Wirklich beenden?"},
      {"Yes", "Ja"},
  })));
  // The language is chosen before AddCatalog, which loads the catalogue for the language set at
  // that time.
  translations->SetLanguage("de");
  ASSERT_TRUE(translations->AddCatalog("internat"));

  zvr_messagebox box(nullptr, "Really quit?", "Quit", wxYES_NO | wxCANCEL);
  EXPECT_EQ(box.GetTitle(), "Zorvander: Beenden");
  EXPECT_EQ(message_of(box), wxString::FromUTF8("Wirklich beenden?"));
  EXPECT_EQ(button(box, zvr_messagebox::yes_id)->GetLabel(), "Ja");
  EXPECT_EQ(button(box, zvr_messagebox::no_id)->GetLabel(), "Nein");
  EXPECT_EQ(button(box, wxID_CANCEL)->GetLabel(), "Abbrechen");
  // In a catalogue the empty id translates to the header text, so looking up an empty caption
  // would put "Content-Type: ..." into the title.
  zvr_messagebox ok(nullptr, "Really quit?", "", wxOK);
  EXPECT_EQ(button(ok, zvr_messagebox::yes_id)->GetLabel(), "Gut");
  EXPECT_EQ(ok.GetTitle(), "Zorvander: ");  // not the catalogue's header

  // Deletes the installed translations, so later tests see the English texts again.
  wxTranslations::Set(nullptr);
}

// No answer queued: the real modal box opens, and a button pressed on it ends
// it with that button's result.
TEST_F(messagebox_fixture, RealModalBoxAnswersThePressedButton) {
  struct row {
    long style;
    int pressed;
    int expected;
  };
  const row rows[] = {
      {wxYES_NO, zvr_messagebox::yes_id, wxID_YES},
      {wxOK, zvr_messagebox::yes_id, wxID_YES},
      {wxYES_NO, zvr_messagebox::no_id, wxID_NO},
      {wxYES_NO | wxCANCEL, wxID_CANCEL, wxID_CANCEL},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.pressed);
    zvr_messagebox box(nullptr, "Press", "Modal", r.style);
    bool was_shown = false;
    // Queued before ShowModal blocks and run by its event loop. The captured references stay valid
    // because box and was_shown outlive that loop.
    box.CallAfter([&box, &was_shown, id = r.pressed] {
      // Noted before the click, which ends the modal state.
      was_shown = box.IsShown() && box.IsModal();
      wxButton* b = dynamic_cast<wxButton*>(box.FindWindow(id));
      wxCommandEvent click(wxEVT_BUTTON, id);
      click.SetEventObject(b);
      b->GetEventHandler()->ProcessEvent(click);
    });
    wxTimer guard;  // a box nobody answers must not hang the test
    // The -1 matches no expected result, so after ten seconds an unanswered box fails the test.
    guard.Bind(wxEVT_TIMER, [&box](wxTimerEvent&) { box.EndModal(-1); });
    guard.StartOnce(10000);
    EXPECT_EQ(box.ShowModal(), r.expected);
    // Stopped at once, so that it cannot call EndModal on a box that has already ended.
    guard.Stop();
    EXPECT_TRUE(was_shown);
  }
}
