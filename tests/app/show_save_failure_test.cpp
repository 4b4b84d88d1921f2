// Show saves and loads that fail in the running program: the operator is
// told plainly whichever key or menu asked, a remote load tells through the
// program's own coded log, and the title keeps naming the show's own file.
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include <wx/frame.h>

#include "app/main_frame.h"
#include "app/menu_ids.h"
#include "app/zvr_app.h"
#include "child_program.h"
#include "core/config.h"
#include "core/modal_answers.h"
#include "core/singleton.h"
#include "core/splash.h"
#include "log_capture.h"
#include "program_test.h"
#include "real_main_window.h"
#include "test_environment.h"
#include "ui/editor.h"
#include "ui/show_archive.h"

namespace {

std::string scratch_path(const std::string& name) {
  std::string path = zvr_test::scratch_directory();
  if (path.empty() || path.back() != '/') path += '/';
  return path + name;
}

std::string scratch_file(const std::string& name, const std::string& bytes) {
  const std::string path = scratch_path(name);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return {};
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  return path;
}

// A folder with no room left: a small file system of its own, filled up,
// seen by this thread alone (a mount namespace of its own, kept to the end of
// the process). Empty when this process may not mount.
class full_folder {
 public:
  full_folder() {
    const std::string folder = scratch_path("full");
    if (::mkdir(folder.c_str(), 0700) != 0 || ::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k") != 0)
      return;
    path_ = folder;
    // Filled to the last block; a file of its own still fits (tmpfs inodes are not blocks).
    std::FILE* f = std::fopen((path_ + "/filler").c_str(), "wb");
    const std::string block(1024, 'x');
    while (f && std::fwrite(block.data(), 1, block.size(), f) == block.size() && std::fflush(f) == 0) {
    }
    if (f) std::fclose(f);
  }
  ~full_folder() {
    if (!path_.empty()) ::umount2(path_.c_str(), MNT_DETACH);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

bool told_as_error(const zvr_test::log_capture& log, const std::string& fragment) {
  for (const std::string& text : log.texts(wxLOG_Error))
    if (text.find(fragment) != std::string::npos) return true;
  return false;
}

class RealShowSave : public zvr_test::real_main_window_test {
 protected:
  void TearDown() override {
    zvr_modal_answers::clear();
    real_main_window_test::TearDown();
  }
};

TEST_F(RealShowSave, CtrlSOnAFullFolderIsToldAsAnErrorAndTheTitleStays) {
  const full_folder full;
  if (full.path().empty()) GTEST_SKIP() << "no file system of its own can be mounted here";
  open_main_window({900, 300, 800, 500}, {});
  if (IsSkipped() || HasFatalFailure()) return;
  ASSERT_TRUE(frame());
  zvr_test::log_capture log;
  ASSERT_NE(editor_instance, nullptr);
  ASSERT_TRUE(editor_instance->never_saved);
  // In its first seconds, or after a crash until clicked, the splash is up;
  // a stand-in when the start took longer than its time.
  if (!wxWindow::FindWindowById(zvr_splash_window_id)) new wxFrame(nullptr, zvr_splash_window_id, "splash");
  const std::string target = full.path() + "/show.zvr";
  const std::string failed = "S032: Show not saved, writing the show file failed (is the disk full?): " + target;
  const wxString title = session_->app().main_frame()->GetTitle();
  zvr_modal_answers::queue_file(wxString::FromUTF8(target.c_str()));
  ASSERT_TRUE(chord({"Control_L", "s"}, [] { return zvr_modal_answers::pending_files() == 0; }))
      << "Ctrl+S did not ask for the show's file";
  EXPECT_TRUE(told_as_error(log, failed));
  EXPECT_EQ(session_->app().main_frame()->GetTitle(), title) << "no staged file in the title";
  EXPECT_TRUE(zvr_test::pump_until([] { return !wxWindow::FindWindowById(zvr_splash_window_id); }))
      << "the box would open under the splash";
  // Asked again and again, it is told every time.
  for (int i = 0; i < 6; ++i) {
    log.clear();
    zvr_modal_answers::queue_file(wxString::FromUTF8(target.c_str()));
    ASSERT_TRUE(chord({"Control_L", "s"}, [] { return zvr_modal_answers::pending_files() == 0; }));
    EXPECT_TRUE(told_as_error(log, failed)) << i;
  }
}

class ShowSaveFailure : public zvr_test::program_test {
 protected:
  void SetUp() override {
    program_test::SetUp();
    ZVR_REQUIRE_DISPLAY();
  }
  void command(int id) {
    wxCommandEvent event(wxEVT_MENU, id);
    session_->app().main_frame()->ProcessWindowEvent(event);
  }
  bool save_as(const std::string& file) {
    zvr_modal_answers::queue_file(wxString::FromUTF8(file.c_str()));
    command(zvr_menu_id::save_show_as);
    return zvr_modal_answers::pending_files() == 0 && zvr_test::file_exists(file);
  }
  std::string title() const { return std::string(session_->app().main_frame()->GetTitle().utf8_str()); }
};

// A damaged entry over OSC: the archive reader's own complaints stay out of
// the log, the program's coded message names the peer, and no box opens.
TEST_F(ShowSaveFailure, ADamagedArchiveLoadedOverOscIsToldInTheLogOnly) {
  if (!have_tool("oscsend")) GTEST_SKIP() << "liblo-tools missing";
  start_program_with_osc(160, 90);
  const std::string good = scratch_file("whole.zvr", "");
  ASSERT_TRUE(save_as(good));
  std::string bytes = zvr_test::read_file(good);
  // Past the first local header and its name: the first entry's compressed data.
  ASSERT_GT(bytes.size(), 200u);
  for (std::size_t i = 60; i < 120; ++i) bytes[i] = static_cast<char>(bytes[i] ^ 0x5a);
  const std::string damaged = scratch_file("damaged.zvr", bytes);
  zvr_test::log_capture log;
  ASSERT_TRUE(send_osc("/zvr/master/load_showfile s '" + damaged + "'"));
  ASSERT_TRUE(frames_until([&] { return log.contains("S033: Show not loaded"); }));
  for (const zvr_test::log_record& r : log.records()) {
    EXPECT_NE(r.level, wxLOG_Error) << r.function << ": " << r.text;
    EXPECT_TRUE(r.function.rfind("ZVR_", 0) == 0) << "not the program's own: " << r.text;
  }
}

// The settings' own file cannot be written (a folder stands in its place):
// the show still holds the settings as they are, and the operator is told.
TEST_F(ShowSaveFailure, SettingsThatCannotBeWrittenAreToldAndTheShowStillHoldsThem) {
  start_program(160, 90);
  const std::string config = std::string(config_directory_path().utf8_str()) + "config.xml";
  std::remove(config.c_str());
  ASSERT_EQ(::mkdir(config.c_str(), 0700), 0);
  {
    SingletonAccessor<zvr_config> cfg;
    cfg->set_string("/filesaving/", "probe", "as it is now");
  }
  zvr_test::log_capture log;
  const std::string show = scratch_file("settings.zvr", "");
  const bool saved = save_as(show);
  ::rmdir(config.c_str());
  ASSERT_TRUE(saved);
  EXPECT_TRUE(told_as_error(log, "S045: The settings could not be written to "));
  std::vector<t_archive_entry> entries;
  wxString why;
  ASSERT_TRUE(unpack_show_archive(zvr_test::read_file(show), entries, why)) << why;
  ASSERT_FALSE(entries.empty());
  EXPECT_EQ(entries.back().name, "config.xml");
  EXPECT_NE(entries.back().bytes.find("as it is now"), std::string::npos);
}

// A member that refuses its file brings the show back, the title too.
TEST_F(ShowSaveFailure, ARolledBackLoadKeepsTheTitleOfTheShowsOwnFile) {
  start_program(160, 90);
  const std::string kept = scratch_file("kept.zvr", "");
  ASSERT_TRUE(save_as(kept));
  const std::string title_before = title();
  ASSERT_NE(title_before.find("kept.zvr"), std::string::npos) << title_before;
  std::vector<t_archive_entry> entries;
  wxString why;
  ASSERT_TRUE(unpack_show_archive(zvr_test::read_file(kept), entries, why)) << why;
  for (t_archive_entry& e : entries)
    if (e.name == "zvr_saved.zvrpreload") e.bytes = "<no_preload_bank/>";
  std::string zip;
  ASSERT_TRUE(pack_show_archive(entries, zip, why)) << why;
  const std::string refused = scratch_file("refused.zvr", zip);
  zvr_test::log_capture log;
  session_->app().main_frame()->load_showfile(wxString::FromUTF8(refused.c_str()));
  ASSERT_TRUE(log.contains("S036: Show not loaded"));
  EXPECT_EQ(title(), title_before);
}

}  // namespace
