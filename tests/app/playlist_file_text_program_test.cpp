// A playlist file read by Playlist > Load comes back as it was written: a
// character reference in a cell's text is its character beside raw UTF-8,
// and saving writes that character back.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <wx/filename.h>

#include "app/main_frame.h"
#include "app/menu_ids.h"
#include "app/zvr_app.h"
#include "core/modal_answers.h"
#include "playlist/playlist.h"
#include "playlist/playlist_container.h"
#include "playlist/playlist_item.h"
#include "program_test.h"
#include "served_files.h"
#include "test_environment.h"
#include "widgets/widget_resolver_links.h"

namespace {

namespace fs = std::filesystem;

class PlaylistFileText : public zvr_test::program_test {
 protected:
  void menu(int id) {
    wxCommandEvent command(wxEVT_MENU, id);
    session_->app().main_frame()->ProcessWindowEvent(command);
  }
  static zvr_playlist* playlist() { return dynamic_cast<zvr_playlist*>(widget_resolver_links().playlist().get()); }
  zvr_playlistitem& cell(int column, int cue) { return *playlist()->containers[0]->get_item(column, cue).get(); }
};

TEST_F(PlaylistFileText, CharacterReferencesInALoadedPlaylistAreTheirCharacters) {
  ZVR_REQUIRE_DISPLAY();
  start_program(64, 36);
  ASSERT_NE(playlist(), nullptr);
  const fs::path folder = fs::path(zvr_test::scratch_directory()) / "playlist_text";
  fs::create_directories(folder);
  const fs::path written = folder / "written.zvrplaylist";
  cell(0, 0).CellText = "placeholder";
  ASSERT_TRUE(playlist()->save_file(wxFileName(wxString::FromUTF8(written.string().c_str()))));

  // As another program may write it: references for one character past
  // Latin-1 and one within it, beside raw UTF-8.
  std::string xml = zvr_test::read_file(written);
  const std::string placeholder = "CellText=\"placeholder\"";
  const std::size_t at = xml.find(placeholder);
  ASSERT_NE(at, std::string::npos) << xml.substr(0, 400);
  xml.replace(at, placeholder.size(), "CellText=\"&#x65E5;&#252; caf\xC3\xA9\"");
  zvr_test::write_file(written, xml);
  cell(0, 0).CellText = "changed";

  zvr_modal_answers::queue_file(wxString::FromUTF8(written.string().c_str()));
  menu(zvr_menu_id::load_playlist);
  EXPECT_EQ(zvr_modal_answers::pending_files(), 0u);
  const wxString expected = wxString::FromUTF8("\xE6\x97\xA5\xC3\xBC caf\xC3\xA9");
  EXPECT_EQ(cell(0, 0).CellText, expected) << cell(0, 0).CellText.utf8_str();

  const fs::path saved = folder / "saved.zvrplaylist";
  ASSERT_TRUE(playlist()->save_file(wxFileName(wxString::FromUTF8(saved.string().c_str()))));
  EXPECT_NE(zvr_test::read_file(saved).find("\xE6\x97\xA5\xC3\xBC caf\xC3\xA9"), std::string::npos)
      << "the characters are written back as UTF-8";
}

}  // namespace
