#pragma once
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app_session.h"

namespace zvr_test {

// The running program on a stepped clock (from 30 s, 40 ms a frame), for
// tests that drive it and read its output back. Call one of the starts from
// SetUp after any skip of its own; they fail the test when the program does
// not come up.
// OSC received on `port` of loopback, every destination on loopback and its
// discard port, so that a program under test sends nowhere else.
std::vector<setting> osc_on_loopback(int port);

class program_test : public app_session_test {
 protected:
  // Renders at w x h, no default fade-in on new layers; `extra` after those.
  void start_program(int render_width, int render_height, const std::vector<setting>& extra = {});
  // The same with OSC received on a port of this process alone (osc_port)
  // and every OSC destination on loopback before sending can be on.
  void start_program_with_osc(int render_width, int render_height, const std::vector<setting>& extra = {});
  // Removes every layer, then drop_test_objects, then ends the session,
  // the clock source and queued dialog answers.
  void TearDown() override;
  // What the test made that must go after the layers and before the program.
  virtual void drop_test_objects() {}

  void make_current();
  // One frame of `ms`.
  bool frame(double ms = 40.0);
  // Frames until pred holds, at most 100 (a datagram passes the receive thread first).
  bool frames_until(const std::function<bool()>& pred);
  // oscsend to the program's port with these arguments.
  bool send_osc(const std::string& arguments) const;
  // The output's centre pixel, red, green, blue.
  std::array<int, 3> output_centre();
  static bool near_rgb(const std::array<int, 3>& a, const std::array<int, 3>& b, int tolerance = 8);
  static bool have_tool(const char* tool);

  std::unique_ptr<app_session> session_;
  int osc_port = 0;
};

}  // namespace zvr_test
