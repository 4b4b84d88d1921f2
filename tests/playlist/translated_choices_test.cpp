// Under a translation the cell property choices show translated entries,
// while a cell (and its file, and the cue code that reads it) keeps the
// entry's own name: an edit stores the name of the chosen index, a cell
// loaded into the editor selects the index of its name, and a file's
// conditions and jumps play the same under any language.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <tinyxml.h>
#include <wx/datetime.h>
#include <wx/translation.h>

#include "controls/dropdown_choice.h"
#include "cue_trigger_fixture.h"
#include "io/io_timer.h"
#include "playlist/cell_property_editor.h"

namespace {

using ed = zvr_cellpropertyeditor;

// A GNU message catalogue in memory.
class memory_catalogue : public wxTranslationsLoader {
 public:
  explicit memory_catalogue(std::vector<std::pair<std::string, std::string>> entries) : data_(build(entries)) {}
  wxMsgCatalog* LoadCatalog(const wxString& domain, const wxString&) override {
    return wxMsgCatalog::CreateFromData(wxScopedCharBuffer::CreateNonOwned(data_.data(), data_.size()), domain);
  }
  wxArrayString GetAvailableTranslations(const wxString&) const override {
    wxArrayString languages;
    languages.Add("de");
    return languages;
  }

 private:
  static void put32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
  }
  // Header, the originals' table, the translations' table, the strings.
  static std::string build(std::vector<std::pair<std::string, std::string>> entries) {
    entries.insert(entries.begin(), {"", "Content-Type: text/plain; charset=UTF-8\n"});
    std::sort(entries.begin(), entries.end());
    const uint32_t n = static_cast<uint32_t>(entries.size());
    const uint32_t strings_at = 28 + 16 * n;
    std::string head, originals, translations, strings;
    for (const uint32_t v : {0x950412deu, 0u, n, 28u, 28 + 8 * n, 0u, strings_at}) put32(head, v);
    for (const auto& e : entries) {
      put32(originals, static_cast<uint32_t>(e.first.size()));
      put32(originals, strings_at + static_cast<uint32_t>(strings.size()));
      strings += e.first + '\0';
    }
    for (const auto& e : entries) {
      put32(translations, static_cast<uint32_t>(e.second.size()));
      put32(translations, strings_at + static_cast<uint32_t>(strings.size()));
      strings += e.second + '\0';
    }
    return head + originals + translations + strings;
  }
  std::string data_;
};

class TranslatedChoices : public zvr_cuetest::cue_fixture {
 protected:
  void SetUp() override {
    // Before the fixture's playlist: the editor fills its lists when its first cell is made.
    auto* translations = new wxTranslations;
    translations->SetLoader(new memory_catalogue({{"default", "Standard"},
                                                  {"auto", "automatisch"},
                                                  {"manual", "manuell"},
                                                  {"manual, end clip", "manuell, Clipende"},
                                                  {"loop", "Schleife"},
                                                  {"oneshot", "einmal"},
                                                  {"media", "Medien"},
                                                  {"text", "Textinhalt"},
                                                  {"Before", "Vorher"},
                                                  {"After", "Nachher"},
                                                  {"Go back", "Zurück"},
                                                  {"Go forward", "Vorwärts"},
                                                  {"Go to", "Gehe zu"}}));
    translations->SetLanguage("de");
    wxTranslations::Set(translations);
    ASSERT_TRUE(translations->AddCatalog("internat"));
    cue_fixture::SetUp();
  }
  void TearDown() override {
    cue_fixture::TearDown();
    wxTranslations::Set(nullptr);
  }
  void notify(int32_t id) { container_->child_changed(static_cast<float>(id), 0.0f, 0.0f, 1.0f); }
};

TEST_F(TranslatedChoices, ACellStoresTheEntrysNameAndTheEditorSelectsItsIndex) {
  ASSERT_EQ((*ed::trigger_mode_choice->elements)[1], "automatisch");
  struct t_case {
    const char* name;
    zvr_wptr<zvr_choice2>* choice;
    int32_t id, index;
    wxString zvr_playlistitem::*field;
    const char* stored;
  };
  const t_case cases[] = {
      {"trigger mode", &ed::trigger_mode_choice, ed::id_trigger_mode, 1, &zvr_playlistitem::ClipTriggerMode, "auto"},
      {"trigger mode", &ed::trigger_mode_choice, ed::id_trigger_mode, 3, &zvr_playlistitem::ClipTriggerMode,
       "manual, end clip"},
      {"play mode", &ed::play_mode_choice, ed::id_play_mode, 0, &zvr_playlistitem::ClipPlayMode, "loop"},
      {"text or media", &ed::text_or_media_choice, ed::id_text_or_media, 1,
       &zvr_playlistitem::PreloadTriggerTextOrMedia, "text"},
      {"condition", &ed::condition_switch_choice, ed::id_condition_switch, 1, &zvr_playlistitem::CondSwitchToken,
       "After"},
      {"jump back", &ed::jump_mode_choice, ed::id_jump_mode, 0, &zvr_playlistitem::CondBackforthToken, "Go back"},
      {"jump to", &ed::jump_mode_choice, ed::id_jump_mode, 2, &zvr_playlistitem::CondBackforthToken, "Go to"},
  };
  for (const t_case& k : cases) {
    SCOPED_TRACE(k.name);
    container_->select_item_at(0, 1);
    zvr_playlistitem& edited = cell(0, 1);
    (*k.choice)->select_index(k.index);
    notify(k.id);
    EXPECT_EQ(edited.*k.field, k.stored);

    // Another cell holding the name, loaded into the editor, shows that entry.
    zvr_playlistitem& other = cell(1, 2);
    other.*k.field = k.stored;
    (*k.choice)->select_index(k.index == 0 ? 1 : 0);
    container_->select_item_at(1, 2);
    EXPECT_EQ((*k.choice)->selected, k.index);
  }
}

// A playlist file's condition cell plays the same under German as it was
// written: under English (the stored names), or under German before cells
// kept the names (the texts the German lists showed then).
TEST_F(TranslatedChoices, AFilesConditionsAndJumpsPlayUnderAnyLanguage) {
  struct t_case {
    const char* why;
    const char* attributes;  // of the condition cell in row 3
    int next_cue;            // played by the next go
    const char* when;        // the names the cell holds
    const char* jump;
  };
  const t_case cases[] = {
      {"time, before, forward",
       R"(Type="7" CondTimeToken="86399" CondSwitchToken="Before" CondBackforthToken="Go forward" CondJumpAmount="2")", 5,
       "Before", "Go forward"},
      {"time, after, back",
       R"(Type="7" CondTimeToken="0" CondSwitchToken="After" CondBackforthToken="Go back" CondJumpAmount="1")", 2, "After",
       "Go back"},
      {"date, after, to a name",
       R"(Type="8" CondDateToken="0" CondSwitchToken="After" CondBackforthToken="Go to" CondJumpName="Intro")", 5, "After",
       "Go to"},
      {"written under German",
       R"(Type="7" CondTimeToken="0" CondSwitchToken="Nachher" CondBackforthToken="Zurück" CondJumpAmount="1")", 2,
       "After", "Go back"},
  };
  // The timer device's clock at noon, given back after.
  struct t_clock_scope {
    wxDateTime before = zvr_iotimer::clock;
    t_clock_scope() { zvr_iotimer::clock = wxDateTime(21, wxDateTime::Jun, 2026, 12, 0, 0); }
    ~t_clock_scope() { zvr_iotimer::clock = before; }
  } const noon;
  for (const t_case& k : cases) {
    SCOPED_TRACE(k.why);
    std::ostringstream file;
    file << R"(<zorvander_playlist_file ZorvanderPlaylistVersion2="3222"><ZorvanderPlaylistContainerVersion2>)"
         << R"(<PlaylistContainerCol ColWidth="12">)";
    for (int row = 0; row < k_cues; ++row)
      file << "<PlaylistItem " << (row == 3 ? k.attributes : R"(Type="0")") << " />";
    file << "</PlaylistContainerCol>";
    for (int row = 0; row < k_cues; ++row)
      file << R"(<PlaylistContainerRowComment RowComment=")" << (row == 5 ? "Intro" : "") << R"(" />)";
    file << "</ZorvanderPlaylistContainerVersion2></zorvander_playlist_file>";
    TiXmlDocument document;
    document.Parse(file.str().c_str());
    ASSERT_TRUE(playlist_->load_xml_document(document, -1, 0));
    container_ = playlist_->active();
    ASSERT_NE(container_, nullptr);
    zvr_playlistitem& condition = cell(0, 3);
    EXPECT_EQ(condition.CondSwitchToken, wxString::FromUTF8(k.when));
    EXPECT_EQ(condition.CondBackforthToken, wxString::FromUTF8(k.jump));
    // Saved again, the file holds the names.
    TiXmlElement saved("saved");
    condition.save_xml(&saved);
    const TiXmlElement* element = saved.FirstChildElement("PlaylistItem");
    ASSERT_NE(element, nullptr);
    EXPECT_STREQ(element->Attribute("CondSwitchToken"), k.when);
    EXPECT_STREQ(element->Attribute("CondBackforthToken"), k.jump);

    container_->set_current_cue(3, false);
    container_->play_func(true);
    EXPECT_EQ(container_->current_cue, k.next_cue);
  }
}

}  // namespace
