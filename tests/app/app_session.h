#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

class wxLog;
class zvrApp;

namespace zvr_test {

// The real application object started in this test process: the toolkit's
// own application object stays the one the event loop serves, the shell's
// runs its start-up and close as in the program. Process-wide flags of the
// shell are reset first, so sessions do not depend on each other. The audio
// manager opens no device unless the settings say "open_audio" under
// "/audiomanager/out/" themselves.
class app_session {
 public:
  app_session();
  // Closes the windows if the test did not, then ends the application object.
  ~app_session();
  app_session(const app_session&) = delete;
  app_session& operator=(const app_session&) = delete;

  bool start();
  // Closes the main window as the user would and waits until both windows
  // are gone; then runs the application's exit.
  void close();

  zvrApp& app() { return *app_; }
  // Desktop commands run so far (screen saver), one line per command.
  const std::vector<std::string>& commands() const { return commands_; }

 private:
  zvrApp* app_ = nullptr;
  wxLog* saved_log_ = nullptr;
  unsigned long saved_log_level_ = 0;
  bool started_ = false;
  bool closed_ = false;
  std::vector<std::string> commands_;
};

// Takes the show editor (the left half above the panel, with the set and
// the preload bank on its pages) off the canvas, for tests that put
// widgets of their own there: they draw nothing and take no picks. Until the
// next layout of the canvas.
void hide_editor_places();

// Writes settings into config.xml before a session starts (and drops the
// store again); each entry is section, key, value.
struct setting {
  const char* section;
  const char* key;
  std::string value;
};
void write_settings(const std::vector<setting>& settings);

// An attribute of config.xml as it is on disk; empty when missing.
std::string saved_setting(const std::string& section_path, const std::string& key);

// Tests that start sessions: each begins without settings and queued dialog
// answers and leaves neither behind, nor a clock source.
class app_session_test : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
};

}  // namespace zvr_test
