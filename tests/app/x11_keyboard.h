#pragma once
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace zvr_test {

// Keys made by the X server's test extension while this client holds the
// server, with the keyboard focus on the given window for just that moment:
// windows that other test processes open meanwhile can neither take these
// keys nor move the focus away from them. The extension's client library is
// loaded at run time (it comes with xdotool).
class x_keyboard {
 public:
  x_keyboard();
  ~x_keyboard();
  x_keyboard(const x_keyboard&) = delete;
  x_keyboard& operator=(const x_keyboard&) = delete;

  bool ok() const;

  // Presses (true) and releases by key symbol name ("Control_L", "z"), in order.
  bool send(unsigned long window, const std::vector<std::pair<std::string, bool>>& steps);
  // Every key pressed in order, then released in reverse.
  bool chord(unsigned long window, const std::vector<std::string>& keys);

 private:
  struct impl;
  std::unique_ptr<impl> impl_;
};

}  // namespace zvr_test
