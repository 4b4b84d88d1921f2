// The playlist's go command and its per-frame cost, in the program started
// in this process as the tests start it, on a virtual display. Render size
// 320x180, "framerate" 25. The active container is made 8 columns x 1000
// cues: column 0 holds a trigger in every cue (a white and a grey still of
// the preload bank in turn, no fades), columns 1 to 7 auto steps, fades,
// DMX sends, timelines and empty cells. A typed cell joins the per-frame
// update set and leaves it while it has nothing to do.
//
//   go     the frame clock frozen and stepped by one period per frame: 200
//          go commands, each counted in frames from the go (between two
//          frames, as the OSC and IO steps run it) to the first frame whose
//          output read-back shows the new cue's still. Goal: 1 frame.
//   frame  the playlist's own per-frame work (its update and the run_routes
//          of every cell in the registry's update set, as it calls them), timed over
//          500 frames with nothing running and again with a clip and a
//          timeline running. Goal: idle under 0.2 ms a frame.
//
// Usage: playlist_go_bench [go|frame] (both without an argument).
#include <GL/glew.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <wx/image.h>

#include "gl/framebuffer_object.h"
#include "gl/render_output.h"
#include "app/gl_canvas.h"
#include "app/main_frame.h"
#include "app/render.h"
#include "app/zvr_app.h"
#include "app_session.h"
#include "preload/preload_bank.h"
#include "preload/preload_clip.h"
#include "controls/slider.h"
#include "core/process_state.h"
#include "core/zvr_clock.h"
#include "media/cached_pic.h"
#include "media/globalmediacache.h"
#include "playlist/playlist.h"
#include "playlist/playlist_container.h"
#include "playlist/playlist_item.h"
#include "program_bench_main.h"
#include "test_environment.h"
#include "widgets/widget.h"
#include "widgets/widget_registry.h"
#include "widgets/widget_resolver_links.h"

namespace {

using zvr_bench::mean;
using zvr_bench::percentile;
using clock_type = std::chrono::steady_clock;

constexpr int k_framerate = 25;
constexpr double k_period_ms = 1000.0 / k_framerate;
constexpr int k_columns = 8;
constexpr int k_cues = 1000;

// Drawn as the last root, after the renderer: reads the middle pixel of the
// output picture back each frame.
class readback_probe : public zvr_widget {
 public:
  int32_t get_type_id() const override { return 995; }
  void draw() override {
    const int red = zvr_bench::output_centre_red(fbo_);
    if (red >= 0) level = red;
  }
  int level = 0;  // main thread only

 private:
  FramebufferObject fbo_;
};

wxString still(const char* name, unsigned char grey) {
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
  const wxString file = wxString::FromUTF8(zvr_test::scratch_directory()) + "/" + name + ".png";
  wxImage picture(320, 180);
  picture.SetRGB(wxRect(0, 0, 320, 180), grey, grey, grey);
  picture.SaveFile(file, wxBITMAP_TYPE_PNG);
  return file;
}

// What cue q shows: place 0 (white) on even cues, place 1 (grey) on odd ones.
int level_of_cue(int q) { return q % 2 == 0 ? 255 : 100; }

struct running_program {
  running_program() {
    canvas = zvr_bench::start_bench_program(session, k_framerate, {{"/windows/misc/", "layer_default_fadein", "0"}});
    if (!canvas) return;
    zvr_preloadbank* bank = zvr_preloadbank::instance;
    if (!bank || !g_render || !widget_resolver_links().playlist) return;
    playlist = dynamic_cast<zvr_playlist*>(widget_resolver_links().playlist().get());
    if (!playlist || !playlist->active()) return;

    const wxString files[2] = {still("white", 255), still("grey", 100)};
    for (int i = 0; i < 2; ++i) {
      if (auto* pic = dynamic_cast<zvr_cached_pic*>(g_globalmediacache->get_media(files[i]))) pic->wait_for_loader();
      bank->get_clip(i)->open_media(files[i], preload_reset);
      if (!bank->get_clip(i)->media) return;
    }
    build_grid();

    probe = new readback_probe;  // owned by the registry
    probe->set_box(0.0f, 0.0f, 0.0f, 0.0f);
    probe->register_root();
    ok = true;
  }
  ~running_program() {
    zvr_clock::release();
    receiver.reset();
    session.reset();
    zvr_test::remove_config_files();
  }

  void build_grid() {
    zvr_playlistcontainer& c = *playlist->active();
    c.resize(k_columns, k_cues);
    receiver = std::make_unique<zvr_slider>();
    receiver->set_name("/zvr/benchreceiver");
    for (int q = 0; q < k_cues; ++q) {
      zvr_playlistitem& trigger = *c.get_item(0, q);
      trigger.set_type(playlistitem_trigger);
      trigger.PreloadIndex = q % 2 + 1;
      trigger.PreloadIndexString.clear();
      trigger.FadeInTime = 0;
      trigger.FadeOutTime = 0;
      trigger.ClipTriggerMode = "manual";
      for (int col = 1; col < k_columns; ++col) {
        zvr_playlistitem& cell = *c.get_item(col, q);
        switch ((q + col) % 5) {
          case 0:
            cell.set_type(playlistitem_fade);
            cell.FadeTargetValue = 1.0;
            break;
          case 1:
            cell.set_type(playlistitem_send_dmx);
            cell.DMXChannel = 1;
            break;
          case 2:
            cell.set_type(playlistitem_timeline);
            cell.TimelineReceiver = "/zvr/benchreceiver";
            cell.TimelineStopBehavior = 2;
            break;
          default:
            break;  // empty
        }
      }
    }
    c.set_current_cue(0, false);
  }

  // One stepped frame of the frozen clock, drawn.
  bool step() const {
    const int32_t before = frame_counter;
    zvr_clock::step_ms(k_period_ms);
    return zvr_test::pump_until([&] { return frame_counter > before; }, 2000);
  }
  // Frames until the probe reads `level` (within 8); -1 when not within 50.
  int frames_until_level(int level) const {
    for (int n = 1; n <= 50; ++n) {
      if (!step()) return -1;
      if (std::abs(probe->level - level) <= 8) return n;
    }
    return -1;
  }
  // The playlist's own per-frame work, as the update set calls it, in ms:
  // the playlist's update (time code chase, deferred go) and the cells'.
  void per_frame_ms(double& playlist_ms, double& cells_ms) const {
    // The cells the registry will call this frame, found outside the timing.
    std::vector<zvr_playlistitem*> members;
    for (const zvr_playlistcolumn& column : playlist->active()->columns)
      for (const zvr_wptr<zvr_playlistitem>& cell : column)
        if (g_widgetregistry->in_update_set(cell.get())) members.push_back(cell.get());
    const auto start = clock_type::now();
    playlist->run_routes();
    const auto between = clock_type::now();
    for (zvr_playlistitem* cell : members) cell->run_routes();
    const auto end = clock_type::now();
    playlist_ms = std::chrono::duration<double, std::milli>(between - start).count();
    cells_ms = std::chrono::duration<double, std::milli>(end - between).count();
  }
  // Over `frames` stepped frames: the whole, the playlist's part and the cells' part.
  void sample(int frames, std::vector<double>& whole, std::vector<double>& own, std::vector<double>& cells) const {
    for (int i = 0; i < frames; ++i) {
      double a = 0.0, b = 0.0;
      per_frame_ms(a, b);
      whole.push_back(a + b);
      own.push_back(a);
      cells.push_back(b);
      step();
    }
  }

  std::unique_ptr<zvr_test::app_session> session;
  std::unique_ptr<zvr_slider> receiver;
  zvrGLCanvas* canvas = nullptr;
  zvr_playlist* playlist = nullptr;
  readback_probe* probe = nullptr;
  bool ok = false;
};

int run_go(running_program& p) {
  zvr_clock::set_ms(zvr_clock::now_ms());
  for (int i = 0; i < 10; ++i) p.step();
  std::printf("go: go command to the first output frame showing the new cue, fixed-step clock (%.0f ms a frame), "
              "%d columns x %d cues\n",
              k_period_ms, k_columns, k_cues);
  std::vector<double> frames;
  int misses = 0;
  for (int i = 0; i < 200; ++i) {
    const int cue = p.playlist->active()->current_cue;
    p.playlist->go();
    const int n = p.frames_until_level(level_of_cue(cue));
    if (n < 0)
      ++misses;
    else
      frames.push_back(n);
  }
  std::printf("  frames: min %.0f  mean %.2f  p99 %.0f  max %.0f  (%zu samples, %d not within 50; goal 1)\n",
              percentile(frames, 0.0), mean(frames), percentile(frames, 0.99), percentile(frames, 1.0), frames.size(),
              misses);
  zvr_clock::release();
  std::fflush(stdout);
  return frames.empty() ? 1 : 0;
}

void print_cost(const char* what, const std::vector<double>& v) {
  std::printf("  %-8s ms a frame: p50 %.4f  mean %.4f  p99 %.4f  max %.4f  (%zu frames)\n", what, percentile(v, 0.5),
              mean(v), percentile(v, 0.99), percentile(v, 1.0), v.size());
}

int run_frame(running_program& p) {
  zvr_clock::set_ms(zvr_clock::now_ms());
  std::printf("frame: the playlist's per-frame work, %d columns x %d cues (goal idle < 0.2 ms)\n", k_columns, k_cues);
  zvr_playlistcontainer& c = *p.playlist->active();
  c.stop_all_items();
  c.set_current_cue(0, false);
  for (int i = 0; i < 5; ++i) p.step();
  std::vector<double> idle, idle_own, idle_cells;
  p.sample(500, idle, idle_own, idle_cells);
  print_cost("idle", idle);
  print_cost(" update", idle_own);
  print_cost(" cells", idle_cells);

  // Three go commands: cue 2's still plays and its timeline (column 5) runs.
  for (int q = 0; q < 3; ++q) p.playlist->go();
  std::vector<double> running, running_own, running_cells;
  p.sample(500, running, running_own, running_cells);
  print_cost("running", running);
  print_cost(" update", running_own);
  print_cost(" cells", running_cells);
  zvr_clock::release();
  std::fflush(stdout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return zvr_bench::run_program_bench(argc, argv, "playlist_go_bench", [](const std::string& mode) {
    running_program program;
    if (!program.ok) {
      std::fprintf(stderr, "playlist_go_bench: the program did not start with its playlist, bank and stills\n");
      return 1;
    }
    int status = 0;
    if (mode.empty() || mode == "go") status |= run_go(program);
    if (mode.empty() || mode == "frame") status |= run_frame(program);
    return status;
  });
}
