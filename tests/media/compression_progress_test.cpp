// The compression progress list: rows from the writer's tasks, status
// buttons that suspend and resume, and drawing in a real GL window.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "core/config.h"
#include "core/gl_state_cache.h"
#include "core/gl_viewport_state.h"
#include "core/matrix_stack.h"
#include "core/process_state.h"
#include "core/scissor_state.h"
#include "core/singleton.h"
#include "gl_test_window.h"
#include "media/cache_writer.h"
#include "media/cached_media.h"
#include "media/compression_progress.h"
#include "test_environment.h"
#include "widget_frame.h"
#include "widgets/pick_list.h"
#include "widgets/text_renderer.h"
#include "widgets/widget_registry.h"

#include <wx/frame.h>

namespace {

// A picture folder that is never opened; only its name and size matter here.
class named_medium : public zvr_cached_media {
 public:
  // Sets the inherited name and frame count directly, so no file has to exist at the path.
  named_medium(const char* path, uint32_t frames) {
    filename = wxFileName(path);
    frame_count = frames;
  }
  int32_t get_type() const override { return 1; }
  bool openVerifyInit(const wxString&) override { return true; }
  void get_texture(uint32_t&, const zvr_wptr<zvr_widget>&, int32_t) override {}
};

class CompressionProgressTest : public ::testing::Test {
 protected:
  CompressionProgressTest() {
    // Old config files go before the config object is made, and again after it is released in the
    // destructor, so settings do not pass from one test to the next.
    zvr_test::remove_config_files();
    cfg = std::make_unique<SingletonAccessor<zvr_config>>();
    g_widgetregistry = new zvr_widgetregistry;
  }
  ~CompressionProgressTest() override {
    // The widgets are locals of the test bodies and so are gone before the registry is deleted.
    delete g_widgetregistry;
    g_widgetregistry = nullptr;
    cfg.reset();
    zvr_test::remove_config_files();
  }
  void queue_all() {
    for (named_medium* m : {&a, &b, &c}) writer.queue_medium(m);
  }
  // Ids in row order. Which medium has which row is not assumed anywhere; tests that need a
  // certain medium look it up in rows_by_media.
  std::vector<int> status_ids(zvr_compressionprogress& p) {
    std::vector<int> ids;
    for (const auto& row : p.rows) ids.push_back(row->status_button.child_index);
    return ids;
  }
  // A release of the status button, as the mouse dispatch delivers it.
  static void click(zvr_textbutton& button) {
    // Both events carry the same position and box and differ only in their ninth value, 0 and then
    // 1. They are handed straight to the button, so no window is needed.
    button.on_mouse(t_widget_mouse_event{680, 400, 10, 390, 0, 380, 160, 400, 0, 0});
    button.on_mouse(t_widget_mouse_event{680, 400, 10, 390, 0, 380, 160, 400, 1, 0});
  }

  std::unique_ptr<SingletonAccessor<zvr_config>> cfg;
  // Declared before the writer, whose tasks are keyed by the addresses of these media. Members are
  // destroyed in reverse order, so the writer goes first.
  named_medium a{"/show/a/shot_0001.png", 120}, b{"/show/b/shot_0001.png", 30}, c{"/show/c/x_01.png", 60};
  zvr_compressthread writer;  // never started: only its tasks are used
};

TEST_F(CompressionProgressTest, RowsFollowTheTasksWithIdsFrom100AfterEveryFill) {
  queue_all();
  zvr_compressionprogress progress;
  EXPECT_EQ(progress.get_type_id(), 28);
  progress.fill_jobs(writer);
  ASSERT_EQ(progress.rows.size(), 3u);
  EXPECT_EQ(status_ids(progress), (std::vector<int>{100, 101, 102}));
  for (const auto& row : progress.rows) {
    EXPECT_EQ(row->status_button.text, "Suspend");
    EXPECT_EQ(row->file_button.text, row->media->filename.GetFullPath());
    // Both counts stay at zero until the writer reports, although the media already know their
    // frame counts.
    EXPECT_EQ(row->done, 0);
    EXPECT_EQ(row->total, 0);
    // The two maps hold plain pointers to rows that `rows` owns, so all three have to be refilled
    // and emptied together.
    EXPECT_EQ(progress.rows_by_id.at(row->status_button.child_index), row.get());
    EXPECT_EQ(progress.rows_by_media.at(row->media), row.get());
    // The button finds its list through this parent, and a press on it comes back as a call of
    // child_changed.
    EXPECT_EQ(row->status_button.parent.get(), static_cast<zvr_widget*>(&progress));
  }

  writer.forget(&b);
  progress.fill_jobs(writer);
  // Numbering starts again at 100 with each fill, so an id belongs to a row of the current fill
  // and not to a medium.
  EXPECT_EQ(status_ids(progress), (std::vector<int>{100, 101}));
  EXPECT_EQ(progress.rows_by_media.count(&b), 0u);

  progress.clear_jobs();
  EXPECT_TRUE(progress.rows.empty() && progress.rows_by_id.empty() && progress.rows_by_media.empty());
}

TEST_F(CompressionProgressTest, StatusPressesSuspendAndResumeTheTask) {
  queue_all();
  zvr_compressionprogress progress;
  progress.fill_jobs(writer);
  t_compressionjob& row = *progress.rows_by_media.at(&b);

  // Only a press (kind 1) counts; other reports and unknown ids change nothing.
  progress.child_changed(static_cast<float>(row.status_button.child_index), 1.0f, 0.0f, 0.0f);
  progress.child_changed(static_cast<float>(row.status_button.child_index), 0.0f, 0.0f, 2.0f);
  // A real press, but with an id one below the first that is given out, so the lookup has to miss
  // without creating or changing a row.
  progress.child_changed(99.0f, 0.0f, 0.0f, 1.0f);
  EXPECT_EQ(row.status_button.text, "Suspend");
  EXPECT_FALSE(writer.tasks().at(&b).suspended);

  click(row.status_button);
  EXPECT_EQ(row.status_button.text, "(Suspended)");
  EXPECT_TRUE(row.suspended);
  // The press has to reach the writer's own task as well as the row, because the row is only the
  // display.
  EXPECT_TRUE(writer.tasks().at(&b).suspended);
  EXPECT_FALSE(writer.tasks().at(&a).suspended);

  // A refill keeps the task suspended and its row says so.
  progress.fill_jobs(writer);
  // Looked up again, since a reference from before fill_jobs may not outlive the refill.
  t_compressionjob& again = *progress.rows_by_media.at(&b);
  EXPECT_EQ(again.status_button.text, "(Suspended)");
  click(again.status_button);
  // A resumed task reads "Running", not the "Suspend" that a new row starts with.
  EXPECT_EQ(again.status_button.text, "Running");
  EXPECT_FALSE(writer.tasks().at(&b).suspended);
}

TEST_F(CompressionProgressTest, WriterUpdatesReachOnlyLiveRows) {
  queue_all();
  {
    // An inner scope, so that the widget is destroyed while the writer lives on.
    zvr_compressionprogress progress;
    progress.fill_jobs(writer);
    progress.show_progress(&c, 10, 60);
    const t_compressionjob& row = *progress.rows_by_media.at(&c);
    // The finished count is padded to three places, hence the leading space before 10.
    EXPECT_EQ(row.progress_button.text, " 10/60");
    EXPECT_EQ(row.status_button.text, "Suspend");
    progress.show_progress(&c, 60, 60);
    EXPECT_EQ(row.progress_button.text, " 60/60");
    // The label turns to "Done" when the count reaches the total; at 10 of 60 it was left alone.
    EXPECT_EQ(row.status_button.text, "Done");
    EXPECT_EQ(row.done, 60);
    EXPECT_EQ(row.total, 60);

    // Frees the rows, so `row` above must not be used from here on.
    progress.clear_jobs();
    progress.show_progress(&c, 61, 60);  // no row any more: nothing to touch
    EXPECT_TRUE(progress.rows.empty());
  }
  // The widget is gone and detached: the writer still counts without it.
  writer.set_suspended(&a, true);
  EXPECT_TRUE(writer.tasks().at(&a).suspended);
}

// ---- drawing ----

class CompressionProgressDrawTest : public CompressionProgressTest {
 protected:
  static constexpr int width = 680, height = 400;
  // The window comes first because the font needs its GL context. TearDown runs even after a skip
  // here, so it must cope with a font and window that were never made.
  void SetUp() override {
    if (!zvr_test::have_display()) GTEST_SKIP() << "no X display";
    window = std::make_unique<zvr_test::gl_test_window>(width, height);
    if (!window->ok()) GTEST_SKIP() << "no GL window";
    g_glfont = new zvr_glfont(zvr_test::resources_directory() + "skin/font/monda/Monda-Bold.ttf");
    g_glfont->set_measure_window(window->frame());
  }
  void TearDown() override {
    // The font goes before the window, while the context it was used with still exists.
    delete g_glfont;
    g_glfont = nullptr;
    window.reset();
  }
  // The main canvas's set-up before the widget pass, then the widget at half
  // scale, as the editor's panel shows it.
  void draw(zvr_compressionprogress& progress) {
    zvr_test::begin_widget_frame(width, height);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    pick_list_begin_frame(64);
    matrix_scale(0.5f, 0.5f, 1.0f);
    // At half scale one unit is 20 pixels, so 34 by 20 units fill the 680 by 400 window. A row one
    // unit high takes 20 pixels, and a field 8 units wide takes 160.
    progress.set_box(0.0f, 0.0f, 34.0f, 20.0f);
    progress.draw();
    glFinish();
  }
  // Pixels of a screen rectangle (window pixels, origin bottom left).
  std::vector<uint8_t> pixels(const t_rect4f& r) const {
    // Leaves out a one-pixel border on each side, so blended edges and neighbouring fields do not
    // count: a field of 160 by 20 is read as 158 by 18.
    const int x = static_cast<int>(r.x1) + 1, y = static_cast<int>(r.y1) + 1;
    return window->read_rgba(x, y, static_cast<int>(r.x2 - r.x1) - 2, static_cast<int>(r.y2 - r.y1) - 2);
  }
  // Counts near-white pixels. The red field at 153 and the grey one at 115 stay below the limit of
  // 200 in every channel, so what remains is text.
  static int bright_pixels(const std::vector<uint8_t>& rgba) {
    int n = 0;
    for (std::size_t i = 0; i + 3 < rgba.size(); i += 4)
      if (rgba[i] > 200 && rgba[i + 1] > 200 && rgba[i + 2] > 200) ++n;
    return n;
  }
  std::array<uint8_t, 4> at(float x, float y) const {
    return window->read_pixel(static_cast<int>(x), static_cast<int>(y));
  }
  std::unique_ptr<zvr_test::gl_test_window> window;
};

TEST_F(CompressionProgressDrawTest, RowsAreDrawnFromTheTopWithTheirLabels) {
  queue_all();
  zvr_compressionprogress progress;
  progress.fill_jobs(writer);
  progress.show_progress(&a, 50, 120);
  draw(progress);

  // The panel's grey fills the window below the rows.
  EXPECT_NEAR(at(width / 2.0f, 20.0f)[0], 38, 3);

  // Screen y grows upwards, so the rows go down from 400: the first covers 400 to 380, the third
  // ends at 340.
  float top = height;
  for (const auto& row : progress.rows) {
    const t_rect4f s = row->status_button.screen_rect, f = row->file_button.screen_rect,
                   p = row->progress_button.screen_rect;
    EXPECT_NEAR(s.y2, top, 0.5f) << "rows follow each other from the top";
    EXPECT_NEAR(s.y2 - s.y1, 20.0f, 0.5f);
    EXPECT_NEAR(s.x1, 0.0f, 0.5f);
    EXPECT_NEAR(s.x2 - s.x1, 160.0f, 0.5f);  // right edge 8 at half scale
    EXPECT_NEAR(p.x2 - p.x1, 160.0f, 0.5f);
    EXPECT_NEAR(f.x1, s.x2 + 1.0f, 0.5f);
    EXPECT_NEAR(p.x1, f.x2 + 1.0f, 0.5f);
    // 680 - 17 + 2 = 665. With a width of 160 the count field starts at 505, which leaves the file
    // field 161 to 504 between the one-pixel gaps.
    EXPECT_NEAR(p.x2, width - 17.0f + 2.0f, 0.5f) << "the scroll bar keeps its strip";
    top = s.y1;

    // Red status field, grey file field, with white text on both.
    const std::array<uint8_t, 4> status_bg = at(s.x2 - 3.0f, s.y1 + 2.0f);
    // Sampled close to the bottom right corner of the field, away from the label, so that the
    // background is measured and not a letter.
    EXPECT_NEAR(status_bg[0], 153, 4);
    EXPECT_LT(status_bg[1], 10);
    EXPECT_NEAR(at(f.x2 - 3.0f, f.y1 + 2.0f)[1], 115, 4);
    EXPECT_GT(bright_pixels(pixels(s)), 20) << row->status_button.text;
    EXPECT_GT(bright_pixels(pixels(f)), 20) << row->file_button.text;
  }
  const t_compressionjob& first = *progress.rows_by_media.at(&a);
  EXPECT_GT(bright_pixels(pixels(first.progress_button.screen_rect)), 10) << " 50/120 is shown";
  const t_compressionjob& last = *progress.rows.back();
  EXPECT_EQ(bright_pixels(pixels(last.progress_button.screen_rect)), 0) << "no count before the writer sends one";

  // A changed label is what is drawn next.
  const std::vector<uint8_t> suspend = pixels(first.status_button.screen_rect);
  // Changes the row in place without a refill, so `first` stays valid across the second draw.
  progress.show_progress(&a, 120, 120);
  draw(progress);
  EXPECT_EQ(first.status_button.text, "Done");
  // The same rectangle is compared before and after, which shows that the new text reached the
  // screen and was not merely stored in the button.
  EXPECT_NE(pixels(first.status_button.screen_rect), suspend);
  EXPECT_GT(bright_pixels(pixels(first.status_button.screen_rect)), 10);
}

}  // namespace
