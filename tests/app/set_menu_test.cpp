// The Set menu's file commands in the running program.
#include <gtest/gtest.h>

#include <filesystem>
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

  g_set->append_patch(new zvr_patch());
  g_set->append_patch(new zvr_patch());
  const std::string file = zvr_test::scratch_directory() + "/menu.zvs";
  std::remove(file.c_str());
  zvr_modal_answers::queue_file(wxString(file));
  menu(zvr_menu_id::save_set_as);
  ASSERT_TRUE(std::filesystem::exists(file)) << "Save Set as.. wrote nothing";

  g_set->delete_all_patches();
  zvr_modal_answers::queue_file(wxString(file));
  menu(zvr_menu_id::load_set);
  EXPECT_EQ(g_set->patches.size(), 2u) << "the two patches saved";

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

}  // namespace
