/*
 * Runs one jackd with the dummy driver for tests that need a JACK server. A file lock lets one
 * process at a time have it: the constructor takes the lock, forks jackd and waits for it to
 * answer, and the destructor stops it before giving the lock up. A failed step leaves its reason
 * in why_.
 */
#include "jack_dummy_server.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace zvr_test {
namespace {
using steady = std::chrono::steady_clock;
void sleep_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
}  // namespace

jack_dummy_server::jack_dummy_server() {
  // Close-on-exec keeps jackd from inheriting the descriptor, which would hold the lock for as
  // long as it ran.
  lock_fd_ = ::open("/tmp/zvr-audio-test-jackd.lock", O_CREAT | O_RDWR | O_CLOEXEC, 0600);
  if (lock_fd_ < 0) {
    why_ = "cannot open the jackd lock file";
    return;
  }
  const auto deadline = steady::now() + std::chrono::seconds(90);
  // Polled without blocking so that the 90 s deadline can be applied.
  while (::flock(lock_fd_, LOCK_EX | LOCK_NB) != 0) {
    if (steady::now() > deadline) {
      why_ = "another test kept jackd for too long";
      return;
    }
    sleep_ms(50);
  }
  pid_ = ::fork();
  if (pid_ == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    ::setenv("JACK_NO_AUDIO_RESERVATION", "1", 1);
    const int devnull = ::open("/dev/null", O_WRONLY);
    if (devnull >= 0) {
      ::dup2(devnull, 1);
      ::dup2(devnull, 2);
    }
    ::execlp("jackd", "jackd", "--no-realtime", "-d", "dummy", "-r", "48000", "-p", "256", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  if (pid_ < 0) {
    why_ = "cannot fork for jackd";
    return;
  }
  const int waited = std::system("jack_wait -w -t 10 >/dev/null 2>&1");
  int status = 0;
  // A child already gone is reaped here, and -1 stops the destructor from signalling it. After a
  // mere timeout pid_ stays, so jackd is still ended.
  if (::waitpid(pid_, &status, WNOHANG) == pid_) {
    pid_ = -1;
    why_ = "jackd exited at start (another JACK server running?)";
  } else if (waited != 0) {
    why_ = "jackd did not come up within 10 s";
  }
}

jack_dummy_server::~jack_dummy_server() {
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    int status = 0;
    const auto deadline = steady::now() + std::chrono::seconds(5);
    while (::waitpid(pid_, &status, WNOHANG) == 0) {
      if (steady::now() > deadline) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
        break;
      }
      sleep_ms(20);
    }
    std::error_code ignored;
    // Cleared while the lock is still held, so the next process's server cannot lose its files.
    std::filesystem::remove("/dev/shm/jack-shm-registry", ignored);
    std::filesystem::remove_all("/dev/shm/jack_db-0", ignored);
  }
  if (lock_fd_ >= 0) ::close(lock_fd_);  // drops the lock
}

const jack_dummy_server& shared_jack_server() {
  // Built at the first call and kept until the process exits, the lock with it.
  static const std::unique_ptr<jack_dummy_server> server = std::make_unique<jack_dummy_server>();
  return *server;
}

}  // namespace zvr_test
