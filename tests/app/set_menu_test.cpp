// The Set menu's file commands in the running program.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <wx/event.h>

#include "app/main_frame.h"
#include "app/menu_ids.h"
#include "app/zvr_app.h"
#include "app_session.h"
#include "core/modal_answers.h"
#include "core/process_state.h"
#include "show/patch.h"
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

}  // namespace
