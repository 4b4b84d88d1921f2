// A large show loaded over OSC while the show plays: the file is read,
// checked and parsed off the frame, so the output's frames keep coming
// (never a gap of a second) until the members load, and the show is then the
// new one.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include <wx/filehistory.h>
#include <wx/filename.h>

#include "app/main_frame.h"
#include "app/menu_ids.h"
#include "app/zvr_app.h"
#include "child_program.h"
#include "core/config.h"
#include "core/modal_answers.h"
#include "core/singleton.h"
#include "core/process_state.h"
#include "log_capture.h"
#include "media/globalmediacache.h"
#include "process_memory.h"
#include "program_test.h"
#include "show/set.h"
#include "test_environment.h"
#include "ui/editor.h"
#include "ui/show_archive.h"

namespace {

// The first element's start tag of an XML document, past its name.
std::size_t past_root_name(const std::string& xml) {
  for (std::size_t at = xml.find('<'); at != std::string::npos; at = xml.find('<', at + 1)) {
    if (at + 1 >= xml.size() || xml[at + 1] == '?' || xml[at + 1] == '!') continue;
    return xml.find_first_of(" \t\r\n/>", at + 1);
  }
  return std::string::npos;
}

class ShowLoadProgram : public zvr_test::program_test {
 protected:
  void SetUp() override {
    program_test::SetUp();
    ZVR_REQUIRE_DISPLAY();
  }
  // The program with OSC, its show saved as small.zvr in a scratch folder of that name.
  void start_with_saved_show(const std::string& name) {
    start_program_with_osc(160, 90);
    ASSERT_NE(editor_instance, nullptr);
    folder_ = zvr_test::scratch_directory() + "/" + name;
    ASSERT_TRUE(wxFileName::Mkdir(wxString::FromUTF8(folder_.c_str()), 0700, wxPATH_MKDIR_FULL));
    small_ = folder_ + "/small.zvr";
    ASSERT_TRUE(editor_instance->save_file(wxFileName(wxString::FromUTF8(small_.c_str()))));
  }
  // small.zvr with an attribute of `length` letters on the root of one
  // member's XML, packed (it packs small) into the file `to`.
  void write_with_filler(const std::string& member, std::size_t length, const std::string& to) {
    std::vector<t_archive_entry> entries;
    wxString why;
    ASSERT_TRUE(unpack_show_archive(zvr_test::read_file(small_), entries, why)) << why;
    bool found = false;
    for (t_archive_entry& e : entries) {
      if (e.name != member) continue;
      const std::size_t at = past_root_name(e.bytes);
      ASSERT_NE(at, std::string::npos) << e.bytes;
      e.bytes.insert(at, " filler=\"" + std::string(length, 'x') + "\"");
      found = true;
    }
    ASSERT_TRUE(found) << member;
    std::string zip;
    ASSERT_TRUE(pack_show_archive(entries, zip, why)) << why;
    ASSERT_LT(zip.size(), std::size_t(1) << 20) << "the show is small on disk";
    std::ofstream(to, std::ios::binary) << zip;
  }
  std::string folder_, small_;
};

TEST_F(ShowLoadProgram, ALargeShowLoadedOverOscLeavesTheFramesRunning) {
  if (!have_tool("oscsend")) GTEST_SKIP() << "liblo-tools missing";
  start_with_saved_show("large_show");
  if (HasFatalFailure()) return;
  // The same show with a legal but large attribute on its set (its member
  // within a member's bound): it packs small (the disk holds a few hundred
  // kilobytes), and reading, checking and parsing it took seconds on the frame.
  const std::string large = folder_ + "/large.zvr";
  write_with_filler("zvr_saved.zvs", std::size_t(48) << 20, large);
  if (HasFatalFailure()) return;

  zvr_test::log_capture log;
  ASSERT_TRUE(send_osc("/zvr/master/load_showfile s '" + large + "'"));
  const wxString large_path = wxFileName(wxString::FromUTF8(large.c_str())).GetFullPath();
  const auto loaded = [&] { return editor_instance->current_file.GetFullPath() == large_path; };
  using clock = std::chrono::steady_clock;
  const clock::time_point deadline = clock::now() + std::chrono::seconds(60);
  double longest_ms = 0;
  int frames = 0;
  while (!loaded() && clock::now() < deadline) {
    const clock::time_point before = clock::now();
    const bool drawn = frame();
    longest_ms = std::max(longest_ms, std::chrono::duration<double, std::milli>(clock::now() - before).count());
    ASSERT_TRUE(drawn) << "a frame did not come within two seconds";
    ++frames;
  }
  if (!loaded())
    for (const auto& r : log.records()) ADD_FAILURE() << r.text;
  ASSERT_TRUE(loaded()) << "the large show was not loaded: " << editor_instance->current_file.GetFullPath();
  EXPECT_LT(longest_ms, 1000.0) << "the output stood still while the show loaded";
  EXPECT_GT(frames, 1) << "the show loaded within the frame that received it";
  EXPECT_FALSE(log.contains("S03")) << "no show file message";
  EXPECT_EQ(g_set->patch_count(), 0);
  EXPECT_TRUE(frame());
}

}  // namespace

namespace {

// What a path names reaches the program as its bytes: a show whose name is
// no UTF-8 loads over OSC and saves back to the same file; media at a pipe
// or a folder are told as what they are, never as missing.
TEST_F(ShowLoadProgram, PathsAreTheirBytesAndWhatIsNoFileIsToldAsWhatItIs) {
  if (!have_tool("oscsend")) GTEST_SKIP() << "liblo-tools missing";
  start_program_with_osc(160, 90);
  ASSERT_NE(editor_instance, nullptr);
  std::string folder = zvr_test::scratch_directory();
  while (!folder.empty() && folder.back() == '/') folder.pop_back();
  folder += "/byte_names";
  ASSERT_TRUE(wxFileName::Mkdir(wxString::FromUTF8(folder.c_str()), 0700, wxPATH_MKDIR_FULL));
  const std::string latin1 = folder + "/caf\xE9.zvr";  // "café" in Latin-1
  ASSERT_TRUE(editor_instance->save_file(wxFileName(wxString::FromUTF8((folder + "/first.zvr").c_str()))));
  { std::ofstream(latin1, std::ios::binary) << zvr_test::read_file(folder + "/first.zvr"); }
  zvr_test::log_capture log;
  ASSERT_TRUE(send_osc("/zvr/master/load_showfile s '" + latin1 + "'"));
  const auto loaded = [&] { return std::string(editor_instance->current_file.GetFullPath().fn_str()) == latin1; };
  EXPECT_TRUE(frames_until(loaded));
  EXPECT_FALSE(log.contains("IO019")) << "the name was refused";
  ASSERT_TRUE(loaded());
  ASSERT_TRUE(editor_instance->save_file(editor_instance->current_file));
  std::size_t files = 0;
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (const dirent* entry = ::readdir(dir)) files += entry->d_name[0] == '.' ? 0 : 1;
    ::closedir(dir);
  }
  EXPECT_EQ(files, 2u) << "the save wrote another file than the one loaded";

  const std::string pipe = folder + "/still.png";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const std::string dotted_pipe = folder + "/../byte_names/still.png";
  for (const std::string& media : {pipe, dotted_pipe}) {
    SCOPED_TRACE(media);
    make_current();
    g_globalmediacache->get_media(wxString::FromUTF8(media.c_str()));
    EXPECT_TRUE(frames_until([&] { return log.contains("(a pipe)"); }));
  }
  EXPECT_FALSE(log.contains("does not exist"));
  EXPECT_FALSE(log.contains("no such file"));
}

}  // namespace

namespace {

// A show of a few hundred kilobytes on disk whose playlist unpacks to 200 MB
// (one attribute): refused from the archive's directory, before any of it
// is read, while the frames go on and the show loaded before stays.
TEST_F(ShowLoadProgram, AShowWhoseMemberUnpacksPastItsBoundIsRefusedUnread) {
  if (!have_tool("oscsend")) GTEST_SKIP() << "liblo-tools missing";
  start_with_saved_show("huge_member");
  if (HasFatalFailure()) return;
  ASSERT_TRUE(send_osc("/zvr/master/load_showfile s '" + small_ + "'"));
  const wxString small_path = wxFileName(wxString::FromUTF8(small_.c_str())).GetFullPath();
  ASSERT_TRUE(frames_until([&] { return editor_instance->current_file.GetFullPath() == small_path; }));
  const std::string huge = folder_ + "/huge.zvr";
  write_with_filler("zvr_saved.zvrplaylist", std::size_t(200) << 20, huge);
  if (HasFatalFailure()) return;

  zvr_test::log_capture log;
  ASSERT_TRUE(zvr_test::reset_peak()) << "the kernel keeps no resettable peak";
  const long resident_before = zvr_test::status_kb("VmRSS");
  ASSERT_GT(resident_before, 0);
  ASSERT_TRUE(send_osc("/zvr/master/load_showfile s '" + huge + "'"));
  const std::string message =
      "huge.zvr is not a show archive: the entry zvr_saved.zvrplaylist is too large for a show (201 MB unpacked, "
      "at most 64 MB)";
  EXPECT_TRUE(frames_until([&] {
    wxLog::FlushActive();  // the reading thread's records
    return log.contains("S033: Show not loaded, ") && log.contains(message);
  })) << message;
  if (!log.contains(message))
    for (const auto& r : log.records()) ADD_FAILURE() << r.text;
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(frame()) << "the frames stopped";
  const long peak_after = zvr_test::status_kb("VmHWM");
  EXPECT_LT(peak_after - resident_before, zvr_test::refused_request_peak_kb)
      << "kB above the resident size before: " << resident_before << " -> peak " << peak_after;
  EXPECT_EQ(editor_instance->current_file.GetFullPath(), small_path) << "the running show was left";
}

}  // namespace

namespace {

// Only Load and Save as put a show on the recent files: one loaded by a
// peer over OSC or opened from the recent files themselves leaves the list
// (and its settings) in its order.
TEST_F(ShowLoadProgram, OnlyLoadPutsALoadedShowOnTheRecentFiles) {
  if (!have_tool("oscsend")) GTEST_SKIP() << "liblo-tools missing";
  start_program_with_osc(160, 90);
  ASSERT_NE(editor_instance, nullptr);
  zvrFrame* main = session_->app().main_frame();
  ASSERT_NE(main, nullptr);
  const std::string folder = zvr_test::scratch_directory() + "/recent";
  ASSERT_TRUE(wxFileName::Mkdir(wxString::FromUTF8(folder.c_str()), 0700, wxPATH_MKDIR_FULL));
  const wxString a = wxFileName(wxString::FromUTF8((folder + "/a.zvr").c_str())).GetFullPath();
  const wxString b = wxFileName(wxString::FromUTF8((folder + "/b.zvr").c_str())).GetFullPath();
  ASSERT_TRUE(editor_instance->save_file(wxFileName(a)));
  ASSERT_TRUE(editor_instance->save_file(wxFileName(b)));
  main->add_to_recent_files(b);
  main->add_to_recent_files(a);
  const auto recent = [&] {
    std::vector<std::string> files;
    SingletonAccessor<zvr_config> cfg;
    for (std::size_t i = 0; i < main->file_history().GetCount(); ++i) {
      const wxString file = main->file_history().GetHistoryFile(i);
      EXPECT_EQ(cfg->get_string("/filesaving/lastfile/", wxString::Format("mru_showfile%zu", i), ""), file);
      files.push_back(std::string(file.utf8_str()));
    }
    return files;
  };
  const std::vector<std::string> a_first = {std::string(a.utf8_str()), std::string(b.utf8_str())};
  ASSERT_EQ(recent(), a_first);
  const auto loaded = [&](const wxString& path) {
    return [&, path] { return editor_instance->current_file.GetFullPath() == path; };
  };
  const auto menu = [&](int id) {
    wxCommandEvent command(wxEVT_MENU, id);
    main->ProcessWindowEvent(command);
  };

  ASSERT_TRUE(send_osc("/zvr/master/load_showfile s '" + std::string(b.utf8_str()) + "'"));
  ASSERT_TRUE(frames_until(loaded(b)));
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(frame());
  EXPECT_EQ(recent(), a_first) << "a show loaded over OSC";
  menu(zvrFrame::recent_files_first_id);
  ASSERT_TRUE(frames_until(loaded(a)));
  menu(zvrFrame::recent_files_first_id + 1);
  ASSERT_TRUE(frames_until(loaded(b)));
  EXPECT_EQ(recent(), a_first) << "shows opened from the recent files";

  zvr_modal_answers::queue_file(b);
  menu(zvr_menu_id::load_show);
  EXPECT_EQ(zvr_modal_answers::pending_files(), 0u);
  ASSERT_TRUE(frames_until(loaded(b)));
  const std::vector<std::string> b_first = {a_first[1], a_first[0]};
  EXPECT_EQ(recent(), b_first) << "Load";
}

}  // namespace
