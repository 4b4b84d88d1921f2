// A file the program refuses, dropped through the canvas's drop target as
// the desktop delivers it onto a preload place, a playlist cell, a layer or
// the show canvas: the operator is told once, in one box naming the file
// and why, and nothing else opens; what the drop led to is in the log.
#include <gtest/gtest.h>

#include <wx/dnd.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>

#include <functional>
#include <string>
#include <vector>

#include "app/gl_canvas.h"
#include "app/main_frame.h"
#include "app/zvr_app.h"
#include "core/error_box_log.h"
#include "core/process_state.h"
#include "crafted_picture.h"
#include "output_pictures.h"
#include "playlist/playlist.h"
#include "playlist/playlist_container.h"
#include "playlist/playlist_item.h"
#include "playlist_stand.h"
#include "preload/preload_bank.h"
#include "preload/preload_clip.h"
#include "program_test.h"
#include "show/layer_manager.h"
#include "test_environment.h"
#include "ui/editor.h"
#include "widgets/widget_registry.h"

namespace {

// Every modal dialog the program opens: its text kept, never shown, answered Ok.
class box_watch : public wxModalDialogHook {
 public:
  box_watch() { Register(); }
  std::vector<std::string> seen;

 protected:
  int Enter(wxDialog* dialog) override {
    std::string what(dialog->GetTitle().utf8_str());
    if (auto* box = dynamic_cast<wxMessageDialogBase*>(dialog)) what += ": " + std::string(box->GetMessage().utf8_str());
    seen.push_back(what);
    return wxID_OK;
  }
  void Exit(wxDialog*) override {}
};

class RefusedDropProgram : public zvr_test::program_test {
 protected:
  void SetUp() override {
    program_test::SetUp();
    ZVR_REQUIRE_DISPLAY();
    // The program's own end of the log chain, as in a show.
    previous_log_ = wxLog::SetActiveTarget(new zvr_error_box_log);
    // No splash: under it every error report is a note.
    start_program(64, 48, {{"/windows/misc/", "showsplash", "0"}});
  }
  void TearDown() override {
    program_test::TearDown();
    delete wxLog::SetActiveTarget(previous_log_);
  }

  // Drops the file at the middle of the widget's box through the canvas's
  // drop target; the widget must be the first hit there.
  void drop_on(const zvr_widget& w, const std::string& file) {
    zvrGLCanvas* canvas = session_->app().main_frame()->canvas;
    auto* target = static_cast<wxFileDropTarget*>(canvas->GetDropTarget());
    ASSERT_NE(target, nullptr);
    const t_rect4f& r = w.screen_rect;
    ASSERT_GT(r.x2 - r.x1, 2.0f) << "drawn";
    const int x = static_cast<int>((r.x1 + r.x2) / 2.0f), y_up = static_cast<int>((r.y1 + r.y2) / 2.0f);
    const auto hits = zvr_widget::pick_at(x, y_up);
    ASSERT_FALSE(hits.empty());
    ASSERT_EQ(g_widgetregistry->get_widget(hits.front()).get(), &w) << "the drop lands on the widget";
    wxArrayString files;
    files.Add(wxString::FromUTF8(file.c_str()));
    target->OnDropFiles(x, canvas_height - y_up, files);
  }

  wxLog* previous_log_ = nullptr;
};

TEST_F(RefusedDropProgram, AFileOfNoKnownKindOrAPictureRefusedByItsBoundsIsToldInOneBox) {
  const std::string folder = zvr_test::scratch_directory() + "refused-drops/";
  ASSERT_EQ(std::system(("mkdir -p '" + folder + "'").c_str()), 0);
  const std::string unknown = folder + "notes.qqz";
  ASSERT_TRUE(zvr_test::write_bytes(unknown, {'n', 'o', 't', 'e', 's', '\n'}));
  const std::string huge = folder + "claims_60000.png";
  ASSERT_TRUE(zvr_test::write_bytes(huge, zvr_test::crafted_png(60000, 60000)));
  struct t_file {
    const std::string& path;
    std::string told;  // the one box's text
  };
  const t_file files[] = {
      {unknown, "Error: Cannot open this media type: " + unknown},
      {huge, "ME016: Picture refused: " + huge},
  };

  ASSERT_NE(editor_instance, nullptr);
  zvr_preloadbank* bank = zvr_preloadbank::instance;
  ASSERT_NE(bank, nullptr);
  zvr_playlist* playlist = zvr_test::playlist_stand::current();
  ASSERT_NE(playlist, nullptr);
  ASSERT_NE(g_layermanager, nullptr);
  struct t_target {
    const char* name;
    int32_t page;
    std::function<zvr_widget*()> widget;
  };
  const t_target targets[] = {
      {"a preload place", zvr_editor::preload_page, [&] { return &bank->places[0]->button; }},
      {"a playlist cell", zvr_editor::playlist_page,
       [&] { return playlist->containers.front()->get_item(0, 1).get(); }},
      {"a layer", zvr_editor::preload_page, [&] { return static_cast<zvr_widget*>(g_layermanager); }},
  };
  for (const t_target& target : targets)
    for (const t_file& file : files) {
      SCOPED_TRACE(std::string(target.name) + ", " + file.path);
      editor_instance->switch_tab(target.page);
      for (int i = 0; i < 3; ++i) ASSERT_TRUE(frame());
      zvr_widget* w = target.widget();
      ASSERT_NE(w, nullptr);
      box_watch boxes;
      drop_on(*w, file.path);
      // The bank opens its places from its load queue, frame by frame; a
      // second box would follow the first within the same open.
      EXPECT_TRUE(frames_until([&] {
        wxTheApp->ProcessIdle();
        return bank->load_queue.empty() && !boxes.seen.empty();
      })) << "told";
      for (int i = 0; i < 5; ++i) ASSERT_TRUE(frame());
      wxTheApp->ProcessIdle();
      std::string shown;
      for (const std::string& s : boxes.seen) shown += "\n  " + s;
      EXPECT_EQ(boxes.seen.size(), 1u) << "boxes:" << shown;
      if (!boxes.seen.empty()) {
        EXPECT_NE(boxes.seen.front().find(file.told), std::string::npos) << boxes.seen.front();
      }
    }
}

}  // namespace
