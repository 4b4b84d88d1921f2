// "Load Preload" in the running program with picture folders: the places
// open one after each frame after the load, and the "Load Progress" window
// stays up while they do, its whole-load gauge moved by the bank and its
// item gauge by the picture folder and its cache check. Each report is on
// the screen at once, read back from the X server while the load goes on.
// A still opened so sits in its closed place at its stored key-in.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <wx/gauge.h>
#include <wx/stattext.h>

#include "app/main_frame.h"
#include "app/menu_ids.h"
#include "app/zvr_app.h"
#include "core/modal_answers.h"
#include "core/progress_lines.h"
#include "core/splash.h"
#include "media/cached_media.h"
#include "media/media_kinds.h"
#include "preload/load_progress_dialog.h"
#include "preload/preload_bank.h"
#include "preload/preload_bank_progress.h"
#include "preload/preload_clip.h"
#include "core/config.h"
#include "core/singleton.h"
#include "output_pictures.h"
#include "program_test.h"
#include "test_environment.h"

namespace {

namespace fs = std::filesystem;

class PreloadLoadProgress : public zvr_test::program_test {
 protected:
  void SetUp() override {
    program_test::SetUp();
    ZVR_REQUIRE_DISPLAY();
    if (!have_tool("ffmpeg")) GTEST_SKIP() << "ffmpeg missing";
  }
  void command(int id) {
    wxCommandEvent event(wxEVT_MENU, id);
    session_->app().main_frame()->ProcessWindowEvent(event);
  }
  // shot_0001.png .. shot_<count>.png of one colour in a fresh folder.
  static std::string sequence(const std::string& name, int count) {
    const fs::path folder = fs::path(zvr_test::scratch_directory()) / name;
    fs::remove_all(folder);
    fs::create_directories(folder);
    const std::string cmd = "ffmpeg -nostdin -v error -y -f lavfi -i color=red:s=8x8 -frames:v " +
                            std::to_string(count) + " '" + (folder / "shot_%04d.png").string() + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    // Decided by the operator before: read as a sequence, nothing asked.
    SingletonAccessor<zvr_config> cfg;
    const wxString path = wxString::FromUTF8(folder.string().c_str());
    cfg->set_string("/media/mediafilesettings/" + make_config_key(path) + "/", "internal_externalcodec",
                    "read_as_img_sequence");
    return (folder / "shot_0001.png").string();
  }
  // A preload file of these media, one place each; its path.
  static std::string preload_file(const std::string& name, const std::vector<std::string>& media) {
    const std::string file = (fs::path(zvr_test::scratch_directory()) / name).string();
    std::ofstream out(file);
    out << "<zorvander_preload_file version=\"3222\">";
    for (std::size_t place = 0; place < media.size(); ++place)
      out << "<clipdescription place=\"" << place << "\"><Clip movie=\"" << media[place] << "\"/></clipdescription>";
    out << "</zorvander_preload_file>";
    return file;
  }
  void close_splash() {
    // No progress window while the splash is up: its time-out, sooner.
    if (wxWindow* splash = wxWindow::FindWindowById(zvr_splash_window_id)) splash->Destroy();
    ASSERT_TRUE(zvr_test::pump_until([] { return !wxWindow::FindWindowById(zvr_splash_window_id); }));
  }
  // One frame, then the place the frame handed over opens (outside the frame).
  bool opens_after_a_frame(int place) {
    return frame() && zvr_test::pump_until([place] { return kind_at(place) != -1; });
  }

 public:
  static std::vector<const wxGauge*> gauges(const wxWindow& window) {
    std::vector<const wxGauge*> out;
    for (const wxWindow* child : window.GetChildren())
      if (auto* g = dynamic_cast<const wxGauge*>(child)) out.push_back(g);
    return out;
  }
  static wxString second_line(const wxWindow& window) {
    std::vector<const wxStaticText*> lines;
    for (const wxWindow* child : window.GetChildren())
      if (auto* t = dynamic_cast<const wxStaticText*>(child)) lines.push_back(t);
    return lines.size() == 2 ? lines[1]->GetLabel() : wxString();
  }

 protected:
  static int32_t kind_at(int place) {
    const zvr_wptr<zvr_preloadclip> clip = zvr_preloadbank::instance->get_clip(place);
    return clip && clip->media ? clip->media->get_type() : -1;
  }
};

TEST_F(PreloadLoadProgress, TheWindowStaysUpWhileThePicturesOpenAndClosesAfterTheLast) {
  if (IsSkipped()) return;
  start_program(160, 90);
  ASSERT_NE(zvr_preloadbank::instance, nullptr);
  close_splash();
  std::vector<std::string> folders;
  for (int place = 0; place < 3; ++place) folders.push_back(sequence("progress-folder-" + std::to_string(place), 450));
  const std::string file = preload_file("folders.zvrpreload", folders);

  zvr_modal_answers::queue_file(wxString::FromUTF8(file.c_str()));
  // The operator's load asks whether each folder is compressed: yes.
  for (int place = 0; place < 3; ++place) zvr_modal_answers::queue_result(wxID_OK);
  command(zvr_menu_id::load_preload);
  ASSERT_EQ(zvr_modal_answers::pending_files(), 0u);
  zvr_preloadloadprogress* window = load_progress_dialog();
  ASSERT_NE(window, nullptr) << "no window while the places are still to open";
  ASSERT_EQ(gauges(*window).size(), 2u);
  EXPECT_EQ(kind_at(0), -1) << "the places open on the frames after the load";

  // Frame by frame one place opens; the window is up meanwhile.
  const std::vector<int> overall = {0, 33};
  for (int place = 0; place < 2; ++place) {
    SCOPED_TRACE(place);
    ASSERT_TRUE(opens_after_a_frame(place));
    ASSERT_EQ(kind_at(place), media_kind::picture_folder) << "opened as a sequence, as decided";
    EXPECT_EQ(kind_at(place + 1), -1) << "one place a frame";
    ASSERT_EQ(load_progress_dialog(), window);
    EXPECT_TRUE(window->IsShown());
    const std::vector<const wxGauge*> g = gauges(*window);
    EXPECT_EQ(g[0]->GetValue(), overall[static_cast<std::size_t>(place)]) << "the whole load: places done";
    EXPECT_EQ(g[1]->GetValue(), 100) << "the item: its pictures and its cache checked";
    EXPECT_TRUE(second_line(*window).StartsWith("Check Cache: ")) << second_line(*window);
  }
  ASSERT_TRUE(opens_after_a_frame(2));
  EXPECT_EQ(kind_at(2), media_kind::picture_folder);
  EXPECT_EQ(zvr_modal_answers::pending_results(), 0u) << "the operator was asked for each folder";
  EXPECT_EQ(load_progress_lines(), nullptr) << "closed once the last place opened";
  zvr_test::pump_events(100);
  for (const wxWindow* w : wxTopLevelWindows) EXPECT_NE(w->GetLabel(), "Load Progress");
}

TEST_F(PreloadLoadProgress, AStillOpenedAfterTheFrameSitsInItsClosedPlaceAtItsStoredKeyIn) {
  if (IsSkipped()) return;
  start_program(160, 90);
  ASSERT_NE(zvr_preloadbank::instance, nullptr);
  close_splash();
  const fs::path folder = fs::path(zvr_test::scratch_directory()) / "still-place";
  fs::remove_all(folder);
  fs::create_directories(folder);
  const std::string still = (folder / "still.png").string();
  const std::string cmd = "ffmpeg -nostdin -v error -y -f lavfi -i color=red:s=8x8 -frames:v 1 '" + still + "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  const std::string file = (fs::path(zvr_test::scratch_directory()) / "still.zvrpreload").string();
  {
    std::ofstream out(file);
    out << "<zorvander_preload_file version=\"3222\"><clipdescription place=\"0\"><Clip movie=\"" << still
        << "\" currentFrame=\"0.25\"><slider_begin><Slider value=\"0.25\"/></slider_begin></Clip>"
           "</clipdescription></zorvander_preload_file>";
  }

  zvr_modal_answers::queue_file(wxString::FromUTF8(file.c_str()));
  command(zvr_menu_id::load_preload);
  ASSERT_TRUE(opens_after_a_frame(0));
  ASSERT_EQ(kind_at(0), media_kind::still_picture);
  zvr_preloadclip* clip = zvr_preloadbank::instance->get_clip(0).get();
  ASSERT_NE(clip, nullptr);
  ASSERT_FALSE(clip->settings_open);
  // Opened between two frames; the frames after it draw the closed tile and its preview.
  for (int i = 0; i < 12; ++i) {
    ASSERT_TRUE(frame());
    SCOPED_TRACE(i);
    EXPECT_FLOAT_EQ(static_cast<float>(clip->position), 0.25f);
    EXPECT_FLOAT_EQ(clip->position_indicator.getValue(), 0.25f);
    EXPECT_FLOAT_EQ(clip->position_slider.getValue(), 0.25f);
    EXPECT_FLOAT_EQ(clip->currentFrame, 0.25f * static_cast<float>(clip->media->frame_count));
  }
}

// Stands in the load's reports between the loaders and the window: each
// report goes on to the window, and the window is read back from the X
// server right after it, before the event loop runs again.
class report_reader : public zvr_load_progress_lines {
 public:
  struct t_seen {
    double item_set;     // the item gauge's fraction set, or -1 for a line
    double overall_set;  // the whole load's gauge as set when the picture was taken
    double item_shown;   // the gauges as the picture shows them
    double overall_shown;
    wxString line;
  };
  explicit report_reader(zvr_preloadloadprogress& window) : window_(&window) {}
  void set_progress_status_line(int line, const wxString& text) override {
    if (!window_) return;
    window_->show_when_due();
    window_->set_progress_status_line(line, text);
    if (line == 1) read_back(-1.0, text);  // the bank's report: both gauges, then "Preload N"
  }
  void set_progress_gauge_fraction(double fraction) override {
    if (!window_) return;
    window_->show_when_due();
    window_->set_progress_gauge_fraction(fraction);
    read_back(fraction, wxString());
  }
  std::vector<t_seen> seen;
  std::string failure;

 private:
  // The filled share of a gauge in the picture: along its row with the
  // most of the fill's blue, the blue run of the bar's whole length.
  static double shown_share(const wxImage& picture, const wxRect& r) {
    int best_blue = -1, best_length = 1;
    for (int y = std::max(0, r.y); y < std::min(picture.GetHeight(), r.GetBottom() + 1); ++y) {
      int blue = 0, first = -1, last = -1;
      const unsigned char bg = picture.GetRed(std::max(0, r.x - 5), y);
      for (int x = std::max(0, r.x); x < std::min(picture.GetWidth(), r.GetRight() + 1); ++x) {
        const int red = picture.GetRed(x, y), green = picture.GetGreen(x, y), b = picture.GetBlue(x, y);
        if (b > red + 60 && b > green + 20) ++blue;
        if (std::abs(red - bg) > 6 || std::abs(b - bg) > 6) {
          if (first < 0) first = x;
          last = x;
        }
      }
      if (blue > best_blue && first >= 0) {
        best_blue = blue;
        best_length = last - first + 1;
      }
    }
    return best_blue <= 0 ? 0.0 : static_cast<double>(best_blue) / best_length;
  }
  // This window's own X window (another test's program may show one of the same title).
  static unsigned long x_window_of(wxWindow& window) {
    using window_fn = void* (*)(void*);
    using xid_fn = unsigned long (*)(void*);
    static const auto gdk_window = reinterpret_cast<window_fn>(::dlsym(RTLD_DEFAULT, "gtk_widget_get_window"));
    static const auto xid = reinterpret_cast<xid_fn>(::dlsym(RTLD_DEFAULT, "gdk_x11_window_get_xid"));
    void* w = gdk_window && xid && window.IsShown() ? gdk_window(window.GetHandle()) : nullptr;
    return w ? xid(w) : 0;
  }
  void read_back(double item_set, const wxString& line) {
    const unsigned long x_window = x_window_of(*window_);
    wxImage picture;
    std::string why;
    if (!x_window || !zvr_test::capture_window(x_window, picture, why)) {
      failure = x_window ? why : "the window is not on the screen";
      return;
    }
    const std::vector<const wxGauge*> g = PreloadLoadProgress::gauges(*window_);
    if (g.size() != 2) return;
    seen.push_back({item_set, g[0]->GetValue() / 100.0, shown_share(picture, g[1]->GetRect()),
                    shown_share(picture, g[0]->GetRect()), line});
  }
  wxWeakRef<zvr_preloadloadprogress> window_;
};

TEST_F(PreloadLoadProgress, EachReportIsOnTheScreenAtOnceWithBothGaugesAtTheirSetFractions) {
  if (IsSkipped()) return;
  start_program(160, 90);
  ASSERT_NE(zvr_preloadbank::instance, nullptr);
  close_splash();
  const wxString red = zvr_test::write_still("progress_red", {200, 30, 30}, 16, 16);
  const wxString blue = zvr_test::write_still("progress_blue", {30, 30, 200}, 16, 16);
  const std::string file = preload_file(
      "long.zvrpreload", {red.utf8_string(), blue.utf8_string(), sequence("progress-long", 2000)});
  zvr_modal_answers::queue_file(wxString::FromUTF8(file.c_str()));
  zvr_modal_answers::queue_result(wxID_OK);  // "Compress To Hardware" for the folder
  command(zvr_menu_id::load_preload);
  zvr_preloadloadprogress* window = load_progress_dialog();
  ASSERT_NE(window, nullptr);
  report_reader reader(*window);
  set_load_progress_lines(&reader);
  struct put_back {
    ~put_back() { set_load_progress_lines(nullptr); }
  } back;
  for (int place = 0; place < 3; ++place) ASSERT_TRUE(opens_after_a_frame(place)) << place;
  ASSERT_EQ(kind_at(2), media_kind::picture_folder);
  ASSERT_TRUE(reader.failure.empty()) << reader.failure;

  // The bank's three reports: both gauges at the places done, 0, 1/3, 2/3.
  std::vector<double> overall;
  int mid_item = 0;
  for (const report_reader::t_seen& s : reader.seen) {
    SCOPED_TRACE(s.line + wxString::Format(" item %.2f overall %.2f", s.item_set, s.overall_set));
    EXPECT_NEAR(s.overall_shown, s.overall_set, 0.05) << "the whole load's gauge as set";
    if (s.item_set < 0) {
      if (!s.line.StartsWith("Preload ")) continue;  // a clip's own first line
      overall.push_back(s.overall_set);
      EXPECT_NEAR(s.item_shown, s.overall_set, 0.05) << "the bank sets the item gauge too";
    } else {
      EXPECT_NEAR(s.item_shown, s.item_set, 0.05) << "the item gauge as the pictures set it";
      if (s.item_set > 0.15 && s.item_set < 0.85) ++mid_item;
    }
  }
  ASSERT_EQ(overall.size(), 3u);
  EXPECT_NEAR(overall[1], 1.0 / 3.0, 0.01);
  EXPECT_NEAR(overall[2], 2.0 / 3.0, 0.01);
  EXPECT_GE(mid_item, 4) << "the 2000 pictures report every 400, counted and checked";
}

}  // namespace
