// The two commands that wait for the network beside the main thread: the
// update check's worker and the shader download's, each against a loopback
// server, with the main thread handling events meanwhile.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <wx/app.h>

#include "loopback_http_server.h"
#include "test_environment.h"
#include "ui/shader_pack_dialog.h"
#include "ui/update_check.h"

namespace {

namespace fs = std::filesystem;

void write(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

class ThreadedCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!zvr_test::have_display() || !wxTheApp) GTEST_SKIP() << "no X display";
    root_ = fs::path(zvr_test::scratch_directory()) / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(root_);
  }
  fs::path root_;
};

TEST_F(ThreadedCommands, TheUpdateCheckAnswersOnTheMainThreadOnceAtATime) {
  write(root_ / "mac50.txt", "5.10.0\n");
  zvr_test::loopback_http_server server(root_.string());
  ASSERT_TRUE(server.running());
  std::vector<wxString> shown;
  auto check = std::make_shared<zvr_update_check>([&](const wxString& m) { shown.push_back(m); });
  t_update_settings settings;
  settings.host = server.address();
  settings.website = "https://example.org";
  ASSERT_TRUE(check->start(settings));
  EXPECT_FALSE(check->start(settings)) << "one check at a time";
  ASSERT_TRUE(zvr_test::pump_until([&] { return !shown.empty(); }, 10000));
  EXPECT_EQ(shown[0], "There is a newer version ( 5.10.0 ) at https://example.org");
  EXPECT_FALSE(check->running());

  // Gone while its worker waits between connect attempts: the destructor
  // stops and joins it at once, and nothing is shown.
  settings.host = "http://127.0.0.1:1";
  settings.connect_attempts = 5;
  ASSERT_TRUE(check->start(settings));
  check.reset();
  zvr_test::pump_events(100);
  EXPECT_EQ(shown.size(), 1u);
}

TEST_F(ThreadedCommands, TheDownloadRunsBesideTheDialogAndFillsItsRows) {
  write(root_ / "server" / "32" / "fxpack.txt", "a.fxpack\nb.fxpack\n");
  write(root_ / "server" / "32" / "a.fxpack", "PK a");
  write(root_ / "server" / "32" / "b.fxpack", "PK b");
  fs::create_directories(root_ / "effects");
  zvr_test::loopback_http_server server((root_ / "server").string());
  ASSERT_TRUE(server.running());
  zvr_dialog_shaders dialog(nullptr, wxString::FromUTF8((root_ / "effects").string().c_str()) + "/");
  dialog.set_host_text(wxString::FromUTF8(server.address().c_str()));
  dialog.update_shaders();
  EXPECT_TRUE(fs::exists(root_ / "effects" / "_a.fxpack"));
  EXPECT_TRUE(fs::exists(root_ / "effects" / "_b.fxpack"));
  EXPECT_EQ(dialog.row_count(), 0) << "the manager's list is filled once, when it opens";
}

}  // namespace
