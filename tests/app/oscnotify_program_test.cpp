// oscnotify and the running program: the message data.cfg and the command
// line name reaches the program's OSC input and sets the widget it addresses.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "app/render.h"
#include "program_test.h"
#include "test_environment.h"

namespace {

class OscNotifyProgram : public zvr_test::program_test {
 protected:
  void SetUp() override {
    program_test::SetUp();
    if (!zvr_test::have_display()) GTEST_SKIP() << "no X display";
    start_program_with_osc(64, 36);
  }
};

}  // namespace

TEST_F(OscNotifyProgram, TheRenderAddressFromDataCfgSetsTheMasterOpacity) {
  ASSERT_NE(g_render, nullptr);
  ASSERT_FLOAT_EQ(g_render->slider_opacity.getValue(), 1.0f);
  const std::string dir = zvr_test::scratch_directory() + "/oscnotify-program";
  ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
  std::ofstream(dir + "/data.cfg") << "server = \"127.0.0.1\";\nport = \"" << osc_port << "\";\n";
  const std::string command = "cd '" + dir + "' && '" ZVR_OSCNOTIFY "' /zvr/render f 0.5";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(frames_until([] { return g_render->slider_opacity.getValue() == 0.5f; }));
}
