// The program as a child process, its windows moved, closed and started
// again: the places the operator specified stay as they were, and the main
// window comes back where it was only with "Remember Last Position And Size".
#include <gtest/gtest.h>

#include <tinyxml.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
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

// The settings of the first run: the two placement modes of the main window.
void write_config(const std::string& folder, bool specify) {
  std::ofstream(folder + "resources/config/config.xml", std::ios::binary)
      << "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\" ?>\n<ZorvanderConfiguration20><Configuration0>"
      << "<windows><main rememberorspecify=\"" << (specify ? 1 : 0) << "\" posX=\"200\" posY=\"150\" />"
      << "<out posX=\"600\" posY=\"120\" /></windows></Configuration0></ZorvanderConfiguration20>\n";
}

// A setting of the saved config.xml ("" when missing), its section as
// slash-separated parts.
std::string saved(const std::string& folder, const std::string& section, const char* key) {
  TiXmlDocument doc;
  if (!doc.LoadFile(folder + "resources/config/config.xml")) return "";
  const TiXmlElement* e = doc.RootElement() ? doc.RootElement()->FirstChildElement("Configuration0") : nullptr;
  std::istringstream parts(section);
  for (std::string part; e && std::getline(parts, part, '/');) e = e->FirstChildElement(part.c_str());
  const char* value = e ? e->Attribute(key) : nullptr;
  return value ? value : "";
}

// Where the second start puts a window once it is shown: the last word.
t_place settled_place(unsigned long window, int x, int y) {
  t_place p;
  for (int i = 0; i < 150; ++i) {
    p = place_of(window);
    if (p.x == x && p.y == y) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return p;
}

TEST(RealWindowPlaces, ClosingKeepsTheSpecifiedPlacesAndRemembersTheMovedMainWindow) {
  ZVR_REQUIRE_DISPLAY();
  if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "no xdotool";
  struct t_case {
    bool specify;       // "Specify Size and Position", else "Remember Last Position And Size"
    t_place main_next;  // where the main window opens at the next start
  };
  for (const t_case c : {t_case{true, {200, 150}}, t_case{false, {310, 220}}}) {
    SCOPED_TRACE(c.specify ? "specified" : "remembered");
    const std::string folder = make_program_folder("window_places");
    write_config(folder, c.specify);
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
    EXPECT_EQ(saved(folder, "windows/main", "posX"), "200");
    EXPECT_EQ(saved(folder, "windows/main", "posY"), "150");
    EXPECT_EQ(saved(folder, "windows/main", "lastposX"), "310");
    EXPECT_EQ(saved(folder, "windows/main", "lastposY"), "220");
    EXPECT_EQ(saved(folder, "windows/out", "posX"), "600");
    EXPECT_EQ(saved(folder, "windows/out", "posY"), "120");

    child_program second(folder);
    ASSERT_TRUE(second.wait_for_windows(45000)) << read_file(folder + "output.txt");
    const t_place main = settled_place(second.main_window(), c.main_next.x, c.main_next.y);
    const t_place out = settled_place(output_window_of(second), 600, 120);
    EXPECT_EQ(main.x, c.main_next.x);
    EXPECT_EQ(main.y, c.main_next.y);
    EXPECT_EQ(out.x, 600);
    EXPECT_EQ(out.y, 120);
    ASSERT_TRUE(second.close_confirmed());
    int status = -2;
    EXPECT_TRUE(second.wait_exit(20000, status));
  }
}

}  // namespace
