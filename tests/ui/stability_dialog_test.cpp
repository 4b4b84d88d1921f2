// Stability and Performance: the controls show the stored values (missing
// ones with their defaults, written at once), OK stores every value, the
// position and applies the swap interval, Cancel stores nothing; the
// password button keeps a salted hash, never the text.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/filename.h>
#include <wx/stdpaths.h>
#include <wx/textctrl.h>

#include "ui/settings_password.h"
#include "ui/stability_dialog.h"
#include "ui_test_support.h"

namespace {

using namespace zvr_ui_test;

class StabilityDialog : public settings_test {
 protected:
  void SetUp() override {
    start({"/stability/", "/performance/", "/dialogStability/"});
    remove_settings_password();
  }
  void TearDown() override {
    zvr_password_prompt::form_hook() = nullptr;
    remove_settings_password();
    settings_test::TearDown();
  }
  // Runs the command with `operator_part` done on the dialog before `answer`.
  int run(int answer, std::function<void(zvr_dialogperfstab&)> operator_part = nullptr) {
    zvr_modal_answers::queue_result(answer);
    zvr_settings_dialog::form_hook() = [&](wxDialog& d) {
      auto& dialog = dynamic_cast<zvr_dialogperfstab&>(d);
      shown_program = dialog.program_field->GetValue();
      shown_framerate = dialog.framerate_slider->GetValue();
      fields_enabled = dialog.program_field->IsEnabled();
      if (operator_part) operator_part(dialog);
    };
    return run_stability_settings(nullptr, [this] { ++vsync_applied; });
  }
  // Presses "Set password"; the prompt gets `typed` (null: untouched) and `answer`.
  void set_password(zvr_dialogperfstab& dialog, const char* typed, int answer) {
    zvr_modal_answers::queue_result(answer);
    zvr_modal_answers::queue_result(wxID_OK);  // the message that says what happened
    zvr_password_prompt::form_hook() = [typed, this](zvr_password_prompt& prompt) {
      prefilled = prompt.entry->GetValue();
      if (typed) prompt.entry->SetValue(typed);
    };
    wxCommandEvent click(wxEVT_BUTTON, dialog.password_button->GetId());
    click.SetEventObject(dialog.password_button);
    dialog.password_button->GetEventHandler()->ProcessEvent(click);
  }

  wxString shown_program;
  int shown_framerate = -1;
  bool fields_enabled = true;
  int vsync_applied = 0;
  wxString prefilled;
};

TEST_F(StabilityDialog, OpeningShowsTheDefaultsAndWritesThemCancelKeepsEverythingElse) {
  cfg_->set_int("/performance/", "framerate", 40);
  EXPECT_EQ(run(wxID_CANCEL, [](zvr_dialogperfstab& d) { slide(d.framerate_slider, 60); }), wxID_CANCEL);
  EXPECT_EQ(shown_framerate, 40);
  EXPECT_TRUE(wxFileName(shown_program).IsAbsolute()) << shown_program;
  EXPECT_FALSE(fields_enabled) << "the watchdog is off, so are its fields";
  EXPECT_EQ(saved_key("/performance/", "framerate"), "40");
  EXPECT_EQ(saved_key("/stability/", "loglevel"), "1");
  EXPECT_EQ(saved_key("/stability/", "crashmail"), "1");
  EXPECT_EQ(saved_key("/performance/", "video_disk_seconds_loadahead"), "8");
  EXPECT_EQ(saved_key("/stability/", "executable"), std::string(shown_program.utf8_str()));
  EXPECT_EQ(vsync_applied, 0);
}

TEST_F(StabilityDialog, OkStoresEveryValueAndThePositionThenAppliesTheSwapInterval) {
  EXPECT_EQ(run(wxID_OK,
                [](zvr_dialogperfstab& d) {
                  slide(d.framerate_slider, 50);
                  d.loglevel_choice->SetSelection(0);
                  toggle(d.vsync_check, true);
                  d.directory_field->SetValue("/srv/run/");
                }),
            wxID_OK);
  EXPECT_EQ(saved_key("/performance/", "framerate"), "50");
  EXPECT_EQ(saved_key("/stability/", "loglevel"), "0");
  EXPECT_EQ(saved_key("/performance/", "vsync"), "1");
  EXPECT_EQ(saved_key("/stability/", "directory"), "/srv/run/");
  EXPECT_NE(saved_key("/dialogStability/", "posx"), "");
  EXPECT_EQ(vsync_applied, 1);
}

TEST_F(StabilityDialog, AnyCheckBoxChangeWithSsdCheckedLimitsTheLookahead) {
  cfg_->set_bool("/performance/", "checkbox_optimize_ssd", true);
  int shown = -1, after_toggle = -1;
  run(wxID_OK, [&](zvr_dialogperfstab& d) {
    shown = d.lookahead_slider->GetValue();  // no limit at opening
    toggle(d.vsync_check, true);
    after_toggle = d.lookahead_slider->GetValue();
    slide(d.lookahead_slider, 9);  // moving it afterwards is free
  });
  EXPECT_EQ(shown, 8);
  EXPECT_EQ(after_toggle, 2);
  EXPECT_EQ(saved_key("/performance/", "video_disk_seconds_loadahead"), "9");
}

TEST_F(StabilityDialog, WatchdogStoredOnEnablesItsFields) {
  cfg_->set_bool("/stability/", "watchdog", true);
  run(wxID_CANCEL);
  EXPECT_TRUE(fields_enabled);
}

// Every line of every file below the folder.
bool text_on_disk(const std::string& folder, const std::string& text) {
  const std::string command = "grep -rqF -- '" + text + "' '" + folder + "' 2>/dev/null";
  return std::system(command.c_str()) == 0;
}

TEST_F(StabilityDialog, PasswordIsKeptAsASaltedHashAndEachWayOutSaysWhatHappened) {
  const std::string file = std::string(password_file_path().utf8_str());
  run(wxID_CANCEL, [&](zvr_dialogperfstab& d) {
    // Set: the file holds a yescrypt hash; the gate accepts the text only.
    set_password(d, "s3cret-show", wxID_OK);
    EXPECT_EQ(prefilled, "kqz");
    struct stat state {};
    ASSERT_EQ(::stat(file.c_str(), &state), 0) << "the data folder was made";
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line.rfind("$y$", 0), 0u) << line;
    EXPECT_TRUE(settings_password_matches("s3cret-show"));
    EXPECT_FALSE(settings_password_matches("s3cret-shoW"));
    EXPECT_FALSE(settings_password_matches(""));
    struct stat folder {};
    ::stat(wxFileName(file).GetPath().utf8_str(), &folder);
    EXPECT_EQ(folder.st_mode & 0777, 0700u);

    // Cancel in the prompt, and OK on the untouched prefilled text: both keep it.
    set_password(d, "", wxID_CANCEL);
    EXPECT_TRUE(settings_password_matches("s3cret-show"));
    set_password(d, nullptr, wxID_OK);
    EXPECT_TRUE(settings_password_matches("s3cret-show"));
    EXPECT_FALSE(settings_password_matches("kqz"));
  });
  EXPECT_EQ(zvr_modal_answers::pending_results(), 0u) << "each way out showed its message";
  EXPECT_TRUE(settings_password_matches("s3cret-show")) << "the dialog's Cancel keeps the new password";
  const std::string home = std::getenv("HOME");
  EXPECT_FALSE(text_on_disk(home, "s3cret-show"));
  EXPECT_FALSE(text_on_disk(std::string(config_directory_path().utf8_str()), "s3cret-show"));

  // An emptied line removes the protection.
  run(wxID_CANCEL, [&](zvr_dialogperfstab& d) { set_password(d, "", wxID_OK); });
  EXPECT_NE(::access(file.c_str(), F_OK), 0);
  EXPECT_TRUE(settings_password_matches("anything"));
}

TEST_F(StabilityDialog, AFolderThatCannotBeMadeStoresNoPasswordAndSaysSo) {
  const std::string folder = std::string(wxStandardPaths::Get().GetUserLocalDataDir().utf8_str());
  std::system(("rm -rf '" + folder + "'").c_str());
  { std::ofstream blocker(folder); }  // a file where the folder belongs
  EXPECT_EQ(store_settings_password("x-pass"), t_password_result::folder_failed);
  EXPECT_EQ(password_result_message(t_password_result::folder_failed).substr(0, 5), "S052:");
  EXPECT_TRUE(settings_password_matches("anything")) << "still unprotected";
  ::unlink(folder.c_str());
}

// A folder or a pipe where the file belongs: setting and removing the
// password both leave it as it is and say why, the same for both kinds.
TEST_F(StabilityDialog, AFolderOrAPipeInTheFilesPlaceIsLeftAndBothWaysSayS083) {
  const std::string file = std::string(password_file_path().utf8_str());
  ASSERT_TRUE(wxFileName::Mkdir(wxFileName(password_file_path()).GetPath(), 0700, wxPATH_MKDIR_FULL));
  for (const bool pipe : {false, true}) {
    SCOPED_TRACE(pipe ? "a pipe" : "a folder");
    ::unlink(file.c_str());
    ASSERT_EQ(pipe ? ::mkfifo(file.c_str(), 0600) : ::mkdir(file.c_str(), 0700), 0);
    EXPECT_EQ(store_settings_password("x-pass"), t_password_result::not_a_file);
    EXPECT_EQ(remove_settings_password(), t_password_result::not_a_file);
    struct stat state {};
    ASSERT_EQ(::lstat(file.c_str(), &state), 0) << "still there";
    EXPECT_EQ(pipe ? S_ISFIFO(state.st_mode) : S_ISDIR(state.st_mode), true);
    EXPECT_EQ(password_result_message(t_password_result::not_a_file).substr(0, 5), "S083:");
    EXPECT_FALSE(settings_password_matches("x-pass"));
    ASSERT_EQ(pipe ? ::unlink(file.c_str()) : ::rmdir(file.c_str()), 0);
  }
}

}  // namespace
