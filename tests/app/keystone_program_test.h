// The program with OSC for tests of the keystone editor's files.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "app/keystone_editor_setup.h"
#include "keystone/keystone_editor.h"
#include "log_capture.h"
#include "program_test.h"
#include "test_environment.h"

namespace zvr_test {

// Starts the program at the given render size with the log captured from
// before the session, takes its keystone editor and makes a scratch folder
// of its own (named after `folder_name` and the process) that goes again
// after the session.
class keystone_program_test : public program_test {
 protected:
  keystone_program_test(int render_width, int render_height, const char* folder_name)
      : render_width_(render_width), render_height_(render_height), folder_name_(folder_name) {}

  void SetUp() override {
    program_test::SetUp();
    if (!have_display()) GTEST_SKIP() << "no X display";
    if (!have_tool("oscsend")) GTEST_SKIP() << "liblo-tools missing";
    log_ = std::make_unique<log_capture>();
    start_program_with_osc(render_width_, render_height_);
    if (HasFatalFailure()) return;
    editor = zvr_keystone_editor();
    ASSERT_NE(editor, nullptr);
    folder = scratch_directory() + "/" + folder_name_ + "-" + std::to_string(::getpid());
    ASSERT_EQ(std::system(("mkdir -p '" + folder + "'").c_str()), 0);
  }
  void TearDown() override {
    program_test::TearDown();
    log_.reset();
    if (!folder.empty()) std::system(("rm -rf '" + folder + "'").c_str());
  }

  zvr_keystone2* editor = nullptr;
  std::string folder;
  std::unique_ptr<log_capture> log_;  // made before the session

 private:
  int render_width_, render_height_;
  std::string folder_name_;
};

}  // namespace zvr_test
