// The browser panel drawn for real (Xvfb, Mesa): the rows at the three
// detail levels, and for a movie made by ffmpeg the media line that ffprobe
// agrees with and its thumbnail.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include "browser_test_support.h"
#include "core/matrix_stack.h"
#include "gl_test_window.h"
#include "test_environment.h"
#include "widget_frame.h"
#include "widgets/pick_list.h"
#include "widgets/widget_registry.h"

using namespace zvr_fbtest;

namespace {

// What ffprobe prints for one entry of a stream.
std::string probe(const std::string& file, const std::string& stream, const std::string& entry) {
  const std::string command = "ffprobe -v error -select_streams " + stream + " -show_entries " + entry +
                              " -of default=noprint_wrappers=1:nokey=1 '" + file + "'";
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[256];
    while (fgets(buffer, sizeof buffer, pipe)) out += buffer;
    pclose(pipe);
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

class BrowserDrawing : public browser_test {
 protected:
  static constexpr int width = 1020, height = 600;  // 60 pixels a unit, 10 units high
  void SetUp() override {
    browser_test::SetUp();
    if (!zvr_test::have_display()) GTEST_SKIP() << "no X display";
    window = std::make_unique<zvr_test::gl_test_window>(width, height);
    if (!window->ok()) GTEST_SKIP() << "no GL window";
    zvr_test::begin_widget_frame(width, height);
    panel->editor_right = 0.0f;
    panel->editor_top = 10.0f;
  }
  void TearDown() override {
    // The entries give their textures back while the context is there.
    panel.reset();
    if (g_widgetregistry) g_widgetregistry->clear();
    window.reset();
    browser_test::TearDown();
  }
  void frame() {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    matrix_mode(GL_MODELVIEW);
    matrix_load_identity();
    pick_list_begin_frame(64);
    panel->take_listing();
    panel->draw();
    glFinish();
  }
  zvr_filebrowseritem* row_named(const std::string& name) {
    for (const zvr_wptr<zvr_filebrowseritem>& r : panel->rows)
      if (r && r->entry_path == path(name)) return r.get();
    return nullptr;
  }
  std::unique_ptr<zvr_test::gl_test_window> window;
};

}  // namespace

TEST_F(BrowserDrawing, RowsAtThreeLevelsAndAMoviesLineAndThumbnail) {
  const std::string folder = fresh_folder("drawing");
  const std::string movie = folder + "/movie.mp4";
  ASSERT_TRUE(run("ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i color=c=red:s=1920x1080:r=25:d=90 "
                  "-f lavfi -i sine=frequency=440:sample_rate=48000:d=90 -c:v libx264 -preset ultrafast -g 250 "
                  "-pix_fmt yuv420p -c:a aac -shortest '" + movie + "'"));
  make_entries(folder, {"sub/"});

  // The line as ffprobe sees the movie.
  const std::string w = probe(movie, "v:0", "stream=width"), h = probe(movie, "v:0", "stream=height");
  const std::string rate = probe(movie, "v:0", "stream=r_frame_rate");
  const double duration = std::stod(probe(movie, "v:0", "format=duration"));
  int num = 0, den = 1;
  ASSERT_EQ(std::sscanf(rate.c_str(), "%d/%d", &num, &den), 2);
  const int fps = num / den, seconds = static_cast<int>(duration);
  char expected[160];
  std::snprintf(expected, sizeof expected, "%sx%s / %d fps / %02d:%02d / %s/%s", w.c_str(), h.c_str(), fps,
                seconds / 60, seconds % 60, probe(movie, "v:0", "stream=codec_name").c_str(),
                probe(movie, "a:0", "stream=codec_name").c_str());
  ASSERT_EQ(std::string(expected).substr(0, 26), "1920x1080 / 25 fps / 01:30");

  open(folder);
  panel->detail_slider.setValue(1.0f);  // level 2
  zvr_filebrowseritem* row = nullptr;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(90);
  while (std::chrono::steady_clock::now() < until) {
    frame();
    row = row_named("movie.mp4");
    if (row && row->fileinfo.valid && row->thumbnail_texture) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_NE(row, nullptr);
  ASSERT_TRUE(row->fileinfo.valid) << "the information thread probed the movie";
  EXPECT_EQ(row->media_line, wxString::FromUTF8(expected));
  EXPECT_FALSE(row->size_line.empty());
  frame();

  // The thumbnail at the row's right end: the movie's red under the grey tint.
  const t_rect4f r = row->screen_rect;
  const float row_w = r.x2 - r.x1, row_h = r.y2 - r.y1;
  EXPECT_NEAR(row_h, 60.0f, 1.5f) << "level 2 rows are one unit high";
  ASSERT_GT(row_w, 200.0f);
  const float thumb_h = row_h - 16.0f, thumb_w = thumb_h * 4.0f / 3.0f;
  const auto inside = window->read_pixel(static_cast<int>(r.x1 + row_w - 4.0f - thumb_w / 2.0f),
                                         static_cast<int>(r.y1 + 8.0f + thumb_h / 2.0f));
  EXPECT_GT(inside[0], 90) << "red under a 0.45 tint";
  EXPECT_LT(inside[1], 40);
  const auto beside = window->read_pixel(static_cast<int>(r.x1 + row_w * 0.3f), static_cast<int>(r.y1 + row_h / 2.0f));
  // Grey, not red (the X pointer, which other tests move, may light the row up).
  EXPECT_LT(beside[0], 130) << "the row's own grey left of it";
  EXPECT_NEAR(beside[0], beside[1], 12) << "the row's own grey left of it";
  zvr_filebrowseritem* sub = row_named("sub");
  ASSERT_NE(sub, nullptr);
  EXPECT_TRUE(sub->media_line.empty() && sub->fileinfo.valid == 0) << "folders ask for no information";

  // Level 1 and level 0: lower rows, more of them.
  const int rows_at_2 = panel->visible_row_count();
  panel->detail_slider.setValue(0.5f);
  frame();
  EXPECT_NEAR(row->screen_rect.y2 - row->screen_rect.y1, 33.75f, 1.5f);
  const int rows_at_1 = panel->visible_row_count();
  panel->detail_slider.setValue(0.0f);
  frame();
  EXPECT_NEAR(row->screen_rect.y2 - row->screen_rect.y1, 15.0f, 1.5f);
  EXPECT_GT(panel->visible_row_count(), rows_at_1);
  EXPECT_GT(rows_at_1, rows_at_2);
  EXPECT_GE(panel->rows.size(), static_cast<size_t>(panel->visible_row_count())) << "rows grow with what fits";

  // Closed, only the strip is drawn: no rows are laid out again.
  panel->close();
  row->screen_rect = {0, 0, 0, 0};
  frame();
  EXPECT_EQ(row->screen_rect.x2, 0.0f);
}
