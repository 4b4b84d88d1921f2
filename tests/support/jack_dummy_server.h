#pragma once
#include <string>
#include <sys/types.h>

namespace zvr_test {

// jackd with the dummy driver, a device at real-time pace, for as long as
// this lives. Test processes take turns through a lock file, since each jackd
// is the machine's default server. jackd also gets a signal when the test
// process dies.
class jack_dummy_server {
 public:
  jack_dummy_server();
  ~jack_dummy_server();
  jack_dummy_server(const jack_dummy_server&) = delete;
  jack_dummy_server& operator=(const jack_dummy_server&) = delete;

  bool running() const { return why_.empty(); }
  const std::string& why_not() const { return why_; }
  // The server's process, for a test that holds it (SIGSTOP); -1 when none.
  pid_t pid() const { return pid_; }

 private:
  int lock_fd_ = -1;
  pid_t pid_ = -1;
  std::string why_;
};

// The one server of this test process, started by the first call and stopped
// at exit. One per process: the JACK client library keeps the first server's
// shared registry, so a restarted server would not be found again. Every
// audio manager of a test must be gone before the process exits.
const jack_dummy_server& shared_jack_server();

}  // namespace zvr_test
