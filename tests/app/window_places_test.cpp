// The program as a child process keeps where the operator put its windows:
// moved, closed and started again, the main window and the output window
// open where they were, with the settings' default placement mode.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "child_program.h"
#include "test_environment.h"
#include "x11_windows.h"

namespace {

using namespace zvr_test;

struct t_place {
  int x = -1, y = -1;
};

// Where the X server has the window, as xdotool reports it.
t_place place_of(unsigned long window) {
  t_place p;
  const std::string command = "xdotool getwindowgeometry --shell " + std::to_string(window) + " 2>/dev/null";
  std::unique_ptr<FILE, int (*)(FILE*)> out(popen(command.c_str(), "r"), pclose);
  if (!out) return p;
  char line[128];
  while (fgets(line, sizeof line, out.get())) {
    std::sscanf(line, "X=%d", &p.x);
    std::sscanf(line, "Y=%d", &p.y);
  }
  return p;
}

unsigned long output_window_of(const child_program& program) {
  for (const x_window& w : windows_of_process(program.pid()))
    if (w.viewable && w.title == "Zorvander Output Window") return w.id;
  return 0;
}

bool moved_to(unsigned long window, int x, int y) {
  const std::string command = "xdotool windowmove --sync " + std::to_string(window) + " " + std::to_string(x) + " " +
                              std::to_string(y) + " >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) return false;
  // The program hears of the move through the toolkit: give it a moment.
  for (int i = 0; i < 100; ++i) {
    const t_place p = place_of(window);
    if (p.x == x && p.y == y) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

TEST(RealWindowPlaces, MovedWindowsOpenWhereTheyWereAtTheNextStart) {
  ZVR_REQUIRE_DISPLAY();
  if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "no xdotool";
  const std::string folder = make_program_folder("window_places");
  {
    child_program first(folder);
    ASSERT_TRUE(first.wait_for_windows(45000)) << read_file(folder + "output.txt");
    const unsigned long output = output_window_of(first);
    ASSERT_NE(output, 0u);
    ASSERT_TRUE(moved_to(first.main_window(), 310, 220));
    ASSERT_TRUE(moved_to(output, 760, 140));
    // Let the toolkit's configure events arrive before the close.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_TRUE(first.close_confirmed());
    int status = -2;
    ASSERT_TRUE(first.wait_exit(20000, status)) << read_file(folder + "output.txt");
    EXPECT_EQ(status, 0);
  }
  child_program second(folder);
  ASSERT_TRUE(second.wait_for_windows(45000)) << read_file(folder + "output.txt");
  // The start-up places the windows once they are shown: wait for the last word.
  const auto settled = [](unsigned long window, int x, int y) {
    t_place p;
    for (int i = 0; i < 150; ++i) {
      p = place_of(window);
      if (p.x == x && p.y == y) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return p;
  };
  const t_place main = settled(second.main_window(), 310, 220);
  const t_place out = settled(output_window_of(second), 760, 140);
  EXPECT_EQ(main.x, 310);
  EXPECT_EQ(main.y, 220);
  EXPECT_EQ(out.x, 760);
  EXPECT_EQ(out.y, 140);
  ASSERT_TRUE(second.close_confirmed());
  int status = -2;
  EXPECT_TRUE(second.wait_exit(20000, status));
}

}  // namespace
