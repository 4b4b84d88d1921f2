#pragma once
#include <string>
#include <vector>

namespace zvr_test {

// A folder for one run of the program: its working directory, with a
// resources/ folder linked to the build's resources and an empty config/.
std::string make_program_folder(const std::string& name);

// The program itself (build/bin/zorvander) run as a child process in a
// folder made by make_program_folder; its output goes to "output.txt" there.
class child_program {
 public:
  // `program` names the executable beside the tests (zorvander or zvrencoder).
  // Each entry of `environment` ("NAME=value", or "NAME" to leave it out)
  // replaces that variable of the test's own and of the defaults below.
  explicit child_program(const std::string& folder, const std::string& program = "zorvander",
                         const std::vector<std::string>& environment = {});
  // Kills the program if it still runs.
  ~child_program();
  child_program(const child_program&) = delete;
  child_program& operator=(const child_program&) = delete;

  bool started() const { return pid_ > 0; }
  long pid() const { return pid_; }

  // Until the main window (with that title) and the output window are on the display.
  bool wait_for_windows(int timeout_ms, const std::string& main_title = " Zorvander 5.2.22  ");
  unsigned long main_window() const { return main_window_; }
  // Until a window with that title is on the display; it becomes main_window().
  bool wait_for_window(int timeout_ms, const std::string& title);
  // A shown window of the program without a title (the splash).
  bool has_untitled_window() const;

  // Asks the main window to close as a window manager would and answers
  // the shut-down question with its default button, Yes.
  bool close_confirmed(int timeout_ms = 20000);

  // Until the program ended; its exit status (-1 when killed).
  bool wait_exit(int timeout_ms, int& status);
  void kill_now();

 private:
  long pid_ = -1;
  unsigned long main_window_ = 0;
  bool reaped_ = false;
};

std::string read_file(const std::string& path);
bool file_exists(const std::string& path);

}  // namespace zvr_test
