// A short compression job in the running program: once its last frame is
// written, its row on the Capture page reads "Done" and " N/N" on the
// screen, and the row and the tab stay until the next job list comes.
#include <gtest/gtest.h>

#include <wx/image.h>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <string>

#include "app/gl_canvas.h"
#include "app/zvr_app.h"
#include "core/modal_answers.h"
#include "media/cached_media.h"
#include "media/globalmediacache.h"
#include "media/media_kinds.h"
#include "output_pictures.h"
#include "real_main_window.h"
#include "test_environment.h"
#include "ui/editor.h"
#include "widgets/text_renderer.h"

namespace {

namespace fs = std::filesystem;

class RealCompressionProgress : public zvr_test::real_main_window_test {
 protected:
  // The lit (white) columns of a button's box on the screen: their span in pixels.
  static int lit_span(const zvr_textbutton& button, const wxImage& picture) {
    int first = -1, last = -1;
    for (int y = static_cast<int>(button.screen_rect.y1); y < static_cast<int>(button.screen_rect.y2); ++y)
      for (int x = static_cast<int>(button.screen_rect.x1); x < static_cast<int>(button.screen_rect.x2); ++x)
        if (zvr_test::near(zvr_test::pixel(picture, x, picture.GetHeight() - 1 - y), {255, 255, 255}, 60)) {
          if (first < 0 || x < first) first = x;
          last = std::max(last, x);
        }
    return first < 0 ? 0 : last - first + 1;
  }
  // The row's label as the screen shows it: drawn, and as wide as its glyphs.
  static void expect_shown(const zvr_textbutton& button, const wxImage& picture, const wxString& label) {
    EXPECT_EQ(button.text, label);
    EXPECT_EQ(button.shown_label(), label) << "drawn whole";
    ASSERT_GT(button.screen_rect.x2 - button.screen_rect.x1, 2.0f) << label << ": drawn";
    const float h = button.screen_rect.y2 - button.screen_rect.y1;
    const int size = h > 14.0f ? button.font_size : 14;
    ASSERT_NE(g_glfont, nullptr);
    const double wanted = g_glfont->drawn_width(size, label.Strip(wxString::both));
    EXPECT_NEAR(lit_span(button, picture), wanted, 4.0) << label << ": the text on the screen";
  }
};

TEST_F(RealCompressionProgress, AFinishedJobReadsDoneAndItsFramesUntilTheNextJobList) {
  open_main_window({60, 100, 1800, 900}, {{"/windows/misc/editor", "last_active_tab", "0"}});
  if (IsSkipped() || HasFatalFailure()) return;
  ASSERT_NE(editor_instance, nullptr);
  zvr_editor& editor = *editor_instance;
  ASSERT_EQ(editor.tab_buttons.size(), 6u);

  // A picture folder of three frames without a frame cache: opened, it asks
  // to compress (answered Ok) and the writer builds its one chunk.
  const fs::path folder = fs::path(zvr_test::scratch_directory()) / "compress-sequence";
  fs::remove_all(folder);
  fs::create_directories(folder);
  for (int i = 1; i <= 3; ++i)
    ASSERT_FALSE(zvr_test::write_still("compress-sequence/shot_000" + std::to_string(i), {200, 30, 30}, 16, 16).empty());
  zvr_modal_answers::queue_result(wxID_YES);  // "Do You want to import this as a sequence?"
  zvr_modal_answers::queue_result(wxID_OK);   // "Compress To Hardware"
  canvas_->SetCurrent(*session_->app().get_glcontext());
  zvr_cached_media* sequence =
      g_globalmediacache->get_media(wxString::FromUTF8((folder / "shot_0001.png").string().c_str()));
  ASSERT_NE(sequence, nullptr);
  ASSERT_EQ(sequence->get_type(), media_kind::picture_folder);

  zvr_compressionprogress& list = editor.compression_progress;
  const auto status = [&]() -> wxString {
    std::lock_guard<std::recursive_mutex> lock(list.mutex);
    return list.rows.size() == 1 ? list.rows[0]->status_button.text : wxString("(no single row)");
  };
  bool done = false;
  for (int i = 0; i < 500 && !done; ++i) {
    ASSERT_TRUE(frame());
    done = status() == "Done";
  }
  ASSERT_TRUE(done) << status();
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(frame());  // the writer has let the finished task go meanwhile
  ASSERT_EQ(status(), "Done") << "the row stays";

  // The Capture tab is there: the pointer opens the page.
  const zvr_textbutton& capture_tab = *editor.tab_buttons[zvr_editor::capture_page];
  ASSERT_GT(capture_tab.screen_rect.x2, capture_tab.screen_rect.x1) << "the Capture tab is shown";
  ASSERT_TRUE(move_to(screen_point_of(capture_tab, 0.5f, 0.5f)) && frame());
  ASSERT_TRUE(real({"click", "1"}, [&] { return editor.current_page() == zvr_editor::capture_page; }));
  ASSERT_TRUE(frame());
  ASSERT_TRUE(frame());
  wxImage picture;
  ASSERT_TRUE(capture_canvas(picture));
  {
    std::lock_guard<std::recursive_mutex> lock(list.mutex);
    ASSERT_EQ(list.rows.size(), 1u);
    expect_shown(list.rows[0]->status_button, picture, "Done");
    expect_shown(list.rows[0]->progress_button, picture, " 3/3");
  }

  // The next job list has the new job alone.
  const wxString first_file = sequence->filename.GetFullPath();
  const fs::path other = fs::path(zvr_test::scratch_directory()) / "compress-other";
  fs::create_directories(other);
  for (int i = 1; i <= 3; ++i)
    ASSERT_FALSE(zvr_test::write_still("compress-other/take_000" + std::to_string(i), {30, 30, 200}, 16, 16).empty());
  zvr_modal_answers::queue_result(wxID_YES);
  zvr_modal_answers::queue_result(wxID_OK);
  canvas_->SetCurrent(*session_->app().get_glcontext());
  zvr_cached_media* next = g_globalmediacache->get_media(wxString::FromUTF8((other / "take_0001.png").string().c_str()));
  ASSERT_NE(next, nullptr);
  ASSERT_EQ(next->get_type(), media_kind::picture_folder);
  const auto only_next = [&] {
    std::lock_guard<std::recursive_mutex> lock(list.mutex);
    return list.rows.size() == 1 && list.rows[0]->media == next;
  };
  bool replaced = false;
  for (int i = 0; i < 50 && !replaced; ++i) {
    ASSERT_TRUE(frame());
    replaced = only_next();
  }
  EXPECT_TRUE(replaced) << "the finished job's row stays past the next job list";
  std::lock_guard<std::recursive_mutex> lock(list.mutex);
  for (const auto& row : list.rows) EXPECT_NE(row->file_button.text, first_file);
}

}  // namespace
