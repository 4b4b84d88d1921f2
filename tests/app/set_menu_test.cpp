// The Set menu's file commands in the running program.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <wx/event.h>
#include <wx/filehistory.h>
#include <wx/filename.h>
#include <wx/menu.h>

#include "app/main_frame.h"
#include "app/menu_ids.h"
#include "app/zvr_app.h"
#include "app_session.h"
#include "core/config.h"
#include "core/modal_answers.h"
#include "core/process_state.h"
#include "show/patch.h"
#include "core/singleton.h"
#include "show/set.h"
#include "test_environment.h"

namespace {

using zvr_test::app_session;
using zvr_test::pump_until;

class SetMenu : public zvr_test::app_session_test {};

TEST_F(SetMenu, SaveSetAsWritesTheSetAndLoadSetReadsItBack) {
  app_session s;
  ASSERT_TRUE(s.start());
  ASSERT_TRUE(pump_until([] { return canvas_width > 0; }));
  ASSERT_NE(g_set, nullptr);
  const auto menu = [&](int id) {
    wxCommandEvent command(wxEVT_MENU, id);
    s.app().main_frame()->ProcessWindowEvent(command);
  };

  g_set->delete_all_patches();
  g_set->append_patch(new zvr_patch());
  const std::string file = zvr_test::scratch_directory() + "/menu.zvs";
  std::remove(file.c_str());
  zvr_modal_answers::queue_file(wxString(file));
  menu(zvr_menu_id::save_set_as);
  ASSERT_TRUE(std::filesystem::exists(file)) << "Save Set as.. wrote nothing";

  // The file's patches take the place of the set's: recall numbers point
  // at the patches saved, not at the old ones in front of them.
  g_set->append_patch(new zvr_patch());
  zvr_modal_answers::queue_file(wxString(file));
  menu(zvr_menu_id::load_set);
  EXPECT_EQ(g_set->patches.size(), 1u) << "the one patch saved";
  zvr_modal_answers::queue_file(wxString());
  menu(zvr_menu_id::load_set);
  EXPECT_EQ(g_set->patches.size(), 1u) << "a cancelled dialog changed the set";

  // "Save Set" writes the remembered file again without asking: an answer
  // queued for a dialog stays unused.
  const std::string other = zvr_test::scratch_directory() + "/other.zvs";
  zvr_modal_answers::queue_file(wxString(other));
  const auto before = std::filesystem::last_write_time(file);
  menu(zvr_menu_id::save_set);
  EXPECT_FALSE(std::filesystem::exists(other)) << "Save Set asked for a file";
  EXPECT_GE(std::filesystem::last_write_time(file), before);
  zvr_modal_answers::clear();
  s.close();
}

// A file that Load Set refuses is never the one Save Set then writes without
// asking: the refused file keeps its bytes and the last good set file is written.
TEST_F(SetMenu, SaveSetAfterARefusedLoadWritesTheLastGoodFileNotTheRefusedOne) {
  app_session s;
  ASSERT_TRUE(s.start());
  ASSERT_TRUE(pump_until([] { return canvas_width > 0; }));
  ASSERT_NE(g_set, nullptr);
  const auto menu = [&](int id) {
    wxCommandEvent command(wxEVT_MENU, id);
    s.app().main_frame()->ProcessWindowEvent(command);
  };

  const std::string good = zvr_test::scratch_directory() + "/good.zvs";
  const std::string refused = zvr_test::scratch_directory() + "/refused.zvs";
  std::remove(good.c_str());
  g_set->append_patch(new zvr_patch());
  zvr_modal_answers::queue_file(wxString(good));
  menu(zvr_menu_id::save_set_as);
  ASSERT_TRUE(std::filesystem::exists(good));
  zvr_modal_answers::queue_file(wxString(good));
  menu(zvr_menu_id::load_set);

  const std::string not_a_set = "<notes>an operator's own file</notes>\n";
  std::ofstream(refused, std::ios::binary) << not_a_set;
  const std::size_t before = g_set->patches.size();
  zvr_modal_answers::queue_file(wxString(refused));
  menu(zvr_menu_id::load_set);
  EXPECT_EQ(g_set->patches.size(), before) << "the refused file changed the set";

  g_set->append_patch(new zvr_patch());
  const std::size_t saved = g_set->patches.size();
  menu(zvr_menu_id::save_set);
  std::ifstream in(refused, std::ios::binary);
  const std::string after{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  EXPECT_EQ(after, not_a_set) << "Save Set overwrote the refused file";
  g_set->append_patch(new zvr_patch());
  zvr_modal_answers::queue_file(wxString(good));
  menu(zvr_menu_id::load_set);
  EXPECT_EQ(g_set->patches.size(), saved) << "Save Set did not write the last good file";
  zvr_modal_answers::clear();
  s.close();
}

// A set loaded from the menu heads the recent files, in the "Recent files"
// submenu and under "mru_showfile0"; a cancelled load puts the set's file
// first again.
TEST_F(SetMenu, LoadSetPutsTheSetFileFirstInTheRecentFiles) {
  app_session s;
  ASSERT_TRUE(s.start());
  ASSERT_TRUE(pump_until([] { return canvas_width > 0; }));
  ASSERT_NE(g_set, nullptr);
  zvrFrame* frame = s.app().main_frame();
  const auto menu = [&](int id) {
    wxCommandEvent command(wxEVT_MENU, id);
    frame->ProcessWindowEvent(command);
  };
  const auto first_recent = [&] {
    SingletonAccessor<zvr_config> cfg;
    return std::string(cfg->get_string("/filesaving/lastfile/", "mru_showfile0", "").utf8_str());
  };
  const auto in_menu = [&](const std::string& path) {
    wxMenuItem* item = frame->GetMenuBar()->FindItem(zvrFrame::recent_files_first_id);
    return item && item->GetItemLabelText().Contains(wxFileName(wxString::FromUTF8(path.c_str())).GetFullName());
  };

  const auto in_scratch = [](const char* name) {
    return std::string(wxFileName(wxString::FromUTF8(zvr_test::scratch_directory().c_str()), name).GetFullPath().utf8_str());
  };
  const std::string file = in_scratch("recent.zvs");
  const std::string show = in_scratch("other.zvr");
  std::remove(file.c_str());
  g_set->append_patch(new zvr_patch());
  zvr_modal_answers::queue_file(wxString::FromUTF8(file.c_str()));
  menu(zvr_menu_id::save_set_as);
  ASSERT_TRUE(std::filesystem::exists(file));
  frame->add_to_recent_files(wxString::FromUTF8(show.c_str()));
  ASSERT_EQ(first_recent(), show);

  zvr_modal_answers::queue_file(wxString::FromUTF8(file.c_str()));
  menu(zvr_menu_id::load_set);
  EXPECT_EQ(zvr_modal_answers::pending_files(), 0u);
  EXPECT_EQ(frame->file_history().GetHistoryFile(0), wxString::FromUTF8(file.c_str()));
  EXPECT_EQ(first_recent(), file);
  EXPECT_TRUE(in_menu(file)) << "the submenu's first entry";
  {
    SingletonAccessor<zvr_config> cfg;
    EXPECT_EQ(std::string(cfg->get_string("/filesaving/lastfile/", "mru_showfile1", "").utf8_str()), show);
  }
  // The entry opens the set again in place of the one there.
  g_set->append_patch(new zvr_patch());
  menu(zvrFrame::recent_files_first_id);
  EXPECT_EQ(g_set->patches.size(), 1u) << "the recent entry's set";

  frame->add_to_recent_files(wxString::FromUTF8(show.c_str()));
  zvr_modal_answers::queue_file(wxString());
  menu(zvr_menu_id::load_set);
  EXPECT_EQ(first_recent(), file) << "a cancelled load still names the set's file";
  zvr_modal_answers::clear();
  s.close();
}

}  // namespace
