// The frame never waits on a dialog, in the running program with resources
// that lack the keystone helper pictures: a keystone file whose elements
// name two of them, loaded by OSC, by a cue and from the menu, leaves the
// frames going (the frame count rises, /zvr/sync is answered) with one log
// line per missing picture over all three loads; "Create Element" of the
// kind "Keystone 3D", whose preview picture is missing, makes the element,
// and a file with it loads from the menu.
// No dialog opens on the way. The end of the log chain is the program's own
// error box target, and a box that did open would see the frame clock's
// tick dispatched inside it, as a box's event loop does.
#include <GL/glew.h>

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/filename.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>

#include "../net/udp_listener.h"
#include "app/canvas_events.h"
#include "app/gl_canvas.h"
#include "app/frame_clock.h"
#include "app/keystone_editor_setup.h"
#include "app/main_frame.h"
#include "app/menu_ids.h"
#include "app/zvr_app.h"
#include "child_program.h"
#include "core/config.h"
#include "core/error_box_log.h"
#include "core/modal_answers.h"
#include "core/process_state.h"
#include "core/resource_paths.h"
#include "core/singleton.h"
#include "keystone/keystone_editor.h"
#include "keystone/keystone_file.h"
#include "playlist/playlist.h"
#include "playlist/playlist_container.h"
#include "playlist/playlist_item.h"
#include "program_test.h"
#include "test_environment.h"
#include "widgets/widget_resolver_links.h"

namespace {

namespace fs = std::filesystem;

// The program's end of the log chain, keeping what reaches it.
class kept_box_log : public zvr_error_box_log {
 public:
  size_t count(const std::string& fragment) const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<size_t>(std::count_if(texts_.begin(), texts_.end(), [&](const std::string& t) {
      return t.find(fragment) != std::string::npos;
    }));
  }

 protected:
  void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo& info) override {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      texts_.push_back(std::string(msg.utf8_str()));
    }
    zvr_error_box_log::DoLogRecord(level, msg, info);
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> texts_;
};

// Every modal dialog the program opens: kept, never shown, answered Ok;
// while it is "up" the frame clock's tick that was already queued reaches
// the canvas (a few levels deep at most).
class dialog_watch : public wxModalDialogHook {
 public:
  explicit dialog_watch(zvrGLCanvas* canvas) : canvas_(canvas) { Register(); }
  std::vector<std::string> seen;

 protected:
  int Enter(wxDialog* dialog) override {
    std::string what(dialog->GetTitle().utf8_str());
    if (auto* box = dynamic_cast<wxMessageDialogBase*>(dialog)) what += ": " + std::string(box->GetMessage().utf8_str());
    seen.push_back(what);
    if (depth_ < 3) {
      ++depth_;
      ++zvr_pending_ticks;
      wxCommandEvent tick(zvr_evt_frame_tick);
      canvas_->ProcessWindowEvent(tick);
      --depth_;
    }
    return wxID_OK;
  }

 private:
  zvrGLCanvas* canvas_;
  int depth_ = 0;
};

class FrameDialogsProgram : public zvr_test::program_test {
 protected:
  void SetUp() override {
    program_test::SetUp();
    if (!zvr_test::have_display()) GTEST_SKIP() << "no X display";
    if (!have_tool("oscsend")) GTEST_SKIP() << "liblo-tools missing";
    lack_keystone_pictures();
    ASSERT_TRUE(replies_.ok());
    log_ = new kept_box_log;
    previous_log_ = wxLog::SetActiveTarget(log_);
    // No splash: under it every error report is a note, and a show runs long after it.
    start_program_with_osc(160, 90, {{"/windows/misc/", "showsplash", "0"}, {"/osc/", "sendingreply", "1"}, {"/osc/sendingreply/", "port", std::to_string(replies_.port())}});
    if (HasFatalFailure()) return;
    editor_ = zvr_keystone_editor();
    ASSERT_NE(editor_, nullptr);
    watch_ = std::make_unique<dialog_watch>(session_->app().main_frame()->canvas);
  }
  void TearDown() override {
    watch_.reset();
    program_test::TearDown();
    if (log_) delete wxLog::SetActiveTarget(previous_log_);
    std::error_code ec;
    if (fs::is_directory(fs::symlink_status(skin_, ec))) {
      fs::remove_all(skin_, ec);
      fs::create_directory_symlink(fs::canonical(zvr_test::build_resources_directory() + "skin", ec), skin_, ec);
    }
  }

  // The scratch resources' skin as the build's without its keystone pictures.
  void lack_keystone_pictures() {
    skin_ = zvr_test::resources_directory() + "skin";
    const fs::path built = fs::canonical(zvr_test::build_resources_directory() + "skin");
    fs::remove(skin_);
    fs::create_directories(skin_ / "keystone" / "1920x1080");
    for (const auto& entry : fs::directory_iterator(built))
      if (entry.path().filename() != "keystone") fs::create_directory_symlink(entry.path(), skin_ / entry.path().filename());
  }

  static bool write_text(const std::string& path, const std::string& text) {
    FILE* f = std::fopen(path.c_str(), "w");
    if (!f) return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    return std::fclose(f) == 0 && written;
  }

  void command(int id, const std::string& file = {}) {
    make_current();
    if (!file.empty()) zvr_modal_answers::queue_file(wxString::FromUTF8(file.c_str()));
    wxCommandEvent c(wxEVT_MENU, id);
    session_->app().main_frame()->ProcessWindowEvent(c);
  }

  // A frame, then the toolkit's idle time as the program's event loop has
  // it between events (the log's boxes show there).
  bool frame_and_idle() {
    if (!frame()) return false;
    wxTheApp->ProcessIdle();
    return true;
  }

  // Ten frames run on, and a /zvr/sync sent now is answered.
  void expect_the_show_goes_on(const char* how) {
    SCOPED_TRACE(how);
    const int32_t before = frame_counter;
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(frame_and_idle());
    EXPECT_GE(frame_counter - before, 10);
    while (!replies_.receive(0).empty()) {
    }
    ASSERT_TRUE(send_osc("/zvr/sync si SYNC 1000"));
    const std::string address = "/zvr/sync";
    bool answered = false;
    for (int i = 0; i < 100 && !answered; ++i) {
      ASSERT_TRUE(frame_and_idle());
      for (std::vector<char> d = replies_.receive(5); !d.empty() && !answered; d = replies_.receive(0))
        answered = std::search(d.begin(), d.end(), address.begin(), address.end()) != d.end();
    }
    EXPECT_TRUE(answered) << "no answer to /zvr/sync";
  }

  zvr_keystone2* editor_ = nullptr;
  kept_box_log* log_ = nullptr;
  std::unique_ptr<dialog_watch> watch_;
  zvr_test::udp_listener replies_;

 private:
  wxLog* previous_log_ = nullptr;
  fs::path skin_;
};

TEST_F(FrameDialogsProgram, AKeystoneFileNamingMissingPicturesLoadsByOscCueAndMenuWithoutADialog) {
  make_current();
  editor_->beamer_count.value = 2;
  editor_->child_changed(1.0f, 0.0f, 0.0f, 1.0f);  // "Build"
  const std::size_t built = editor_->elements().size();
  ASSERT_GE(built, 2u);
  const std::string file = zvr_test::scratch_directory() + "helpers.zvrkeystone2";
  ASSERT_TRUE(zvr_keystone_file_role()->save_file(wxFileName(wxString::FromUTF8(file.c_str()))));
  // Its two elements show helper pictures the resources lack.
  std::string text = zvr_test::read_file(file);
  const char* pictures[2] = {"Raster_White", "Grid_Missing"};
  for (const char* picture : pictures) {
    const std::string video = "helper_texture=\"Video\" helper_texture_size=\"\"";
    const std::size_t at = text.find(video);
    ASSERT_NE(at, std::string::npos) << text;
    text.replace(at, video.size(), std::string("helper_texture=\"") + picture + "\" helper_texture_size=\"1920x1080\"");
  }
  ASSERT_TRUE(write_text(file, text));
  command(zvr_menu_id::reset_keystone);

  auto* playlist = dynamic_cast<zvr_playlist*>(widget_resolver_links().playlist().get());
  ASSERT_NE(playlist, nullptr);
  playlist->active()->get_item(0, 0)->set_type(playlistitem_load_keystone);
  playlist->active()->get_item(0, 0)->KeystoneFilename = wxString::FromUTF8(file.c_str());

  const auto loaded = [&] { return editor_->elements().size() == built; };
  ASSERT_TRUE(send_osc("/zvr/master/load_keystonefile s '" + file + "'"));
  ASSERT_TRUE(frames_until(loaded)) << "by OSC";
  expect_the_show_goes_on("OSC");
  command(zvr_menu_id::reset_keystone);
  ASSERT_TRUE(send_osc("/zvr/playlist/play f 0"));
  ASSERT_TRUE(frames_until(loaded)) << "by the cue";
  expect_the_show_goes_on("cue");
  command(zvr_menu_id::reset_keystone);
  command(zvr_menu_id::load_keystone, file);
  ASSERT_TRUE(loaded()) << "from the menu";
  expect_the_show_goes_on("menu");

  EXPECT_EQ(watch_->seen, std::vector<std::string>{});
  for (const char* picture : pictures) EXPECT_EQ(log_->count(std::string("1920x1080/") + picture + ".png"), 1u) << picture;
}

TEST_F(FrameDialogsProgram, CreateElementOfA3DElementWithoutItsPreviewPictureMakesIt) {
  {
    SingletonAccessor<zvr_config> cfg;
    cfg->set_string("/keystone/", "widget3D_obj_default", resource_path("skin/objects/examples/sphere.obj"));
    cfg->set_int("/keystone/", "widget3D_monitordefault", 0);
  }
  make_current();
  const std::size_t before = editor_->elements().size();
  editor_->element_kind_choice.select_string(wxGetTranslation("Keystone 3D"));
  zvr_modal_answers::queue_result(wxID_OK);  // the creation dialog's OK
  editor_->child_changed(2.0f, 0.0f, 0.0f, 1.0f);  // "Create Element"
  ASSERT_EQ(zvr_modal_answers::pending_results(), 0u) << "the creation dialog was asked";
  ASSERT_EQ(editor_->elements().size(), before + 1);
  const std::string file = zvr_test::scratch_directory() + "with3d.zvrkeystone2";
  ASSERT_TRUE(zvr_keystone_file_role()->save_file(wxFileName(wxString::FromUTF8(file.c_str()))));
  EXPECT_NE(zvr_test::read_file(file).find("<Keystone2Element3D"), std::string::npos);
  expect_the_show_goes_on("3D");
  // The file with the 3D element, loaded from the menu.
  command(zvr_menu_id::reset_keystone);
  command(zvr_menu_id::load_keystone, file);
  EXPECT_EQ(editor_->elements().size(), before + 1);
  expect_the_show_goes_on("3D loaded");
  EXPECT_EQ(watch_->seen, std::vector<std::string>{});
  EXPECT_EQ(log_->count("1920x1080/Raster_White.png"), 1u);
}

}  // namespace
