#pragma once

namespace zvr_test {

// The pointer and the keyboard belong to the whole X server, which the test
// processes share: a test that moves the real pointer or types holds this
// from before its window exists until it is gone.
class real_input_lock {
 public:
  real_input_lock();
  ~real_input_lock();
  real_input_lock(const real_input_lock&) = delete;
  real_input_lock& operator=(const real_input_lock&) = delete;

 private:
  int fd_ = -1;
};

}  // namespace zvr_test
