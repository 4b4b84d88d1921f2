// Under a translation the cell property choices show translated entries,
// while a cell (and its file, and the cue code that reads it) keeps the
// entry's own name: an edit stores the name of the chosen index, and a cell
// loaded into the editor selects the index of its name.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <wx/translation.h>

#include "controls/dropdown_choice.h"
#include "cue_trigger_fixture.h"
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
                                                  {"text", "Textinhalt"}}));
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

}  // namespace
