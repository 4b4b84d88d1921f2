// A key press on a preload place to the launched clip's first frame on the
// output, in the program started in this process as the tests start it, on
// a virtual display (scripts/bench-preload.sh). Render size 320x180,
// "framerate" 25; the keyboard device's map sends the key to the place's
// Trigger, as an operator's map would. Two places: a white still, and a
// white movie (MPEG-4, made by ffmpeg) whose decoders were preloaded as a
// playlist prepares its trigger cues. Each is pressed through the keyboard
// device's map (dispatched in the frame's IO step, after the draw).
//
//   frames  the frame clock frozen and stepped by one period per frame: 100
//           presses per place, each counted in frames from the key down to
//           the first frame whose output read-back shows the clip, then the
//           release to the first dark frame. Goal: 1 frame.
//   wall    the real frame clock: 200 presses per place at a random phase
//           of the frame, timed from the key down to the read-back that
//           shows it. Goal: within one frame period (40 ms).
//
// Usage: preload_launch_bench [frames|wall] (both without an argument).
#include <GL/glew.h>

#include <tinyxml.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <wx/event.h>
#include <wx/image.h>

#include "gl/framebuffer_object.h"
#include "gl/render_output.h"
#include "app/gl_canvas.h"
#include "app/main_frame.h"
#include "app/render.h"
#include "app/zvr_app.h"
#include "app_session.h"
#include "preload/preload_bank.h"
#include "core/process_state.h"
#include "core/zvr_clock.h"
#include "io/io_keyboard.h"
#include "io/io_mapline.h"
#include "media/cached_media.h"
#include "media/cached_pic.h"
#include "media/globalmediacache.h"
#include "program_bench_main.h"
#include "test_environment.h"
#include "widgets/key_dispatch.h"
#include "widgets/widget.h"

namespace {

using zvr_bench::mean;
using zvr_bench::percentile;
using clock_type = std::chrono::steady_clock;

constexpr int k_framerate = 25;
constexpr double k_period_ms = 1000.0 / k_framerate;

double ms_between(clock_type::time_point a, clock_type::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

// Drawn as the last root, after the renderer: reads the middle pixel of the
// output picture back each frame.
class readback_probe : public zvr_widget {
 public:
  int32_t get_type_id() const override { return 994; }
  void draw() override {
    const int red = zvr_bench::output_centre_red(fbo_);
    if (red < 0) return;
    bright = red > 160;
    seen_at = clock_type::now();
    ++draws;
  }
  // Main thread only.
  bool bright = false;
  clock_type::time_point seen_at;
  long draws = 0;

 private:
  FramebufferObject fbo_;
};

wxString white_still() {
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
  const wxString file = wxString::FromUTF8(zvr_test::scratch_directory()) + "/white_still.png";
  wxImage picture(320, 180);
  picture.SetRGB(wxRect(0, 0, 320, 180), 255, 255, 255);
  picture.SaveFile(file, wxBITMAP_TYPE_PNG);
  return file;
}

wxString white_movie() {
  const std::string file = zvr_test::scratch_directory() + "/white_movie.avi";
  const std::string command = "ffmpeg -loglevel error -y -f lavfi -i color=c=white:s=320x180:r=25 -t 8 -c:v mpeg4 -q:v 2 '" +
                              file + "'";
  if (std::system(command.c_str()) != 0) return {};
  return wxString::FromUTF8(file);
}

struct t_place {
  const char* name;
  char key;
};
// Through the keyboard device's map (dispatched in the frame's IO step).
constexpr t_place k_places[] = {{"still, IO map", 'p'}, {"movie, IO map", 'm'}};

struct running_program {
  running_program() {
    canvas = zvr_bench::start_bench_program(session, k_framerate);
    if (!canvas) return;
    bank = zvr_preloadbank::instance;
    if (!bank || !g_iokeyboard || !g_render) return;

    const wxString still = white_still();
    if (auto* pic = dynamic_cast<zvr_cached_pic*>(g_globalmediacache->get_media(still))) pic->wait_for_loader();
    bank->get_clip(0)->open_media(still, preload_reset);
    const wxString movie = white_movie();
    if (movie.empty()) {
      std::fprintf(stderr, "ffmpeg could not make the movie\n");
      return;
    }
    bank->get_clip(1)->open_media(movie, preload_reset);
    if (!bank->get_clip(0)->media || !bank->get_clip(1)->media) return;
    bank->get_clip(1)->media->preload();

    TiXmlElement map("iomap");
    for (int i = 0; i < 2; ++i) {
      t_eventmap line;
      line.keyA = 0;
      line.keyB = k_places[i].key;
      line.receiver = wxString::Format("/zvr/preload/%d/Trigger", i + 1);
      line.type = io_action_pass;
      write_mapline(line, map);
    }
    g_iokeyboard->load_maplines(map);

    probe = new readback_probe;  // owned by the registry
    probe->set_box(0.0f, 0.0f, 0.0f, 0.0f);
    probe->register_root();
    ok = true;
  }
  ~running_program() {
    zvr_clock::release();
    session.reset();
    zvr_test::remove_config_files();
  }

  void key(char code, bool down) const {
    wxKeyEvent event(down ? wxEVT_KEY_DOWN : wxEVT_KEY_UP);
    event.m_keyCode = code;
    zvr_dispatch_key_event(event, down ? 0 : 1);
  }
  // One stepped frame of the frozen clock, drawn.
  bool step() const {
    const int32_t before = frame_counter;
    zvr_clock::step_ms(k_period_ms);
    return zvr_test::pump_until([&] { return frame_counter > before; }, 2000);
  }
  // Frames until the probe reads `bright`; -1 when not within 50.
  int frames_until(bool bright) const {
    for (int n = 1; n <= 50; ++n) {
      if (!step()) return -1;
      if (probe->bright == bright) return n;
    }
    return -1;
  }

  std::unique_ptr<zvr_test::app_session> session;
  zvrGLCanvas* canvas = nullptr;
  zvr_preloadbank* bank = nullptr;
  readback_probe* probe = nullptr;
  bool ok = false;
};

void print_frames(const char* what, const std::vector<double>& v, int misses) {
  std::printf("  %-16s frames: min %.0f  mean %.2f  p99 %.0f  max %.0f  (%zu samples, %d not within 50)\n", what,
              percentile(v, 0.0), mean(v), percentile(v, 0.99), percentile(v, 1.0), v.size(), misses);
}

int run_frames(running_program& p) {
  zvr_clock::set_ms(zvr_clock::now_ms());
  for (int i = 0; i < 10; ++i) p.step();
  std::printf("frames: key down to the first output frame showing the clip, fixed-step clock (%.0f ms a frame)\n",
              k_period_ms);
  int status = 0;
  for (const t_place& place : k_places) {
    std::vector<double> on, off;
    int misses = 0;
    for (int i = 0; i < 100; ++i) {
      p.key(place.key, true);
      const int a = p.frames_until(true);
      p.key(place.key, false);
      const int b = p.frames_until(false);
      if (a < 0 || b < 0) {
        ++misses;
        if (b < 0) p.frames_until(false);
        continue;
      }
      on.push_back(a);
      off.push_back(b);
    }
    std::printf(" %s\n", place.name);
    print_frames("press to shown", on, misses);
    print_frames("release to gone", off, misses);
    if (on.empty()) status = 1;
  }
  zvr_clock::release();
  std::fflush(stdout);
  return status;
}

int run_wall(running_program& p) {
  zvr_clock::release();
  zvr_test::pump_events(1000);
  std::printf("wall: key down to the output read-back showing the clip, real frame clock at %d fps (period %.1f ms)\n",
              k_framerate, k_period_ms);
  std::mt19937 random(11);
  std::uniform_real_distribution<double> phase(0.0, k_period_ms);
  int status = 0;
  for (const t_place& place : k_places) {
    std::vector<double> latency;
    int misses = 0;
    for (int i = 0; i < 200; ++i) {
      zvr_test::pump_events(static_cast<int>(phase(random)));
      const auto pressed = clock_type::now();
      p.key(place.key, true);
      const long draws_before = p.probe->draws;
      if (zvr_test::pump_until([&] { return p.probe->draws > draws_before && p.probe->bright; }, 1000))
        latency.push_back(ms_between(pressed, p.probe->seen_at));
      else
        ++misses;
      p.key(place.key, false);
      zvr_test::pump_until([&] { return !p.probe->bright; }, 1000);
    }
    std::printf(" %s: %zu of 200 seen, %d not within 1 s\n", place.name, latency.size(), misses);
    std::printf("   ms: min %.2f  p50 %.2f  p90 %.2f  p99 %.2f  max %.2f  (goal <= %.1f)\n", percentile(latency, 0.0),
                percentile(latency, 0.5), percentile(latency, 0.9), percentile(latency, 0.99), percentile(latency, 1.0),
                k_period_ms);
    if (latency.empty()) status = 1;
  }
  std::fflush(stdout);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  return zvr_bench::run_program_bench(argc, argv, "preload_launch_bench", [](const std::string& mode) {
    running_program program;
    if (!program.ok) {
      std::fprintf(stderr, "preload_launch_bench: the program did not start with its bank, keyboard and media\n");
      return 1;
    }
    int status = 0;
    if (mode.empty() || mode == "frames") status |= run_frames(program);
    if (mode.empty() || mode == "wall") status |= run_wall(program);
    return status;
  });
}
