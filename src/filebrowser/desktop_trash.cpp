/*
 * Runs gio as a child process, waits for it to end and reports success only for a normal exit with
 * status 0.
 */
#include "filebrowser/desktop_trash.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include "core/text_codec.h"

extern char** environ;

bool move_to_desktop_trash(const std::vector<wxString>& paths) {
  if (paths.empty()) return true;
  // One argument per path and no shell: names are never read as options or words.
  std::vector<std::string> args = {"gio", "trash", "--"};
  for (const wxString& p : paths) args.push_back(to_bytes(p));
  // Holds pointers into the strings of args, so args must be complete by now: growing it later
  // could move them.
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, "gio", nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
