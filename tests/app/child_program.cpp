/*
 * Runs the program as a child process in a scratch folder of its own and lets a test watch it from
 * outside. The folder is made first, because the constructor starts the child in it and points the
 * child's resources and output there. From then on the process id is the link: the window methods
 * search that process's X windows by title, and the exit methods wait for it or kill it. The waits
 * poll, so they return soon after their condition holds.
 */
#include "child_program.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/resources_dir.h"
#include "test_environment.h"
#include "x11_keyboard.h"
#include "x11_windows.h"

extern char** environ;

namespace zvr_test {

namespace fs = std::filesystem;

namespace {

const char* const k_output_title = "Zorvander Output Window";

// The condition is tested once more at the deadline, so a timeout of 0 still tests it and a late
// success counts.
template <class Pred>
bool poll_until(Pred pred, int timeout_ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!pred()) {
    if (std::chrono::steady_clock::now() >= end) return pred();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

}  // namespace

std::string make_program_folder(const std::string& name) {
  const std::string folder = scratch_directory() + name + "/";
  // Removes what an earlier run left; the links are deleted, not the resources they lead to.
  fs::remove_all(folder);
  fs::create_directories(folder + "resources/config");
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(build_resources_directory(), ec)) {
    const std::string entry_name = entry.path().filename().string();
    // The child gets its own empty config folder, so it does not share the build's.
    if (entry_name == "config" || entry_name.front() == '.') continue;
    fs::create_symlink(fs::canonical(entry.path()), fs::path(folder) / "resources" / entry_name, ec);
  }
  return folder;
}

child_program::child_program(const std::string& folder, const std::string& program_name,
                             const std::vector<std::string>& environment) {
  const std::string program = zvr_platform::executable_directory() + program_name;
  // The child's audio manager finds no JACK server, not even one another
  // test process runs, and starts none.
  std::vector<std::string> wanted = {"ZVR_RESOURCES=" + folder + "resources/", "JACK_NO_START_SERVER=1",
                                     "JACK_DEFAULT_SERVER=zvr-child-program-no-server"};
  const auto name_of = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
  for (const std::string& entry : environment) {
    // An entry of the caller drops the default of the same name. A bare "JACK_NO_START_SERVER"
    // also drops the inherited variable below, and having no '=' it is then not passed on at all.
    for (auto it = wanted.begin(); it != wanted.end();)
      it = name_of(*it) == name_of(entry) ? wanted.erase(it) : it + 1;
    wanted.push_back(entry);
  }
  std::vector<std::string> env_strings;
  for (char** e = environ; *e; ++e) {
    const std::string entry(*e);
    bool replaced = false;
    for (const std::string& w : wanted) replaced = replaced || name_of(w) == name_of(entry);
    if (!replaced) env_strings.push_back(entry);
  }
  for (const std::string& w : wanted)
    if (w.find('=') != std::string::npos) env_strings.push_back(w);
  std::vector<char*> envp;
  // These pointers lead into env_strings, which must not change until the spawn is done.
  for (std::string& s : env_strings) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::string arg0 = program;
  char* argv[] = {arg0.data(), nullptr};

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  const std::string output = folder + "output.txt";
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  // Standard error joins standard output, so this must follow the opening of descriptor 1.
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = -1;
  // On failure pid_ stays -1 and started() answers false.
  if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data()) == 0) pid_ = pid;
  posix_spawn_file_actions_destroy(&actions);
}

child_program::~child_program() {
  if (pid_ > 0 && !reaped_) {
    kill_now();
    int status = 0;
    // Collects the killed child, so that no zombie is left.
    wait_exit(5000, status);
  }
}

bool child_program::wait_for_windows(int timeout_ms, const std::string& main_title) {
  return poll_until(
      [&] {
        bool main = false, output = false;
        for (const x_window& w : windows_of_process(pid_)) {
          if (!w.viewable) continue;
          if (w.title == main_title) {
            main = true;
            main_window_ = w.id;
          }
          if (w.title == k_output_title) output = true;
        }
        // Both windows must be seen in the same pass.
        return main && output;
      },
      timeout_ms);
}

bool child_program::close_confirmed(int timeout_ms) {
  if (!request_close(main_window_)) return false;
  // This wait makes the question's window main_window_, so the Return below goes to it and not to
  // the program's main window.
  if (!wait_for_window(timeout_ms, "Zorvander: Shutdown")) return false;
  x_keyboard keys;
  return keys.ok() && keys.chord(main_window_, {"Return"});
}

bool child_program::wait_for_window(int timeout_ms, const std::string& title) {
  return poll_until(
      [&] {
        for (const x_window& w : windows_of_process(pid_))
          if (w.viewable && w.title == title) {
            main_window_ = w.id;
            return true;
          }
        return false;
      },
      timeout_ms);
}

bool child_program::has_untitled_window() const {
  for (const x_window& w : windows_of_process(pid_))
    if (w.viewable && w.title.empty()) return true;
  return false;
}

bool child_program::wait_exit(int timeout_ms, int& status) {
  if (reaped_) return true;
  int raw = 0;
  const bool done = poll_until([&] { return waitpid(static_cast<pid_t>(pid_), &raw, WNOHANG) == pid_; }, timeout_ms);
  if (!done) return false;
  // Once the child is collected its id may be given to another process; this flag keeps kill_now()
  // from signalling that one.
  reaped_ = true;
  // An exit with code 3 gives 3, an end by SIGKILL gives -1.
  status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return true;
}

void child_program::kill_now() {
  if (pid_ > 0 && !reaped_) ::kill(static_cast<pid_t>(pid_), SIGKILL);
}

// A file that cannot be opened reads as an empty string.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool file_exists(const std::string& path) {
  // Links are not followed, so a dangling link counts as existing.
  std::error_code ec;
  return fs::symlink_status(path, ec).type() != fs::file_type::not_found && !ec;
}

}  // namespace zvr_test
