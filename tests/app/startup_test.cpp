/*
 * Runs the whole application inside the test process and checks it through the app_session object,
 * the process globals and pixels read back from the canvas. Settings a test needs at start-up are
 * written before start(), and those it changes later go through g_config. Window sizes and frames
 * arrive as events, so the tests pump until the wanted state appears instead of reading it
 * straight after a call. The small widgets defined here are registered as root widgets and drawn
 * in that order, so a probe registered after a box sees that box's pixels. What a run saved is
 * read back only after its session object is destroyed.
 */
#include <GL/glew.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

// The application object started for real under the X display: windows,
// menus, the frame clock against a frozen clock, drawing read back, close.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>
#include <wx/accel.h>
#include <wx/filehistory.h>
#include <wx/menu.h>
#include <wx/stdpaths.h>

#include "app/frame_clock.h"
#include "app/gl_canvas.h"
#include "app/lasting_references.h"
#include "app/main_frame.h"
#include "app/output_window.h"
#include "app/skin_texture.h"
#include "app/zvr_app.h"
#include "controls/lower_left_panel.h"
#include "app_session.h"
#include "core/config.h"
#include "core/gl_state_cache.h"
#include "core/matrix_stack.h"
#include "core/modal_answers.h"
#include "core/process_state.h"
#include "core/singleton.h"
#include "core/splash.h"
#include "core/zvr_clock.h"
#include "log_capture.h"
#include "media/globalmediacache.h"
#include "test_environment.h"
#include "widgets/text_renderer.h"
#include "widgets/widget.h"
#include "widgets/widget_registry.h"

namespace {

using zvr_test::app_session;
using zvr_test::pump_until;

// Adds nothing to the shared session fixture; it gives these tests their own suite name.
class AppStartup : public zvr_test::app_session_test {};

// A root widget that fills its box in red.
class red_box : public zvr_widget {
 public:
  // The four test widgets use 900 to 903, one id for each class.
  int32_t get_type_id() const override { return 900; }
  void draw() override {
    // The colour is set before the base class draws, because the base draw fills the box with the
    // colour that is current at that moment.
    gl_set_color(1.0f, 0.0f, 0.0f, 1.0f);
    zvr_widget::draw();
  }
};

// Reads pixels of the frame being drawn (canvas units), after the roots
// before it; draws nothing itself.
class pixel_probe : public zvr_widget {
 public:
  // The points are given in canvas units and converted at each draw, so they stay on the same spot
  // of the layout when the canvas changes size.
  explicit pixel_probe(std::vector<std::array<float, 2>> points) : points_(std::move(points)) {}
  int32_t get_type_id() const override { return 901; }
  void draw() override {
    // The canvas is 17 units wide whatever its pixel width. At 1024 pixels a unit is about 60.2
    // pixels, so the point (2.5, 2.0) reads pixel (150, 120). glReadPixels counts rows from the
    // bottom, as the canvas units do, so y needs no flip.
    const float unit = static_cast<float>(canvas_width) / 17.0f;
    seen.clear();
    for (const auto& p : points_) {
      unsigned char rgba[4] = {0, 0, 0, 0};
      glReadPixels(static_cast<int>(p[0] * unit), static_cast<int>(p[1] * unit), 1, 1, GL_RGBA, GL_UNSIGNED_BYTE,
                   rgba);
      seen.push_back({rgba[0], rgba[1], rgba[2]});
    }
  }
  // One RGB entry for each point, in the order of the points, and only from the latest frame:
  // draw() clears it first. Empty until the first draw.
  std::vector<std::array<int, 3>> seen;

 private:
  std::vector<std::array<float, 2>> points_;
};

// A blue box with a white label in the baked font, its baseline origin
// (pen_x, pen_y) pixels from the box's lower left corner.
class labelled_box : public zvr_widget {
 public:
  // Public, because the label test works out the expected glyph positions from these same
  // constants. Size and pen are in pixels, unlike the box, which is in canvas units.
  static constexpr int size = 24;
  static constexpr double pen_x = 4.0, pen_y = 8.0;
  static constexpr const char* text = "ZVR";
  int32_t get_type_id() const override { return 902; }
  void draw() override {
    gl_set_color(0.0f, 0.0f, 1.0f, 1.0f);
    zvr_widget::draw();
    // The colour must change after the box is filled and before the text, or the label would be
    // blue on blue and the probe could not tell it from the box.
    gl_set_color(1.0f, 1.0f, 1.0f, 1.0f);
    // Moves the origin to the box's lower left corner, so the pen offsets count from there. The
    // push and pop keep that shift from reaching widgets drawn later in the same pass.
    matrix_push();
    matrix_translate(box.x1, box.y1, 0.0f);
    g_glfont->draw_string(size, text, pen_x, pen_y);
    matrix_pop();
  }
};

// Reads the window pixels (0, 0)-(width, height) of the frame being drawn,
// after the roots before it; draws nothing itself.
class region_probe : public zvr_widget {
 public:
  region_probe(int width, int height) : width_(width), height_(height) {}
  int32_t get_type_id() const override { return 903; }
  void draw() override {
    // Sized anew at each draw. An empty vector therefore means the widget was never drawn, which
    // the label test checks before it calls at().
    rgba.assign(static_cast<size_t>(width_) * height_ * 4, 0);
    // Four bytes a pixel make each row a multiple of four bytes, so the default pack alignment
    // adds no padding and at() can index rows as plain width * 4.
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  }
  // Colour of one window pixel, row 0 at the bottom. Valid only after a draw and for x below
  // width() and y below height(); nothing is checked. In a region 421 wide, pixel (3, 2) starts at
  // byte (2 * 421 + 3) * 4 = 3380.
  std::array<int, 3> at(int x, int y) const {
    const unsigned char* p = &rgba[(static_cast<size_t>(y) * width_ + x) * 4];
    return {p[0], p[1], p[2]};
  }
  int width() const { return width_; }
  int height() const { return height_; }
  std::vector<unsigned char> rgba;

 private:
  const int width_, height_;
};

// Smallest rectangle around the pixels added so far. It starts inverted, so the first add() sets
// all four sides. If nothing was added the sides keep their extreme values, and the comparisons
// with expected edges then fail instead of passing by chance. Being inclusive, its width is x2 -
// x1 + 1.
struct pixel_rect {
  int x1 = INT_MAX, y1 = INT_MAX, x2 = INT_MIN, y2 = INT_MIN;  // inclusive
  void add(int x, int y) {
    x1 = std::min(x1, x), y1 = std::min(y1, y), x2 = std::max(x2, x), y2 = std::max(y2, y);
  }
};

// Pumps events until the frame counter is at or past the target. It accepts a counter that
// overshoots, so a test that allows no extra frame has to compare the counter exactly afterwards.
bool frames_reach(int32_t target, int timeout_ms = 3000) {
  return pump_until([&] { return frame_counter >= target; }, timeout_ms);
}

TEST_F(AppStartup, OpensBothWindowsWithTitlesAndGeometry) {
  app_session s;
  ASSERT_TRUE(s.start());
  zvrFrame* main = s.app().main_frame();
  zvrSlaveframe* out = s.app().output_frame();
  ASSERT_NE(main, nullptr);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(main->GetTitle(), " Zorvander 5.2.22  ");
  EXPECT_TRUE(main->IsShown());
  // The X server and window manager apply sizes asynchronously, so the size is waited for instead
  // of compared once.
  EXPECT_TRUE(pump_until([&] { return main->GetClientSize() == wxSize(1024, 650); }));
  EXPECT_EQ(out->GetTitle(), "Zorvander Output Window");
  EXPECT_TRUE(out->IsShown());
  EXPECT_TRUE(pump_until([&] { return out->GetClientSize() == wxSize(640, 360); }));
  EXPECT_NE(out->canvas, nullptr);
  EXPECT_TRUE(zvr_startup_complete);
  EXPECT_EQ(zvr_main_window(), main);
  // Dialogs open over it: a dialog over the splash goes when the splash does.
  EXPECT_EQ(wxTheApp->GetTopWindow(), main) << "splash up: " << (wxWindow::FindWindowById(zvr_splash_window_id) != nullptr);
  EXPECT_EQ(zvr_main_canvas(), main->canvas);
  // What the start-up built and holds for the run.
  EXPECT_NE(g_heapmanager, nullptr);
  EXPECT_NE(g_config, nullptr);
  EXPECT_NE(g_glfont, nullptr);
  EXPECT_NE(g_widgetregistry, nullptr);
  EXPECT_NE(g_globalmediacache, nullptr);
  EXPECT_NE(zvr_globalmediacache::default_texture, 0u);
  EXPECT_TRUE(main->canvas->frame_clock_running());
  // The screen saver goes off for the run.
  ASSERT_FALSE(s.commands().empty());
  // Only the first command is pinned here; a start with other settings may send more, as kiosk
  // mode does.
  EXPECT_EQ(s.commands().front(), "xset s 0");
}

// One expected menu entry. The label is compared with the text wxWidgets gives after stripping
// mnemonic and accelerator, which is why the accelerator stands in fields of its own.
struct menu_item_case {
  int id;
  const char* label;  // without mnemonic and accelerator
  int flags;          // accelerator modifiers, -1 for none
  int key;
};

TEST_F(AppStartup, MenuBarHasSevenMenusWithIdentifiersAndAccelerators) {
  app_session s;
  ASSERT_TRUE(s.start());
  wxMenuBar* bar = s.app().main_frame()->GetMenuBar();
  ASSERT_NE(bar, nullptr);
  const char* titles[] = {"&File", "&Set", "&Preload", "P&laylist", "&Keystone", "&Capture", "S&ettings"};
  ASSERT_EQ(bar->GetMenuCount(), 7u);
  for (size_t i = 0; i < 7; ++i) EXPECT_EQ(bar->GetMenuLabel(i), titles[i]) << i;
  // Index 5 is the Capture menu in the title list above, so inserting a menu before it means
  // changing this index too.
  EXPECT_EQ(s.app().capture_menu(), bar->GetMenu(5));

  const int ctrl = wxACCEL_CTRL, ctrl_shift = wxACCEL_CTRL | wxACCEL_SHIFT;
  // The order of the rows does not matter: FindItem searches the whole bar by identifier, submenus
  // included. A wrong label or key is reported with the identifier of its row.
  const menu_item_case cases[] = {
      {6011, "New Show", -1, 0},
      {6017, "Load", ctrl, 'L'},
      {6015, "Save", ctrl, 'S'},
      {6016, "Save as..", ctrl_shift, 'S'},
      {6061, "Load Showfile", -1, 0},
      {6062, "Edit Showfile", -1, 0},
      {6063, "Create Showfile", -1, 0},
      {6012, "Open Movie", ctrl, 'O'},
      {6037, "Copy", ctrl, 'C'},
      {6038, "Paste", ctrl, 'V'},
      {6035, "Undo", ctrl, 'Z'},
      {6036, "Redo", ctrl_shift, 'Z'},
      {wxID_EXIT, "Exit", -1, 0},
      {6064, "Go Kiosk Mode", -1, 0},
      {6018, "Load Set", -1, 0},
      {6013, "Save Set", -1, 0},
      {6014, "Save Set as..", -1, 0},
      {6019, "Clear Set", -1, 0},
      {6020, "Import Set", -1, 0},
      {6044, "Load Preload", -1, 0},
      {6048, "Save Preload", -1, 0},
      {6049, "Save Preload as..", -1, 0},
      {6045, "Clear Preload", -1, 0},
      {6046, "Import Multiple Clips", -1, 0},
      {6047, "Add preload places", -1, 0},
      {6050, "Load Playlist", -1, 0},
      {6052, "Save Playlist", -1, 0},
      {6053, "Save Playlist as..", -1, 0},
      {6054, "Insert Playlist", -1, 0},
      {6055, "Clear Playlist", -1, 0},
      {6051, "Print Playlist", -1, 0},
      {6056, "Wizard ..", -1, 0},
      {6057, "Define Time Warp", -1, 0},
      {6058, "Run Time Warp", ctrl, 'T'},
      {6059, "Stop Time Warp", ctrl_shift, 'T'},
      {6060, "Do only warps", -1, 0},
      {6034, "Reset Keystone", -1, 0},
      {6033, "Load Keystone", -1, 0},
      {6031, "Save Keystone", -1, 0},
      {6032, "Save Keystone as", -1, 0},
      {6042, "Record before keystone", -1, 0},
      {6041, "Record in fixed frame times", -1, 0},
      {6043, "Make Screenshot", ctrl_shift, 'P'},
      {6023, "Input and Output - Keyboard, Midi, DMX", ctrl, '1'},
      {6029, "Media - Clips, Live, Virtual", ctrl, '2'},
      {6021, "Shader - Management, Download", ctrl, '3'},
      {6030, "Windows - Misc", ctrl, '4'},
      {6024, "Stability - Performance", ctrl, '5'},
      {6025, "Filecache - Management", ctrl, '6'},
      {6026, "Open Javascript Console", ctrl_shift, 'J'},
      {6009, "Reload Effects", ctrl_shift, 'R'},
      {6010, "Clear all caches", -1, 0},
      {6027, "Error and Log Window", ctrl_shift, 'L'},
      {6028, "Open config.xml directory", ctrl_shift, 'C'},
      {6066, "Check for update", -1, 0},
      {6022, "About Zorvander", -1, 0},
  };
  for (const menu_item_case& c : cases) {
    wxMenuItem* item = bar->FindItem(c.id);
    ASSERT_NE(item, nullptr) << c.id;
    EXPECT_EQ(item->GetItemLabelText(), c.label) << c.id;
    // GetAccel() returns a new object that the caller must delete, hence the unique_ptr. It
    // returns null for an item without an accelerator, which is what flags of -1 stand for in the
    // table.
    std::unique_ptr<wxAcceleratorEntry> accel(item->GetAccel());
    if (c.flags < 0) {
      EXPECT_EQ(accel, nullptr) << c.id;
    } else {
      ASSERT_NE(accel, nullptr) << c.id;
      EXPECT_EQ(accel->GetFlags(), c.flags) << c.id;
      EXPECT_EQ(accel->GetKeyCode(), c.key) << c.id;
    }
  }

  EXPECT_TRUE(bar->FindItem(6042)->IsCheckable());
  EXPECT_TRUE(bar->IsChecked(6042));
  EXPECT_TRUE(bar->FindItem(6041)->IsCheckable());
  EXPECT_FALSE(bar->IsEnabled(6041));
  EXPECT_TRUE(bar->FindItem(6060)->IsCheckable());
  EXPECT_FALSE(bar->IsChecked(6060));
  EXPECT_EQ(bar->GetHelpString(6056), "Create Playlist from Preloads or Textfile");
  EXPECT_EQ(bar->GetHelpString(6057), "");
}

TEST_F(AppStartup, RecentFilesComeFromTheTenKeysNewestFirst) {
  std::vector<std::string> keys;
  // Filled completely before the next loop takes c_str() pointers from it; adding strings
  // afterwards could move them and leave those pointers dangling.
  for (int i = 0; i < 10; ++i) keys.push_back("mru_showfile" + std::to_string(i));
  std::vector<zvr_test::setting> mru;
  for (int i = 0; i < 10; ++i)
    mru.push_back({"/filesaving/lastfile/", keys[i].c_str(), "/shows/show" + std::to_string(i) + ".zvr"});
  zvr_test::write_settings(mru);

  app_session s;
  ASSERT_TRUE(s.start());
  wxFileHistory& history = s.app().main_frame()->file_history();
  // Ten entries are stored but the history holds nine, so show9, from the last key, is the one
  // that drops out. Key 0 ends up at index 0.
  ASSERT_EQ(history.GetCount(), 9u);
  for (size_t i = 0; i < 9; ++i) EXPECT_EQ(history.GetHistoryFile(i), "/shows/show" + std::to_string(i) + ".zvr");
  wxMenuBar* bar = s.app().main_frame()->GetMenuBar();
  // The nine entries take the menu identifiers 5051 to 5059; 5060 would be a tenth and must not
  // exist.
  EXPECT_NE(bar->FindItem(5051), nullptr);
  EXPECT_NE(bar->FindItem(5059), nullptr);
  EXPECT_EQ(bar->FindItem(5060), nullptr);
}

TEST_F(AppStartup, FrameClockRunsAtTheConfiguredRateOfTheClock) {
  // The clock is frozen before the session starts, so its first tick is already stamped with test
  // time. From here on time moves only through step_ms(), and pumping events takes none of it.
  zvr_clock::set_ms(10000.0);
  app_session s;
  ASSERT_TRUE(s.start());
  // The first size event lays the canvas out; before it nothing is drawn.
  ASSERT_TRUE(pump_until([] { return canvas_width > 0; }));
  // Lets any frame still due from the start and the first layout be drawn, so that the counter
  // read next is a steady base for the exact counts below.
  zvr_test::pump_events(100);
  const int32_t start = frame_counter;

  // 25 frames a second: one frame per 40 ms of clock time, none in between.
  for (int i = 1; i <= 5; ++i) {
    zvr_clock::step_ms(40.0);
    ASSERT_TRUE(frames_reach(start + i)) << i;
  }
  // A pause in real time with the test clock standing still: any frame drawn here would be one the
  // clock did not ask for.
  zvr_test::pump_events(150);
  EXPECT_EQ(frame_counter, start + 5);
  zvr_clock::step_ms(30.0);  // 30 + 2 ms lead is not yet a period
  zvr_test::pump_events(150);
  EXPECT_EQ(frame_counter, start + 5);
  // Completes the period: 30 + 10 = 40 ms since the last tick, now at 10240 on the test clock.
  zvr_clock::step_ms(10.0);
  EXPECT_TRUE(frames_reach(start + 6));

  // A changed rate acts at the next tick: 10 frames a second.
  ASSERT_NE(g_config, nullptr);
  // The period becomes 100 ms, counted from the tick at 10240. After 60 ms the clock shows 10300,
  // and 60 + 2 ms lead is short of 100; after 40 more it shows 10340 and the seventh frame comes.
  // Under the old rate the first step would already have drawn one.
  g_config->set_int("/performance/", "framerate", 10);
  zvr_clock::step_ms(60.0);
  zvr_test::pump_events(150);
  EXPECT_EQ(frame_counter, start + 6);
  zvr_clock::step_ms(40.0);
  EXPECT_TRUE(frames_reach(start + 7));
  EXPECT_FALSE(zvr_frame_busy);
  // Real time: the frame time is the tick stamp of the tick before.
  EXPECT_DOUBLE_EQ(frame_time, 10240.0);
}

TEST_F(AppStartup, WidgetsDrawnByTheRegistryPassAreOnTheCanvas) {
  app_session s;
  ASSERT_TRUE(s.start());
  ASSERT_TRUE(pump_until([] { return canvas_width > 0; }));
  zvr_test::hide_editor_places();  // the probes look at the left half
  ASSERT_NE(g_widgetregistry, nullptr);
  // Both owned by the registry from here on; drawn in this order every frame.
  auto* box = new red_box;
  // Covers x 1 to 4 and y 1 to 3. The probe's points are the middle of the box, a place far from
  // it, half a unit right of its edge and half a unit above its top.
  box->set_box(1.0f, 1.0f, 4.0f, 3.0f);
  box->register_root();
  auto* probe = new pixel_probe({{2.5f, 2.0f}, {8.0f, 6.0f}, {4.5f, 2.0f}, {2.5f, 3.5f}});
  probe->register_root();
  const int32_t first = frame_counter;
  // Two counts on, so that at least one whole pass has run with both widgets registered before the
  // results are read.
  ASSERT_TRUE(frames_reach(first + 2));

  ASSERT_EQ(probe->seen.size(), 4u);
  EXPECT_EQ(probe->seen[0], (std::array<int, 3>{255, 0, 0}));
  EXPECT_EQ(probe->seen[1], (std::array<int, 3>{0, 0, 0}));  // cleared to black
  EXPECT_EQ(probe->seen[2], (std::array<int, 3>{0, 0, 0}));  // right of the box
  EXPECT_EQ(probe->seen[3], (std::array<int, 3>{0, 0, 0}));  // above it
  // The box left its pick entry where it is on screen.
  const float unit = static_cast<float>(canvas_width) / 17.0f;
  // With a canvas 1024 pixels wide the left edge is expected near 60.2 and the top near 180.7:
  // screen_rect is in pixels, while the box is in units.
  EXPECT_NEAR(box->screen_rect.x1, 1.0f * unit, 0.5f);
  EXPECT_NEAR(box->screen_rect.y2, 3.0f * unit, 0.5f);
}

TEST_F(AppStartup, WidgetBoxesAndLabelsLieWhereTheCanvasUnitsPutThem) {
  app_session s;
  ASSERT_TRUE(s.start());
  ASSERT_TRUE(pump_until([] { return canvas_width > 0; }));
  zvr_test::hide_editor_places();  // the probes look at the left half
  ASSERT_NE(g_glfont, nullptr);
  auto* box = new labelled_box;  // owned by the registry
  box->set_box(2.0f, 2.0f, 6.0f, 4.0f);
  box->register_root();
  const double unit = canvas_width / 17.0;  // pixels per unit, y upwards
  // Reaches one unit past the box to the right and above, so the region contains all four edges
  // and some background. At 1024 pixels width it is 421 x 301 pixels.
  auto* probe = new region_probe(static_cast<int>(7.0 * unit), static_cast<int>(5.0 * unit));
  probe->register_root();
  const int32_t first = frame_counter;
  ASSERT_TRUE(frames_reach(first + 2));
  ASSERT_FALSE(probe->rgba.empty());
  const std::array<int, 3> blue{0, 0, 255}, black{0, 0, 0};

  // The box's edges, on a row and a column the label does not reach.
  const int row = static_cast<int>(3.8 * unit), column = static_cast<int>(5.8 * unit);
  // The row gives the left and right edge, the column the lower and upper one. Blue must match
  // exactly, so a blended pixel does not count; the tolerance of one pixel covers that and the
  // rounding of fractional edges.
  pixel_rect edges;
  for (int x = 0; x < probe->width(); ++x)
    if (probe->at(x, row) == blue) edges.add(x, row);
  for (int y = 0; y < probe->height(); ++y)
    if (probe->at(column, y) == blue) edges.add(column, y);
  // The far sides get + 1 because the rectangle is inclusive: a last blue pixel at 360 means the
  // edge lies at 361, near 6 * 60.2 = 361.4.
  EXPECT_NEAR(edges.x1, 2.0 * unit, 1.0);
  EXPECT_NEAR(edges.x2 + 1, 6.0 * unit, 1.0);
  EXPECT_NEAR(edges.y1, 2.0 * unit, 1.0);
  EXPECT_NEAR(edges.y2 + 1, 4.0 * unit, 1.0);
  EXPECT_EQ(probe->at(static_cast<int>(6.5 * unit), row), black);

  // Where the baked glyphs of the label go: pen and baseline in whole pixels.
  const double origin_x = labelled_box::pen_x + std::floor(2.0 * unit);
  // At 1024 pixels width the box corner is at 120.47. The x origin is floored before the pen is
  // added, giving 120 + 4 = 124, and the baseline after, giving floor(128.47) = 128.
  const double baseline = std::floor(2.0 * unit + labelled_box::pen_y);
  pixel_rect expected;
  double pen = 0.0;
  for (const char* c = labelled_box::text; *c; ++c) {
    const t_baked_glyph* g = g_glfont->glyph(labelled_box::size, static_cast<unsigned char>(*c));
    ASSERT_NE(g, nullptr);
    const int left = static_cast<int>(origin_x + std::floor(g->x_offset + pen + 0.5));
    // The glyph's y offset runs downwards from the baseline while window rows run upwards, so it
    // is subtracted. With an offset of -17.2 the rounded value is -17 and top is 128 + 17 = 145.
    // For a glyph 17 rows high the box then covers rows 128 to 144; top itself lies just outside,
    // hence the - 1 below.
    const int top = static_cast<int>(baseline - std::floor(g->y_offset + 0.5));
    expected.add(left, top - (g->y1 - g->y0));
    expected.add(left + (g->x1 - g->x0) - 1, top - 1);
    // The pen keeps its fraction from glyph to glyph and is rounded only for placing, so rounding
    // errors do not add up along the text.
    pen += g->advance;
  }
  // Box and background both have no red, so red above 128 can only come from the white label.
  // Faint smoothed edge pixels fall below that, which is why the bounds may lie up to three pixels
  // inside the expected ones.
  pixel_rect lit;
  int lit_count = 0;
  for (int y = 0; y < probe->height(); ++y)
    for (int x = 0; x < probe->width(); ++x)
      if (probe->at(x, y)[0] > 128) {
        lit.add(x, y);
        ++lit_count;
      }
  ASSERT_GT(lit_count, 60);
  // Inside the glyph boxes, and reaching nearly to each of their edges.
  EXPECT_GE(lit.x1, expected.x1);
  EXPECT_LE(lit.x1, expected.x1 + 3);
  EXPECT_LE(lit.x2, expected.x2);
  EXPECT_GE(lit.x2, expected.x2 - 3);
  EXPECT_GE(lit.y1, expected.y1);
  EXPECT_LE(lit.y1, expected.y1 + 3);
  EXPECT_LE(lit.y2, expected.y2);
  EXPECT_GE(lit.y2, expected.y2 - 3);
  // The crossing of the row and column used for the edges must be plain box; a label reaching it
  // would have spoiled the edge measurement.
  EXPECT_EQ(probe->at(column, row), blue);
}

// The first session sits in a block of its own, so that it is gone when the test checks that the
// skin is marked as not loaded.
TEST_F(AppStartup, SkinPictureIsAPooledTextureWithItsBottomRowFirst) {
  {
    app_session s;
    ASSERT_TRUE(s.start());
    ASSERT_TRUE(g_skin_texture.loaded);
    EXPECT_EQ(g_skin_texture.width, 512);
    EXPECT_EQ(g_skin_texture.height, 512);
    EXPECT_FLOAT_EQ(g_skin_texture.width_f, 512.0f);
    zvr_globalmediacache::t_texture record;
    ASSERT_TRUE(zvr_globalmediacache::find_pooled_texture(g_skin_texture.texture, record));
    EXPECT_EQ(record.tag, 2);  // kept until released
    // glGetTexImage writes the whole level, 512 x 512 pixels of four bytes, and takes no buffer
    // size. The width and height checks above do not stop the test, so this buffer and those
    // numbers have to change together.
    std::vector<unsigned char> texels(512 * 512 * 4);
    glBindTexture(GL_TEXTURE_2D, g_skin_texture.texture);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    // The picture's lower left corner is an opaque dark grey square; its upper left is empty.
    const unsigned char* bottom = &texels[(2 * 512 + 2) * 4];
    EXPECT_EQ((std::array<int, 4>{bottom[0], bottom[1], bottom[2], bottom[3]}),
              (std::array<int, 4>{0x3a, 0x3f, 0x46, 0xff}));
    // Row 509 is the third from the top in a texture whose row 0 is the bottom; + 3 picks the
    // alpha byte. A picture loaded upside down would swap this result with the one before.
    EXPECT_EQ(texels[(509 * 512 + 2) * 4 + 3], 0);
  }
  EXPECT_FALSE(g_skin_texture.loaded);

  // Without the picture the start goes on, and says so.
  namespace fs = std::filesystem;
  const std::string skin = zvr_test::resources_directory() + "skin";
  fs::rename(skin, skin + ".away");
  {
    zvr_test::log_capture seen;
    app_session s;
    // The result is kept and the folder put back before anything is asserted, since a failing
    // ASSERT leaves the test at once and later tests would find no skin.
    const bool started = s.start();
    fs::rename(skin + ".away", skin);
    ASSERT_TRUE(started);
    EXPECT_TRUE(seen.contains("cannot load skin texture"));
    EXPECT_FALSE(g_skin_texture.loaded);
  }
}

// What fails while the program starts (the CITP port another instance
// holds) is a record in the log and the start's note on the status line,
// never an error box that waits for a click.
TEST_F(AppStartup, AStartUpFailureIsALogLineAndAStatusNoteNotABox) {
  const int held = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(held, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  // The port stays 0 from the value initialisation, so the system picks a free one. getsockname()
  // then tells which, and it is written into the settings in host byte order.
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(::bind(held, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(held, 1), 0);
  ASSERT_EQ(::getsockname(held, reinterpret_cast<sockaddr*>(&address), &length), 0);
  struct t_close {
    int fd;
    ~t_close() { ::close(fd); }
  } close_held{held};
  // The values lead the application to open its CITP port on the very address and port held here.
  // The socket is declared before the session and therefore closed after it, so the port stays
  // taken for the session's whole life.
  zvr_test::write_settings({{"/windows/misc/", "showsplash", "0"},
                            {"/io/dmx/artnet/", "open_citp", "1"},
                            {"/io/dmx/artnet/", "networkinterface", "127.0.0.1"},
                            {"/io/dmx/artnet/", "citp_tcp_port", std::to_string(ntohs(address.sin_port))}});
  zvr_test::log_capture log;
  app_session s;
  ASSERT_TRUE(s.start());
  // wxLog may hold messages back until it is flushed; without this the search below could miss a
  // record that was already logged.
  wxLog::FlushActive();
  const auto has = [&](wxLogLevel level) {
    for (const std::string& text : log.texts(level))
      if (text.find("IO041:") != std::string::npos) return true;
    return false;
  };
  EXPECT_FALSE(has(wxLOG_Error)) << "the start-up failure went to an error box";
  EXPECT_TRUE(has(wxLOG_Status)) << "the start-up failure is not in the log";
  const zvr_linksunten* panel = zvr_get_linksunten();
  ASSERT_NE(panel, nullptr);
  EXPECT_NE(panel->status_button.text.find("Start-up: IO041:"), wxString::npos) << panel->status_button.text;
}

TEST_F(AppStartup, TitleCarriesTheShowNameAndTheSavedMark) {
  app_session s;
  ASSERT_TRUE(s.start());
  zvrFrame* main = s.app().main_frame();
  s.app().set_show_title("/shows/opening.zvr");
  EXPECT_EQ(main->GetTitle(), " Zorvander 5.2.22  /shows/opening.zvr");
  s.app().update_title_mark(false);
  // The mark is one character after the name, a star for unsaved and a space for saved. It
  // replaces the earlier mark instead of being added to it.
  EXPECT_EQ(main->GetTitle(), " Zorvander 5.2.22  /shows/opening.zvr*");
  s.app().update_title_mark(true);
  EXPECT_EQ(main->GetTitle(), " Zorvander 5.2.22  /shows/opening.zvr ");
  zvr_startup_complete = false;  // as before the monitor check
  s.app().update_title_mark(false);
  // The call asked for the star, but before the start is complete the title stays as it was, still
  // ending in the space.
  EXPECT_EQ(main->GetTitle(), " Zorvander 5.2.22  /shows/opening.zvr ");
}

TEST_F(AppStartup, KioskModeTurnsTheScreenSaverOffAgainAndLeavesNoMarkerChange) {
  zvr_test::write_settings({{"/windows/misc/", "kiosk_mode", "1"}});
  app_session s;
  ASSERT_TRUE(s.start());
  // One command comes from the ordinary start and a second, identical one with kiosk mode, so the
  // count matters here as much as the text.
  ASSERT_EQ(s.commands().size(), 2u);
  EXPECT_EQ(s.commands()[0], "xset s 0");
  EXPECT_EQ(s.commands()[1], "xset s 0");
}

// A first start makes the data folder for the operator alone.
TEST_F(AppStartup, TheDataFolderAFirstStartMakesIsTheOperatorsAlone) {
  const std::string home = zvr_test::scratch_directory() + "/first-home";
  // A folder left by an earlier run would keep its old permissions and the start would not have to
  // make it, so the home is emptied first.
  std::filesystem::remove_all(home);
  std::filesystem::create_directories(home);
  const char* before = std::getenv("HOME");
  // Copied into a string, because the pointer from getenv() may no longer be valid once setenv()
  // changes the variable.
  const std::string kept = before ? before : "";
  ::setenv("HOME", home.c_str(), 1);
  // Puts HOME back even when an ASSERT leaves the test early. It is declared before the session,
  // so the application is destroyed while HOME still points to the scratch folder.
  struct restore_home {
    std::string kept;
    ~restore_home() { ::setenv("HOME", kept.c_str(), 1); }
  } restore{kept};
  app_session s;
  ASSERT_TRUE(s.start());
  ASSERT_TRUE(zvr_test::pump_until([] { return canvas_width > 0; }));
  struct stat st {};
  const std::string folder(wxStandardPaths::Get().GetUserLocalDataDir().fn_str());
  // rfind with position 0 tests for a prefix: the folder must lie below the scratch home,
  // otherwise the permissions checked next would be those of some other folder.
  ASSERT_EQ(folder.rfind(home, 0), 0u) << folder;
  ASSERT_EQ(::stat(folder.c_str(), &st), 0);
  // The mask drops the file type bits. A folder made with mode 0777 under the common umask 022
  // would show 0755 here and fail.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  s.close();
}

TEST_F(AppStartup, RenderSizeFollowsTheOutputWindowOrTheSettings) {
  app_session s;
  ASSERT_TRUE(s.start());
  zvrSlaveframe* out = s.app().output_frame();
  ASSERT_TRUE(pump_until([&] { return out->GetClientSize() == wxSize(640, 360); }));
  int w = 0, h = 0;
  s.app().get_render_size(w, h);
  EXPECT_EQ(wxSize(w, h), wxSize(640, 360));

  g_config->set_bool("/windows/out/", "use_different_rendersize", true);
  s.app().get_render_size(w, h);
  // This test writes no rendersizeX or rendersizeY, so the answer is the default and no longer the
  // size of the window.
  EXPECT_EQ(wxSize(w, h), wxSize(320, 240));
  g_config->set_bool("/windows/out/", "use_different_rendersize", false);

  // Hidden (also by the frame handler, every frame): the stored size, at least 1.
  g_config->set_bool("/windows/out/", "showoutwin", false);
  // The window is hidden by the frame handler, not by the setting itself, so the test waits before
  // it expects the stored size to count.
  ASSERT_TRUE(pump_until([&] { return !out->IsShown(); }));
  g_config->set_int("/windows/out/", "sizeX", 800);
  g_config->set_int("/windows/out/", "sizeY", 0);
  // The stored 800 x 0 comes back as 800 x 1: each side is held at 1 or more, so a height of zero
  // never reaches the callers.
  s.app().get_render_size(w, h);
  EXPECT_EQ(wxSize(w, h), wxSize(800, 1));
}

TEST_F(AppStartup, OutputWindowRefusesToCloseAndStaysAtLeastTwoPixels) {
  app_session s;
  ASSERT_TRUE(s.start());
  zvrSlaveframe* out = s.app().output_frame();
  // The answer is queued before Close(), because the refusal shows a modal notice that would
  // otherwise wait for a person.
  zvr_modal_answers::queue_result(wxID_YES);
  out->Close();
  EXPECT_EQ(zvr_modal_answers::pending_results(), 0u);  // the notice was shown
  zvr_test::pump_events(50);
  EXPECT_TRUE(out->IsShown());
  EXPECT_EQ(s.app().output_frame(), out);

  out->SetClientSize(1, 1);
  EXPECT_TRUE(pump_until([&] { return out->GetClientSize() == wxSize(2, 2); }));
}

TEST_F(AppStartup, MainCanvasIsNeverLaidOutBelow900By600) {
  app_session s;
  ASSERT_TRUE(s.start());
  zvrFrame* main = s.app().main_frame();
  // Waits for the first layout at full width, so that a late size event from the start cannot be
  // mistaken for the result of the resize.
  ASSERT_TRUE(pump_until([&] { return canvas_width == 1024; }));
  main->SetClientSize(800, 500);
  // The canvas stops at 900 x 600 although the frame's client area is only 800 x 500, so it is
  // then larger than the area that shows it.
  EXPECT_TRUE(pump_until([&] { return main->canvas->GetClientSize() == wxSize(900, 600); }));
  EXPECT_EQ(canvas_width, 900);
  EXPECT_EQ(canvas_height, 600);
}

TEST_F(AppStartup, ResizesGiveOnePassTexturesBackWhereAsked) {
  using cache = zvr_globalmediacache;
  app_session s;
  ASSERT_TRUE(s.start());
  zvrFrame* main = s.app().main_frame();
  zvrSlaveframe* out = s.app().output_frame();
  ASSERT_TRUE(pump_until([&] { return canvas_width == 1024 && out->GetClientSize() == wxSize(640, 360); }));
  zvr_test::pump_events(50);
  cache::t_texture record;
  // In use means the pool knows the texture and does not list it as free. The lookup writes into
  // the shared record, which holds the latest texture asked for and nothing lasting.
  auto in_use = [&](uint32_t t) { return cache::find_pooled_texture(t, record) && !cache::is_free_texture(t); };
  // Released and deleted: its GL name may already serve a texture made
  // since (the kept pictures make some every frame), so the record is compared.
  auto same_texture = [&](uint32_t t, const cache::t_texture& made) {
    return cache::find_pooled_texture(t, record) && record.width == made.width && record.height == made.height &&
           record.created == made.created && record.tag == made.tag;
  };
  auto record_of = [&](uint32_t t) {
    cache::t_texture made;
    cache::find_pooled_texture(t, made);
    return made;
  };

  // The main canvas keeps them unless its setting asks.
  const uint32_t kept = cache::get_pooled_texture(16, 16, 0, 2, GL_RGBA);
  const cache::t_texture kept_made = record_of(kept);
  main->SetClientSize(1100, 700);
  ASSERT_TRUE(pump_until([] { return canvas_width == 1100; }));
  EXPECT_TRUE(in_use(kept));
  g_config->set_bool("/performance/", "do_mc_onresize_during_glcanvas_onsize", true);
  main->SetClientSize(1200, 700);
  ASSERT_TRUE(pump_until([] { return canvas_width == 1200; }));
  EXPECT_FALSE(same_texture(kept, kept_made));

  // The output window always, while it is shown.
  const uint32_t released = cache::get_pooled_texture(16, 16, 0, 2, GL_RGBA);
  const cache::t_texture released_made = record_of(released);
  out->SetClientSize(300, 200);
  ASSERT_TRUE(pump_until([&] { return out->canvas->GetClientSize() == wxSize(300, 200); }));
  zvr_test::pump_events(50);
  EXPECT_FALSE(same_texture(released, released_made));

  g_config->set_bool("/windows/out/", "showoutwin", false);
  ASSERT_TRUE(pump_until([&] { return !out->IsShown(); }));
  const uint32_t hidden = cache::get_pooled_texture(16, 16, 0, 2, GL_RGBA);
  out->SetClientSize(400, 300);
  // For a hidden window there is no state to wait for, so a fixed time is pumped to give a wrong
  // release the chance to happen.
  zvr_test::pump_events(200);
  EXPECT_TRUE(in_use(hidden));
}

TEST_F(AppStartup, StartupMessagesAreShownOnlyWhenAsked) {
  constexpr size_t steps = 27;  // "remove error counts" ... "return true"
  for (const bool on : {true, false}) {
    zvr_test::remove_config_files();
    zvr_test::write_settings({{"/stability/", "show_message_during_startup", on ? "1" : "0"}});
    // Three answers more than there are steps. With messages on, 27 of the 30 are used and 3
    // remain; a further message would leave 2, a missing one 4. With messages off all 30 remain.
    for (size_t i = 0; i < steps + 3; ++i) zvr_modal_answers::queue_result(wxID_OK);
    app_session s;
    ASSERT_TRUE(s.start());
    EXPECT_EQ(zvr_modal_answers::pending_results(), on ? 3u : steps + 3) << on;
    // Left-over answers would add to the next round's count, 33 instead of 30, and could answer
    // dialogs of a later test.
    zvr_modal_answers::clear();
  }
}

TEST_F(AppStartup, CloseStopsTheClockSavesTheSettingsAndReleasesTheStore) {
  // The error values start different from what the run should leave behind, so the zeros and
  // "noerror" checked at the end prove that they were reset and saved.
  zvr_test::write_settings({{"/stability/", "lasterrcount", "7"},
                            {"/stability/", "allerrcount", "12"},
                            {"/stability/", "lasterror", "E1: earlier"}});
  {
    app_session s;
    ASSERT_TRUE(s.start());
    // Changes a menu check during the run; it has to turn up in the saved settings as
    // do_only_warps with the value 1.
    s.app().main_frame()->GetMenuBar()->Check(6060, true);
    s.close();
    EXPECT_TRUE(zvr_shutting_down);
    // The globals are checked while the session object still exists, so it is close() that must
    // have released them and not the destructor at the end of the block.
    EXPECT_EQ(g_config, nullptr);
    EXPECT_EQ(g_heapmanager, nullptr);
    EXPECT_EQ(g_widgetregistry, nullptr);
    EXPECT_EQ(g_globalmediacache, nullptr);
    EXPECT_EQ(zvr_globalmediacache::default_texture, 0u);
    EXPECT_FALSE(Singleton<zvr_config>::exists());
    EXPECT_EQ(zvr_main_window(), nullptr);
    ASSERT_FALSE(s.commands().empty());
    EXPECT_EQ(s.commands().back(), "xset s 600");  // the screen saver comes back
  }
  EXPECT_EQ(zvr_test::saved_setting("/stability/", "lasterrcount"), "0");
  EXPECT_EQ(zvr_test::saved_setting("/stability/", "allerrcount"), "0");
  EXPECT_EQ(zvr_test::saved_setting("/stability/", "lasterror"), "noerror");
  EXPECT_EQ(zvr_test::saved_setting("/stability/", "runcount"), "1");
  EXPECT_EQ(zvr_test::saved_setting("/io/dialog_timewarp/", "do_only_warps"), "1");
  EXPECT_EQ(zvr_test::saved_setting("/windows/main/", "lastposX"), "100");
}

}  // namespace
