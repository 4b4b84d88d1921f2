// The settings password gate in the running program: with a hashed password
// a settings command asks "Password needed" first and opens its dialog only
// with the right text; without the file it opens at once; the same command
// caused by an OSC message is refused while a password is set; a folder or a
// pipe in the file's place refuses at once with the reason.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <wx/filename.h>

#include <wx/textctrl.h>

#include "app/main_frame.h"
#include "app/menu_ids.h"
#include "app/zvr_app.h"
#include "app_session.h"
#include "core/action_origin.h"
#include "core/modal_answers.h"
#include "core/process_state.h"
#include "log_capture.h"
#include "test_environment.h"
#include "ui/settings_dialog.h"
#include "ui/settings_gate.h"
#include "ui/settings_password.h"

namespace {

using zvr_test::app_session;
using zvr_test::pump_until;

class SettingsGateProgram : public zvr_test::app_session_test {
 protected:
  void TearDown() override {
    zvr_settings_dialog::form_hook() = nullptr;
    zvr_modal_answers::clear();
    remove_settings_password();
    app_session_test::TearDown();
  }
  // Runs "Windows - Misc" with `typed` entered into a gate dialog; every
  // dialog shown is answered `answer` and its title kept.
  std::vector<wxString> windows_command(app_session& s, const wxString& typed, int answer) {
    std::vector<wxString> titles;
    for (int i = 0; i < 3; ++i) zvr_modal_answers::queue_result(answer);
    zvr_settings_dialog::form_hook() = [&](wxDialog& d) {
      titles.push_back(d.GetTitle());
      if (auto* gate = dynamic_cast<zvr_password_protector*>(&d)) gate->password_field->SetValue(typed);
    };
    wxCommandEvent command(wxEVT_MENU, zvr_menu_id::settings_windows);
    s.app().main_frame()->ProcessWindowEvent(command);
    zvr_settings_dialog::form_hook() = nullptr;
    zvr_modal_answers::clear();
    return titles;
  }
};

TEST_F(SettingsGateProgram, AGuardedCommandAsksAndRunsOnlyWithTheRightText) {
  remove_settings_password();
  app_session s;
  ASSERT_TRUE(s.start());
  ASSERT_TRUE(pump_until([] { return canvas_width > 0; }));
  using titles = std::vector<wxString>;
  EXPECT_EQ(windows_command(s, "", wxID_CANCEL), titles{"Windows Startup Misc"}) << "no password: at once";

  ASSERT_EQ(store_settings_password("curtain up"), t_password_result::stored);
  EXPECT_EQ(windows_command(s, "curtain up", wxID_CANCEL), (titles{"Password needed", "Windows Startup Misc"}))
      << "the right text, even left with Cancel";
  EXPECT_EQ(windows_command(s, "curtain", wxID_OK), titles{"Password needed"}) << "a wrong text: nothing more";

  // A command bound elsewhere is guarded from the start-up on: "Add preload
  // places" asks its number only after the right text.
  for (const char* typed : {"wrong", "curtain up"}) {
    zvr_modal_answers::queue_result(wxID_OK);  // the gate
    zvr_modal_answers::queue_result(0);        // the number of places
    int asked_first = 0;
    zvr_settings_dialog::form_hook() = [&](wxDialog& d) {
      ++asked_first;
      dynamic_cast<zvr_password_protector&>(d).password_field->SetValue(typed);
    };
    wxCommandEvent add(wxEVT_MENU, zvr_menu_id::add_preload_places);
    s.app().main_frame()->ProcessWindowEvent(add);
    zvr_settings_dialog::form_hook() = nullptr;
    EXPECT_EQ(asked_first, 1) << typed;
    EXPECT_EQ(zvr_modal_answers::pending_results(), std::string(typed) == "wrong" ? 1u : 0u) << typed;
    zvr_modal_answers::clear();
  }
  // Closing the main window asks too, after the shut-down question; a wrong
  // text keeps the program running.
  zvr_modal_answers::queue_result(wxID_YES);
  zvr_modal_answers::queue_result(wxID_OK);
  int asked = 0;
  zvr_settings_dialog::form_hook() = [&](wxDialog& d) {
    ++asked;
    dynamic_cast<zvr_password_protector&>(d).password_field->SetValue("curtain down");
  };
  wxCloseEvent close(wxEVT_CLOSE_WINDOW, s.app().main_frame()->GetId());
  close.SetCanVeto(true);
  close.SetEventObject(s.app().main_frame());
  s.app().main_frame()->ProcessWindowEvent(close);
  zvr_settings_dialog::form_hook() = nullptr;
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(close.GetVeto());
  EXPECT_FALSE(zvr_shutting_down.load());

  zvr_test::log_capture log;
  {
    const zvr_action_origin_scope osc(zvr_action_origin::network);
    EXPECT_EQ(windows_command(s, "curtain up", wxID_OK), titles{}) << "over OSC: refused, nobody asked";
  }
  EXPECT_TRUE(log.contains("S081"));
  remove_settings_password();
  {
    const zvr_action_origin_scope osc(zvr_action_origin::network);
    EXPECT_EQ(windows_command(s, "", wxID_CANCEL), titles{"Windows Startup Misc"}) << "without a password as the menu's";
  }
  s.close();
}

// Writes to a pipe now and then once a while has passed, so that a reader
// blocked on it ends (with nothing read) and the test fails instead of hanging.
class pipe_unblocker {
 public:
  explicit pipe_unblocker(std::string path)
      : path_(std::move(path)), thread_([this] {
          for (int tick = 0; !done_.load(); ++tick) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (tick < 50) continue;
            const int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) ::close(fd);
          }
        }) {}
  ~pipe_unblocker() {
    done_.store(true);
    thread_.join();
  }

 private:
  const std::string path_;
  std::atomic<bool> done_{false};  // set by the test's thread, read by the unblocker's
  std::thread thread_;
};

TEST_F(SettingsGateProgram, APasswordFileThatIsAFolderOrAPipeRefusesAtOnceAndSaysWhy) {
  remove_settings_password();
  app_session s;
  ASSERT_TRUE(s.start());
  ASSERT_TRUE(pump_until([] { return canvas_width > 0; }));
  const std::string path(password_file_path().utf8_str());
  ASSERT_TRUE(wxFileName::Mkdir(wxFileName(password_file_path()).GetPath(), 0700, wxPATH_MKDIR_FULL));
  for (const bool pipe : {false, true}) {
    SCOPED_TRACE(pipe ? "a pipe" : "a folder");
    ASSERT_EQ(pipe ? ::mkfifo(path.c_str(), 0600) : ::mkdir(path.c_str(), 0700), 0);
    zvr_test::log_capture log;
    std::vector<wxString> titles;
    {
      const pipe_unblocker unblock(path);
      titles = windows_command(s, "", wxID_OK);
    }
    EXPECT_EQ(titles, std::vector<wxString>{}) << "no prompt that nothing could pass, nor the command";
    EXPECT_TRUE(log.contains("S083: The settings password file " + path + " is not a regular file"));
    ASSERT_EQ(pipe ? ::unlink(path.c_str()) : ::rmdir(path.c_str()), 0);
  }
  s.close();
}

// The keystone's commands ask, a refused one opens no file dialog; reloading
// the effects and clearing the caches never ask, nor the shader pack
// manager's rescan.
TEST_F(SettingsGateProgram, KeystoneCommandsAskAndEffectsCachesAndTheirRescanDoNot) {
  app_session s;
  ASSERT_TRUE(s.start());
  ASSERT_TRUE(pump_until([] { return canvas_width > 0; }));
  ASSERT_EQ(store_settings_password("curtain up"), t_password_result::stored);
  struct command_case {
    int id;
    int asks;
  };
  const command_case cases[] = {{zvr_menu_id::reset_keystone, 1}, {zvr_menu_id::load_keystone, 1},
                                {zvr_menu_id::save_keystone, 1},  {zvr_menu_id::save_keystone_as, 1},
                                {zvr_menu_id::reload_effects, 0}, {zvr_menu_id::clear_all_caches, 0}};
  for (const command_case& c : cases) {
    int asked = 0;
    zvr_modal_answers::queue_result(wxID_OK);
    zvr_modal_answers::queue_file(zvr_test::scratch_directory() + "/refused.zvk");
    zvr_settings_dialog::form_hook() = [&](wxDialog& d) {
      ++asked;
      dynamic_cast<zvr_password_protector&>(d).password_field->SetValue("wrong");
    };
    wxCommandEvent command(wxEVT_MENU, c.id);
    s.app().main_frame()->ProcessWindowEvent(command);
    zvr_settings_dialog::form_hook() = nullptr;
    EXPECT_EQ(asked, c.asks) << c.id;
    EXPECT_EQ(zvr_modal_answers::pending_files(), 1u) << c.id << ": a refused command asked for a file";
    zvr_modal_answers::clear();
  }
  // OK in the shader pack manager renames and rescans after the one
  // question that opened it: the rescan asks no second time.
  int asked = 0;
  zvr_modal_answers::queue_result(wxID_OK);  // the gate
  zvr_modal_answers::queue_result(wxID_OK);  // the manager
  zvr_settings_dialog::form_hook() = [&](wxDialog& d) {
    ++asked;
    dynamic_cast<zvr_password_protector&>(d).password_field->SetValue("curtain up");
  };
  wxCommandEvent manager(wxEVT_MENU, zvr_menu_id::settings_shader);
  s.app().main_frame()->ProcessWindowEvent(manager);
  zvr_settings_dialog::form_hook() = nullptr;
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(zvr_modal_answers::pending_results(), 0u);
  zvr_modal_answers::clear();
  s.close();
}

}  // namespace
