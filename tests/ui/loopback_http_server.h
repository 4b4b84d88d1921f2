#pragma once
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

extern char** environ;

namespace zvr_test {

// The tests' HTTP peer: loopback_http_server.py serving a folder on
// 127.0.0.1 at a port of its choosing; stopped (by its own pid) when the
// object goes.
class loopback_http_server {
 public:
  // With a certificate and its key the server speaks HTTPS.
  explicit loopback_http_server(const std::string& folder, const std::string& certificate = "",
                                const std::string& key = "") {
    int out[2];
    if (pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const std::string script = ZVR_HTTP_TEST_SERVER;
    char* argv[] = {const_cast<char*>("python3"), const_cast<char*>(script.c_str()),
                    const_cast<char*>(folder.c_str()), certificate.empty() ? nullptr : const_cast<char*>(certificate.c_str()),
                    const_cast<char*>(key.c_str()), nullptr};
    if (posix_spawnp(&pid_, "python3", &actions, nullptr, argv, environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (pid_ > 0) {
      if (FILE* f = fdopen(out[0], "r")) {
        if (std::fscanf(f, "%d", &port_) != 1) port_ = 0;
        std::fclose(f);
        return;
      }
    }
    close(out[0]);
  }
  ~loopback_http_server() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  loopback_http_server(const loopback_http_server&) = delete;
  loopback_http_server& operator=(const loopback_http_server&) = delete;

  bool running() const { return port_ > 0; }
  // "http://127.0.0.1:<port>" and the path (https with a certificate).
  std::string address(const std::string& path = "", const char* scheme = "http") const {
    return std::string(scheme) + "://127.0.0.1:" + std::to_string(port_) + path;
  }

 private:
  pid_t pid_ = -1;
  int port_ = 0;
};

}  // namespace zvr_test
