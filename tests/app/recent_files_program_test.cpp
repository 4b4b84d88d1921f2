// A show on the recent files that no longer exists is looked for with the
// open dialog when the operator chooses it; the list keeps its order.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include <wx/filehistory.h>
#include <wx/filename.h>

#include "app/main_frame.h"
#include "app/zvr_app.h"
#include "core/modal_answers.h"
#include "log_capture.h"
#include "program_test.h"
#include "test_environment.h"
#include "ui/editor.h"

namespace {

class RecentFilesProgram : public zvr_test::program_test {};

TEST_F(RecentFilesProgram, AMissingShowChosenFromTheListOpensTheDialogToFindIt) {
  ZVR_REQUIRE_DISPLAY();
  start_program(64, 36);
  ASSERT_NE(editor_instance, nullptr);
  zvrFrame* main = session_->app().main_frame();
  ASSERT_NE(main, nullptr);
  const std::string folder = zvr_test::scratch_directory() + "/recent_missing";
  ASSERT_TRUE(wxFileName::Mkdir(wxString::FromUTF8(folder.c_str()), 0700, wxPATH_MKDIR_FULL));
  const wxString gone = wxFileName(wxString::FromUTF8((folder + "/gone.zvr").c_str())).GetFullPath();
  const wxString found = wxFileName(wxString::FromUTF8((folder + "/found.zvr").c_str())).GetFullPath();
  ASSERT_TRUE(editor_instance->save_file(wxFileName(found)));
  ASSERT_TRUE(editor_instance->save_file(wxFileName(gone)));
  // The newest entry of a wxFileHistory stands first, so adding the missing show last puts it at
  // index 0 and the existing one at index 1.
  main->add_to_recent_files(found);
  main->add_to_recent_files(gone);
  ASSERT_EQ(std::remove(gone.utf8_str().data()), 0);

  // Capturing starts after the saves, so what they log cannot count against the check for S041.
  zvr_test::log_capture log;
  // The answer is queued before the command, since the dialog asks for it while the menu event is
  // handled. A count of 0 afterwards proves that it was taken.
  zvr_modal_answers::queue_file(found);
  // The first id of the range stands for index 0, the deleted show.
  wxCommandEvent command(wxEVT_MENU, zvrFrame::recent_files_first_id);
  main->ProcessWindowEvent(command);
  EXPECT_EQ(zvr_modal_answers::pending_files(), 0u) << "the open dialog was shown";
  ASSERT_TRUE(frames_until([&] { return editor_instance->current_file.GetFullPath() == found; }));
  EXPECT_FALSE(log.contains("S041")) << "a missing show chosen by the operator is looked for, not only logged";
  ASSERT_EQ(main->file_history().GetCount(), 2u);
  // Had opening the found show moved it to the front, index 0 would now hold that one.
  EXPECT_EQ(main->file_history().GetHistoryFile(0), gone) << "the list is not reordered";
}

}  // namespace
