// A large show loaded over OSC while the show plays: the file is read,
// checked and parsed off the frame, so the output's frames keep coming
// (never a gap of a second) until the members load, and the show is then the
// new one.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <tinyxml.h>
#include <wx/intl.h>
#include <wx/log.h>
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
#include "output_pictures.h"
#include "process_memory.h"
#include "preload/preload_bank.h"
#include "preload/preload_clip.h"
#include "media/rich_text_media.h"
#include "clips/clip.h"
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

// The first element of that name in the tree under `e`, depth first.
TiXmlElement* find_element(TiXmlElement* e, const char* name) {
  if (!e) return nullptr;
  if (e->ValueStr() == name) return e;
  for (TiXmlElement* c = e->FirstChildElement(); c; c = c->NextSiblingElement())
    if (TiXmlElement* found = find_element(c, name)) return found;
  return nullptr;
}

// A rich-text document of `count` paragraphs, each one run of `text`.
std::string paragraphs_document(std::size_t count, const std::string& text) {
  const std::string paragraph = "<paragraph><text>" + text + "</text></paragraph>";
  std::string body;
  body.reserve(paragraph.size() * count);
  for (std::size_t i = 0; i < count; ++i) body += paragraph;
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><richtext version=\"1.0.0.0\" "
         "xmlns=\"http://www.wxwidgets.org\"><paragraphlayout>" +
         body + "</paragraphlayout></richtext>";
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
    write_with_fillers({{member, length}}, to);
  }
  void write_with_fillers(const std::vector<std::pair<std::string, std::size_t>>& fillers, const std::string& to) {
    write_changed(to, [&](t_archive_entry& e) {
      for (const auto& [member, length] : fillers) {
        if (e.name != member) continue;
        const std::size_t at = past_root_name(e.bytes);
        EXPECT_NE(at, std::string::npos) << e.bytes;
        if (at == std::string::npos) return false;
        e.bytes.insert(at, " filler=\"" + std::string(length, 'x') + "\"");
        return true;
      }
      return false;
    }, fillers.size());
  }
  // small.zvr with `change` made to its entries (true for each it changed:
  // `changes` of them), packed into the file `to`.
  void write_changed(const std::string& to, const std::function<bool(t_archive_entry&)>& change, std::size_t changes) {
    std::vector<t_archive_entry> entries;
    wxString why;
    ASSERT_TRUE(unpack_show_archive(zvr_test::read_file(small_), entries, why)) << why;
    std::size_t changed = 0;
    for (t_archive_entry& e : entries) changed += change(e) ? 1 : 0;
    ASSERT_EQ(changed, changes) << "a member is not in the show";
    std::string zip;
    ASSERT_TRUE(pack_show_archive(entries, zip, why)) << why;
    ASSERT_LT(zip.size(), std::size_t(1) << 20) << "the show is small on disk";
    std::ofstream(to, std::ios::binary) << zip;
  }
  // The frames drawn until `done`, each timed by the wall clock: false when
  // a frame did not come or `done` did not within a minute.
  struct t_frame_times {
    double longest_ms = 0;
    double median_ms = 0;
    int frames = 0;
  };
  bool timed_frames_until(const std::function<bool()>& done, t_frame_times& times) {
    using clock = std::chrono::steady_clock;
    const clock::time_point deadline = clock::now() + std::chrono::seconds(60);
    std::vector<double> each;
    while (!done() && clock::now() < deadline) {
      const clock::time_point before = clock::now();
      if (!frame()) return false;
      each.push_back(std::chrono::duration<double, std::milli>(clock::now() - before).count());
      wxLog::FlushActive();  // the reading thread's records
    }
    // A few more, for the frames after.
    for (int i = 0; i < 5; ++i) {
      const clock::time_point before = clock::now();
      if (!frame()) return false;
      each.push_back(std::chrono::duration<double, std::milli>(clock::now() - before).count());
    }
    times.frames = static_cast<int>(each.size());
    times.longest_ms = *std::max_element(each.begin(), each.end());
    std::vector<double> sorted = each;
    std::sort(sorted.begin(), sorted.end());
    times.median_ms = sorted[sorted.size() / 2];
    return done();
  }
  // A few frame periods, as the frames of a loaded machine come: the load
  // of a show never holds the output longer.
  static double few_periods_ms(const t_frame_times& t) { return std::max(250.0, 6.0 * t.median_ms); }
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

  // The small show first: what any load makes once (the pages it shows) is not the large one's.
  const wxString small_path = wxFileName(wxString::FromUTF8(small_.c_str())).GetFullPath();
  ASSERT_TRUE(send_osc("/zvr/master/load_showfile s '" + small_ + "'"));
  ASSERT_TRUE(frames_until([&] { return editor_instance->current_file.GetFullPath() == small_path; }));
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(frame());
  zvr_test::log_capture log;
  ASSERT_TRUE(zvr_test::reset_peak()) << "the kernel keeps no resettable peak";
  const long resident_before = zvr_test::status_kb("VmRSS");
  const wxString large_path = wxFileName(wxString::FromUTF8(large.c_str())).GetFullPath();
  const auto loaded = [&] { return editor_instance->current_file.GetFullPath() == large_path; };
  // Twice: the second load finds the first's memory given back.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    if (round == 1) {
      ASSERT_TRUE(send_osc("/zvr/master/load_showfile s '" + small_ + "'"));
      ASSERT_TRUE(frames_until([&] { return !loaded(); }));
    }
    ASSERT_TRUE(send_osc("/zvr/master/load_showfile s '" + large + "'"));
    t_frame_times times;
    const bool done = timed_frames_until(loaded, times);
    if (!done)
      for (const auto& r : log.records()) ADD_FAILURE() << r.text;
    ASSERT_TRUE(done) << "the large show was not loaded: " << editor_instance->current_file.GetFullPath();
    EXPECT_LT(times.longest_ms, few_periods_ms(times))
        << "the output stood still while the show loaded; a frame takes " << times.median_ms << " ms";
    EXPECT_GT(times.frames, 6) << "the show loaded within the frame that received it";
  }
  EXPECT_FALSE(log.contains("S03")) << "no show file message";
  EXPECT_EQ(g_set->patch_count(), 0);
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(frame());
  const long resident_after = zvr_test::status_kb("VmRSS");
  const long peak = zvr_test::status_kb("VmHWM");
  // The 48 MB attribute is read, checked and parsed (each a copy at most);
  // none of it stays.
  EXPECT_LT(peak - resident_before, 400L * 1024 + zvr_test::sanitizer_kept_kb) << "kB of peak above the resident size before";
  EXPECT_LT(resident_after - resident_before, 64L * 1024 + zvr_test::sanitizer_kept_kb) << "kB kept after the loads";
  EXPECT_TRUE(frame());
}

// The small show itself, loaded over OSC: its members load while the output
// goes on (the frame that applies them is no longer than a few periods).
TEST_F(ShowLoadProgram, ASmallShowLoadedOverOscLeavesTheFramesRunning) {
  if (!have_tool("oscsend")) GTEST_SKIP() << "liblo-tools missing";
  start_with_saved_show("small_show");
  if (HasFatalFailure()) return;
  // A few preload places hold a still: the bank opens them a frame each,
  // telling its progress window.
  make_current();
  const wxString still = zvr_test::write_still("small_show_still", {200, 40, 40}, 16, 12);
  for (int place = 0; place < 6; ++place) {
    zvr_preloadclip* clip = zvr_preloadbank::instance->get_clip(place).get();
    ASSERT_NE(clip, nullptr);
    clip->set_media(g_globalmediacache->get_media(still), true);
    ASSERT_NE(clip->media, nullptr);
  }
  ASSERT_TRUE(editor_instance->save_file(wxFileName(wxString::FromUTF8(small_.c_str()))));
  const std::string other = folder_ + "/other.zvr";
  ASSERT_TRUE(editor_instance->save_file(wxFileName(wxString::FromUTF8(other.c_str()))));
  zvr_test::log_capture log;
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(frame());  // what the saves left for the event loop
  for (const std::string& show : {small_, other, small_}) {
    SCOPED_TRACE(show);
    const wxString path = wxFileName(wxString::FromUTF8(show.c_str())).GetFullPath();
    ASSERT_TRUE(send_osc("/zvr/master/load_showfile s '" + show + "'"));
    t_frame_times times;
    // Loaded, and its places opened.
    ASSERT_TRUE(timed_frames_until(
        [&] {
          return editor_instance->current_file.GetFullPath() == path && zvr_preloadbank::instance->load_queue.empty();
        },
        times));
    EXPECT_LT(times.longest_ms, few_periods_ms(times))
        << "the output stood still while the show loaded; a frame takes " << times.median_ms << " ms";
    EXPECT_GT(times.frames, 6 + 5) << "the places opened within one frame";
    EXPECT_NE(zvr_preloadbank::instance->get_clip(5)->media, nullptr);
  }
  EXPECT_FALSE(log.contains("S03"));
}

// Members each within their own bound but large together (100 MB of a
// show that is small on disk): refused from the directory, unread, while
// the frames go on and the show loaded before stays.
TEST_F(ShowLoadProgram, AShowLargeOnlyInAllIsRefusedUnread) {
  if (!have_tool("oscsend")) GTEST_SKIP() << "liblo-tools missing";
  start_with_saved_show("large_in_all");
  if (HasFatalFailure()) return;
  ASSERT_TRUE(send_osc("/zvr/master/load_showfile s '" + small_ + "'"));
  const wxString small_path = wxFileName(wxString::FromUTF8(small_.c_str())).GetFullPath();
  ASSERT_TRUE(frames_until([&] { return editor_instance->current_file.GetFullPath() == small_path; }));
  const std::string many = folder_ + "/many.zvr";
  write_with_fillers({{"zvr_saved.zvs", std::size_t(40) << 20},
                      {"zvr_saved.zvrplaylist", std::size_t(40) << 20},
                      {"zvr_saved.zvrpreload", std::size_t(20) << 20}},
                     many);
  if (HasFatalFailure()) return;
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(frame());  // what the writing left for the event loop

  zvr_test::log_capture log;
  ASSERT_TRUE(zvr_test::reset_peak()) << "the kernel keeps no resettable peak";
  const long resident_before = zvr_test::status_kb("VmRSS");
  ASSERT_TRUE(send_osc("/zvr/master/load_showfile s '" + many + "'"));
  const std::string message = "many.zvr is not a show archive: the entries are too large for a show (101 MB unpacked "
                              "in all, at most 96 MB)";
  t_frame_times times;
  EXPECT_TRUE(timed_frames_until([&] { return log.contains("S033: Show not loaded, ") && log.contains(message); },
                                 times))
      << message;
  if (!log.contains(message))
    for (const auto& r : log.records()) ADD_FAILURE() << r.text;
  EXPECT_LT(times.longest_ms, few_periods_ms(times));
  EXPECT_LT(zvr_test::status_kb("VmHWM") - resident_before, zvr_test::refused_request_peak_kb)
      << "kB above the resident size before";
  EXPECT_EQ(editor_instance->current_file.GetFullPath(), small_path) << "the running show was left";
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

namespace {

// A show whose preload place holds a rich text past what a picture can
// show (100,000 paragraphs in 26 KB on disk; one line of 10 MB): judged by
// its size before it is laid out, refused with ME017 while the frames go
// on; the show loads with the place's text as it was.
TEST_F(ShowLoadProgram, ARichTextPastItsBoundsInAShowIsRefusedWithTheFramesGoingOn) {
  if (!have_tool("oscsend")) GTEST_SKIP() << "liblo-tools missing";
  start_program_with_osc(160, 90);
  ASSERT_NE(editor_instance, nullptr);
  make_current();
  auto* medium =
      dynamic_cast<zvr_cachedrichtext*>(g_globalmediacache->get_media(_("New Richtext Do Not Show Dialog")));
  ASSERT_NE(medium, nullptr);
  medium->set_rich_text(wxString::FromUTF8(paragraphs_document(1, "shown").c_str()));
  zvr_preloadclip* place = zvr_preloadbank::instance->get_clip(0).get();
  ASSERT_NE(place, nullptr);
  place->set_media(medium, true);
  folder_ = zvr_test::scratch_directory() + "/rich_show";
  ASSERT_TRUE(wxFileName::Mkdir(wxString::FromUTF8(folder_.c_str()), 0700, wxPATH_MKDIR_FULL));
  small_ = folder_ + "/text.zvr";
  ASSERT_TRUE(editor_instance->save_file(wxFileName(wxString::FromUTF8(small_.c_str()))));

  const struct {
    const char* what;
    std::string document;
    const char* message;
  } cases[] = {
      {"100,000 paragraphs", paragraphs_document(100000, "x"), "ME017: Rich text refused: the text has more than"},
      {"one line of 10 MB", paragraphs_document(1, std::string(std::size_t(10) << 20, 'x')),
       "ME017: Rich text refused: the text holds more than 65536 characters"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string show = folder_ + "/" + std::to_string(&c - cases) + ".zvr";
    write_changed(show, [&](t_archive_entry& e) {
      if (e.name != "zvr_saved.zvrpreload") return false;
      TiXmlDocument doc;
      doc.Parse(e.bytes.c_str());
      TiXmlElement* text = find_element(doc.RootElement(), "MediaRichText");
      EXPECT_NE(text, nullptr) << e.bytes;
      if (!text) return false;
      text->SetAttribute("Text", c.document.c_str());
      TiXmlPrinter printer;
      doc.Accept(&printer);
      e.bytes = printer.CStr();
      return true;
    }, 1);
    if (HasFatalFailure()) return;
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(frame());  // what the writing left for the event loop
    zvr_test::log_capture log;
    ASSERT_TRUE(send_osc("/zvr/master/load_showfile s '" + show + "'"));
    const wxString path = wxFileName(wxString::FromUTF8(show.c_str())).GetFullPath();
    t_frame_times times;
    ASSERT_TRUE(timed_frames_until([&] { return editor_instance->current_file.GetFullPath() == path; }, times));
    EXPECT_TRUE(log.contains(c.message)) << c.message;
    EXPECT_LT(times.longest_ms, few_periods_ms(times))
        << "the output stood still while the show loaded; a frame takes " << times.median_ms << " ms";
    auto* loaded = dynamic_cast<zvr_cachedrichtext*>(zvr_preloadbank::instance->get_clip(0)->media);
    ASSERT_NE(loaded, nullptr);
    EXPECT_LT(loaded->get_rich_text().length(), 1000u) << "the refused text is kept";
  }
}

// The member that refuses its file is told by the show's name, and while
// the show is brought back the main window's title names the show there
// was: never the private copies the members load from.
TEST_F(ShowLoadProgram, ARefusedMemberIsToldAndTitledByTheShow) {
  if (!have_tool("oscsend")) GTEST_SKIP() << "liblo-tools missing";
  start_with_saved_show("refused_member");
  if (HasFatalFailure()) return;
  ASSERT_TRUE(send_osc("/zvr/master/load_showfile s '" + small_ + "'"));
  const wxString small_path = wxFileName(wxString::FromUTF8(small_.c_str())).GetFullPath();
  ASSERT_TRUE(frames_until([&] { return editor_instance->current_file.GetFullPath() == small_path; }));
  zvrFrame* main = session_->app().main_frame();
  ASSERT_NE(main, nullptr);
  const wxString title = main->GetTitle();
  ASSERT_NE(title.find("small.zvr"), wxString::npos) << title;
  const std::string bad = folder_ + "/bad.zvr";
  // Readable XML, but no keystone file: the keystone member refuses it after the set loaded.
  write_changed(bad, [](t_archive_entry& e) {
    if (e.name != "zvr_saved.zvrkeystone2") return false;
    e.bytes = "<not_a_keystone_file/>";
    return true;
  }, 1);
  if (HasFatalFailure()) return;

  // Every record's text with the title the window had when it was made.
  struct t_titled_log : wxLog {
    explicit t_titled_log(zvrFrame& frame) : frame_(frame), previous_(wxLog::SetActiveTarget(this)) {}
    ~t_titled_log() override { wxLog::SetActiveTarget(previous_); }
    void DoLogRecord(wxLogLevel, const wxString& text, const wxLogRecordInfo&) override {
      records.emplace_back(std::string(text.utf8_str()), std::string(frame_.GetTitle().utf8_str()));
    }
    zvrFrame& frame_;
    wxLog* previous_;
    std::vector<std::pair<std::string, std::string>> records;
  } titled(*main);
  ASSERT_TRUE(send_osc("/zvr/master/load_showfile s '" + bad + "'"));
  const auto told = [&] {
    wxLog::FlushActive();
    for (const auto& r : titled.records)
      if (r.first.find("S036") != std::string::npos) return true;
    return false;
  };
  ASSERT_TRUE(frames_until(told));
  bool keystone_told = false;
  for (const auto& [text, title_then] : titled.records) {
    SCOPED_TRACE(text);
    EXPECT_EQ(text.find("zvr-show-"), std::string::npos) << "a message names the private copies";
    EXPECT_EQ(title_then.find("zvr_saved"), std::string::npos) << title_then;
    EXPECT_EQ(title_then.find("kept."), std::string::npos) << title_then;
    if (text.rfind("K04", 0) == 0) {
      keystone_told = true;
      EXPECT_NE(text.find("bad.zvr: zvr_saved.zvrkeystone2"), std::string::npos);
    }
  }
  EXPECT_TRUE(keystone_told) << "the keystone member did not tell why";
  EXPECT_EQ(std::string(main->GetTitle().utf8_str()), std::string(title.utf8_str()));
  EXPECT_EQ(editor_instance->current_file.GetFullPath(), small_path);
}

}  // namespace
