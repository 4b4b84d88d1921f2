/*
 * Holds an exclusive flock on a file named after DISPLAY, so processes on one display take turns;
 * ":1.0" gives "/tmp/zvr-real-input-_1_0.lock".
 */
#include "real_input_lock.h"

#include <cctype>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <unistd.h>

namespace zvr_test {

real_input_lock::real_input_lock() {
  const char* display = std::getenv("DISPLAY");
  std::string path = "/tmp/zvr-real-input-";
  for (const char* c = display ? display : ""; *c; ++c)
    path += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
  // O_CLOEXEC keeps programs started meanwhile from inheriting the descriptor and prolonging the
  // lock.
  fd_ = ::open((path + ".lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0666);
  if (fd_ >= 0) ::flock(fd_, LOCK_EX);
}

real_input_lock::~real_input_lock() {
  if (fd_ >= 0) ::close(fd_);  // closing gives the lock back
}

}  // namespace zvr_test
