/*
 * Starts olad in a child process with a temporary settings folder, and holds the checks and the
 * rerun that put a test into its own network namespace first. The constructor stops at the first
 * failing step and leaves its reason in why_, with pid_ still -1 or the failed fork's result. The
 * destructor undoes whatever was reached.
 */
#include "ola_daemon.h"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <system_error>
#include <thread>
#include <vector>

namespace zvr_test {

bool on_path(const char* tool) { return std::system((std::string("command -v ") + tool + " >/dev/null").c_str()) == 0; }

std::string ola_namespace_unavailable(std::initializer_list<const char*> tools) {
  if (geteuid() != 0) return "a network namespace and the olad user need root";
  for (const char* tool : tools)
    if (!on_path(tool)) return std::string(tool) + " is not installed";
  if (!getpwnam("olad")) return "no olad user";
  if (std::system("unshare -n true") != 0) return "no network namespace here";
  return {};
}

bool run_again_in_namespace(const std::string& environment, const char* variable, const std::string& test) {
  char self[4096] = {};
  if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0) return false;
  // `environment` is joined straight onto the variable's assignment, so it must be empty or end in
  // a space: "env -u DISPLAY " lets env take both the removal and the assignment.
  const std::string command = environment + variable +
                              "=1 unshare -n sh -c 'ip link set lo up && exec \"$0\" "
                              "--gtest_filter=" +
                              test + "' " + self;
  const int status = std::system(command.c_str());
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

ola_artnet_daemon::ola_artnet_daemon(const std::string& folder_prefix) {
  std::vector<char> made(folder_prefix.begin(), folder_prefix.end());
  // Looping over a std::string leaves out the literal's terminator, which would otherwise land
  // inside the template; mkdtemp needs the six X's last, and overwrites them in place.
  for (char c : std::string("XXXXXX")) made.push_back(c);
  made.push_back('\0');
  if (!mkdtemp(made.data())) {
    why_ = "mkdtemp failed";
    return;
  }
  folder_ = std::string(made.data()) + "/";
  // mkdtemp creates the folder with mode 0700; this lets other users enter and read it.
  if (chmod(folder_.c_str(), 0755) != 0) {
    why_ = "chmod of " + folder_ + " failed";
    return;
  }
  {
    // The inner scope closes the stream, so the settings are on file before the fork.
    std::ofstream conf(folder_ + "ola-artnet.conf");
    conf << "enabled = true\nip = 127.0.0.1\nuse_loopback = true\n";
  }
  const passwd* user = getpwnam("olad");
  if (!user) {
    why_ = "no olad user";
    return;
  }
  if (chown(folder_.c_str(), user->pw_uid, user->pw_gid) != 0 ||
      chown((folder_ + "ola-artnet.conf").c_str(), user->pw_uid, user->pw_gid) != 0) {
    why_ = "chown of " + folder_ + " failed";
    return;
  }
  pid_ = fork();
  if (pid_ == 0) {
    // Its log goes to a file beside its settings.
    const int log = open((folder_ + "olad.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (log >= 0) {
      dup2(log, 1);
      dup2(log, 2);
    }
    // setpriv drops root and then executes olad in the same process, so pid_ is olad's own id and
    // the destructor's signal reaches it directly.
    execlp("setpriv", "setpriv", "--reuid=olad", "--regid=nogroup", "--clear-groups", "olad", "-c",
           folder_.c_str(), "--no-register-with-dns-sd", static_cast<char*>(nullptr));
    // Reached only when execlp fails; _exit keeps the child from running the test process's exit
    // handlers or flushing its copied buffers.
    _exit(127);
  }
  if (pid_ < 0) why_ = "fork failed";
}

ola_artnet_daemon::~ola_artnet_daemon() {
  // The guard matters: kill with -1 would signal every process it may reach.
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    int status = 0;
    // Waiting reaps the child and keeps the folder in place until it has ended.
    waitpid(pid_, &status, 0);
  }
  if (!folder_.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }
}

std::string ola_artnet_daemon::artnet_device(int timeout_ms) const {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  const std::regex device("Device (\\d+): ArtNet");
  for (;;) {
    std::smatch m;
    const std::string info = run_output("ola_dev_info");
    // A line "Device 3: ArtNet" yields "3". The query comes before the deadline check, so even a
    // timeout of 0 asks once.
    if (std::regex_search(info, m, device)) return m[1];
    if (std::chrono::steady_clock::now() > until) return {};
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace zvr_test
