// The output renderer's cost in the running program, started in this
// process as the tests start it, on a virtual display (scripts/bench-output.sh).
//
//   pass   the renderer's whole draw (compositing, the final effect
//          "0-No-Effect", the keystone pass without elements, the taps) at
//          1920x1080 with 4 tracks, one full-size still on each, timed inside
//          real frames: host time to the draw's return and wall time with
//          glFinish; beside one bare full-screen textured quad into a
//          1920x1080 texture in the same frames. Goal: at most 3x the quad.
//   cycle  the frame cycle on the real clock at "framerate" 60 with 4 tracks
//          of 4 stills at 1280x720: frames per second, the period's jitter
//          between drawn frames and the lateness of each frame behind its
//          scheduled tick, 99th percentiles, and how much of the period
//          the main window's roots take. Goal: 60 fps, jitter under 2 ms.
//   roots  where the main window's frame goes: each root's draw, glFinish
//          between them (not run without the argument).
//   movies the frame cycle at "framerate" 60 with 4 tracks of 4 movies
//          (480x270 at 30 pictures a second, opaque BGRA frames, every
//          picture new) at 1280x720, first with every clip drawing its own
//          footage pass, then with the clips handing their movies' textures
//          straight to the tracks (not run without the argument).
//
// Pass and cycle run twice in the same program: with the unchanged stills'
// pictures kept, and with every still touched before each frame (its effect
// list one empty slot longer or shorter), which draws every clip, track and
// the composite anew, as before pictures were kept.
//
// Usage: output_pass_bench [pass|cycle|roots|movies] (pass and cycle without an argument).
#include <GL/glew.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include <wx/app.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>

#include "app/frame_clock.h"
#include "gl/framebuffer_object.h"
#include "app/gl_canvas.h"
#include "app/main_frame.h"
#include "app/render.h"
#include "app/zvr_app.h"
#include "app_session.h"
#include "clips/clip.h"
#include "controls/lower_left_panel.h"
#include "core/matrix_stack.h"
#include "core/process_state.h"
#include "core/textured_quad.h"
#include "core/zvr_clock.h"
#include "media/globalmediacache.h"
#include "platform/resources_dir.h"
#include "program_bench_main.h"
#include "show/layer.h"
#include "show/track.h"
#include "show/track_manager.h"
#include "test_environment.h"
#include "widgets/widget.h"
#include "widgets/widget_registry.h"

namespace {

using zvr_bench::mean;
using zvr_bench::percentile;

using clock_type = std::chrono::steady_clock;

double ms_since(clock_type::time_point t) {
  return std::chrono::duration<double, std::milli>(clock_type::now() - t).count();
}

// Drawn as a root right before the renderer: drains GL and starts the clock.
class pass_start : public zvr_widget {
 public:
  int32_t get_type_id() const override { return 990; }
  void draw() override {
    glFinish();
    started = clock_type::now();
  }
  clock_type::time_point started;
};

// Drawn right after the renderer: its host and wall time, then a bare
// full-screen textured quad of the same size timed the same way.
class pass_end : public zvr_widget {
 public:
  explicit pass_end(const pass_start& start) : start_(start) {}
  ~pass_end() override {
    if (target_) zvr_globalmediacache::release_pooled_texture(target_);
  }
  int32_t get_type_id() const override { return 991; }
  void draw() override {
    if (!measuring) return;
    host_ms.push_back(ms_since(start_.started));
    glFinish();
    wall_ms.push_back(ms_since(start_.started));
    bare_quad();
  }

  bool measuring = false;
  int width = 1920, height = 1080;
  std::vector<double> host_ms, wall_ms, bare_host_ms, bare_wall_ms;

 private:
  void bare_quad() {
    const uint32_t source = g_render ? g_render->output_texture : 0;
    if (!source) return;
    if (!target_) target_ = zvr_globalmediacache::get_pooled_texture(width, height, 2, 2, GL_RGBA);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    const auto t0 = clock_type::now();
    fbo_.bind();
    fbo_.attach_texture(GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, target_, 0, 0);
    glViewport(0, 0, width, height);
    matrix_mode(GL_PROJECTION);
    matrix_push();
    matrix_load_identity();
    matrix_ortho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 1.0f);
    matrix_mode(GL_MODELVIEW);
    matrix_push();
    matrix_load_identity();
    glClear(GL_COLOR_BUFFER_BIT);
    draw_textured_rect({0.0f, 0.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 1.0f, 1.0f}, source, false, white_color, white_color);
    matrix_pop();
    matrix_mode(GL_PROJECTION);
    matrix_pop();
    matrix_mode(GL_MODELVIEW);
    fbo_.unbind();
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    bare_host_ms.push_back(ms_since(t0));
    glFinish();
    bare_wall_ms.push_back(ms_since(t0));
  }

  const pass_start& start_;
  FramebufferObject fbo_;
  uint32_t target_ = 0;
};

struct running_program;
void touch_every_still(running_program& program);

// Drawn last in every frame: when it ran and how long after its tick; with
// `touch`, every still is touched for the next frame.
class cycle_probe : public zvr_widget {
 public:
  int32_t get_type_id() const override { return 992; }
  void draw() override {
    if (touch) touch_every_still(*touch);
    if (!measuring) return;
    drawn_at.push_back(clock_type::now());
    lateness_ms.push_back(zvr_frame_clock_now_ms() - zvr_tick_stamp.load());
    if (start && start->measuring)
      roots_ms.push_back(std::chrono::duration<double, std::milli>(drawn_at.back() - start->at).count());
  }
  // Drawn first in every frame: when the roots' drawing began.
  struct first_root : public zvr_widget {
    int32_t get_type_id() const override { return 994; }
    void draw() override { at = clock_type::now(); measuring = true; }
    clock_type::time_point at;
    bool measuring = false;
  };
  running_program* touch = nullptr;
  first_root* start = nullptr;
  std::vector<double> roots_ms;  // first to last root, host time
  bool measuring = false;
  std::vector<clock_type::time_point> drawn_at;
  std::vector<double> lateness_ms;
};

// Drawn between two roots: the host time (to this draw) and the wall time
// (to the end of glFinish) since the timer before it.
class root_timer : public zvr_widget {
 public:
  root_timer(std::vector<double>& host, std::vector<double>& wall) : host_(host), wall_(wall) {}
  int32_t get_type_id() const override { return 993; }
  void draw() override {
    const auto called = clock_type::now();
    glFinish();
    const auto now = clock_type::now();
    if (previous && measuring) {
      host_.push_back(std::chrono::duration<double, std::milli>(called - previous->at).count());
      wall_.push_back(std::chrono::duration<double, std::milli>(now - previous->at).count());
    }
    at = now;
  }
  root_timer* previous = nullptr;
  bool measuring = false;
  clock_type::time_point at;

 private:
  std::vector<double>& host_;
  std::vector<double>& wall_;
};

// A one-colour still of w x h in the scratch folder. No digits end its name:
// the media cache would offer to read numbered files as a sequence.
wxString still(int i, int w, int h) {
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
  const wxString file =
      wxString::FromUTF8(zvr_test::scratch_directory()) + wxString::Format("/still_%c.png", static_cast<char>('a' + i));
  wxImage picture(w, h);
  picture.SetRGB(wxRect(0, 0, w, h), static_cast<unsigned char>(40 + 13 * i), static_cast<unsigned char>(200 - 9 * i),
                 static_cast<unsigned char>(90 + 5 * i));
  picture.SaveFile(file, wxBITMAP_TYPE_PNG);
  return file;
}

// A looping movie of opaque BGRA frames in the scratch folder, its picture
// changing every frame; empty when ffmpeg failed.
wxString movie(int i) {
  const std::string file = zvr_test::scratch_directory() + "/movie_" + static_cast<char>('a' + i) + ".nut";
  const std::string command = "ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=480x270:rate=30 -t 4 "
                              "-c:v rawvideo -pix_fmt bgr0 '" + file + "'";
  if (std::system(command.c_str()) != 0) return wxString();
  return wxString::FromUTF8(file);
}

// The program with 4 tracks of `layers` stills of the render size each (or
// movies).
struct running_program {
  running_program(int w, int h, int layers, int framerate, bool frozen, bool movies = false) {
    zvr_test::remove_config_files();
    if (frozen) zvr_clock::set_ms(10000.0);
    zvr_test::write_settings({{"/windows/out/", "use_different_rendersize", "1"},
                              {"/windows/out/", "rendersizeX", std::to_string(w)},
                              {"/windows/out/", "rendersizeY", std::to_string(h)},
                              {"/windows/misc/", "track_count", "4"},
                              {"/performance/", "framerate", std::to_string(framerate)}});
    session = std::make_unique<zvr_test::app_session>();
    if (!session->start()) return;
    canvas = session->app().main_frame()->canvas;
    if (!zvr_test::pump_until([] { return canvas_width > 0; }, 5000)) return;
    canvas->SetCurrent(*session->app().get_glcontext());
    zvr_trackmanager* manager = zvr_trackmanager::instance;
    if (!manager || manager->tracks.size() != 4 || !g_render) return;
    for (int t = 0; t < 4; ++t) {
      for (int l = 0; l < layers; ++l) {
        zvr_cached_media* medium = g_globalmediacache->get_media(movies ? movie((4 * t + l) % 4)
                                                                        : still(4 * t + l, w, h));
        if (!medium) return;
        clips.push_back(std::make_unique<zvr_clip>());
        clips.back()->set_media(medium, true);
        if (!manager->place_clip(zvr_wptr<zvr_clip>(clips.back().get()), t, l)) return;
      }
    }
    ok = true;
  }
  ~running_program() {
    clips.clear();
    session.reset();
    zvr_clock::release();
    zvr_test::remove_config_files();
  }
  // One frame on the frozen clock.
  bool frame() {
    const int32_t before = frame_counter;
    zvr_clock::step_ms(40.0);
    return zvr_test::pump_until([&] { return frame_counter > before; }, 5000);
  }

  std::unique_ptr<zvr_test::app_session> session;
  zvrGLCanvas* canvas = nullptr;
  std::vector<std::unique_ptr<zvr_clip>> clips;
  bool ok = false;
};

// Every still's effect list one empty slot longer or shorter: the same
// picture, but inputs that differ from the last frame's, so every clip is
// rendered anew. A clip that hands its medium on to its track keeps the
// track's inputs through that: the tracks also forget their kept composites,
// so that every track and the composite are drawn anew as if nothing were kept.
void touch_every_still(running_program& program) {
  for (const std::unique_ptr<zvr_clip>& c : program.clips) {
    if (c->effect_names.size() > 1)
      c->effect_names.RemoveAt(1);
    else
      c->effect_names.Add("0-No-Effect");
  }
  if (zvr_trackmanager::instance)
    for (const zvr_wptr<zvr_track>& t : zvr_trackmanager::instance->tracks)
      if (t) t->kept_composite.forget();
}

// 200 frames with the probes around the renderer; redrawn: every still touched before each.
void measure_pass(running_program& program, pass_end& end, bool redrawn, const char* title) {
  end.host_ms.clear();
  end.wall_ms.clear();
  end.bare_host_ms.clear();
  end.bare_wall_ms.clear();
  for (int i = 0; i < 20; ++i) {
    if (redrawn) touch_every_still(program);
    if (!program.frame()) return;
  }
  end.measuring = true;
  for (int i = 0; i < 200; ++i) {
    if (redrawn) touch_every_still(program);
    if (!program.frame()) break;
  }
  end.measuring = false;
  std::printf("output pass at 1920x1080, 4 tracks, %s, %zu frames (ms, mean / p99)\n", title, end.host_ms.size());
  std::printf("  renderer draw  host %.3f / %.3f   wall (glFinish) %.3f / %.3f\n", mean(end.host_ms),
              percentile(end.host_ms, 0.99), mean(end.wall_ms), percentile(end.wall_ms, 0.99));
  std::printf("  bare quad      host %.3f / %.3f   wall (glFinish) %.3f / %.3f\n", mean(end.bare_host_ms),
              percentile(end.bare_host_ms, 0.99), mean(end.bare_wall_ms), percentile(end.bare_wall_ms, 0.99));
  const double ratio = mean(end.bare_wall_ms) > 0.0 ? mean(end.wall_ms) / mean(end.bare_wall_ms) : 0.0;
  std::printf("  ratio to the bare quad (wall) %.2f (goal <= 3)\n", ratio);
}

int run_pass() {
  running_program program(1920, 1080, 1, 25, true);
  if (!program.ok) {
    std::fprintf(stderr, "pass: the program did not start with its tracks\n");
    return 1;
  }
  // The probes around the renderer: layer manager, tracks, start, renderer, end, panel.
  auto* start = new pass_start;  // owned by the registry
  auto* end = new pass_end(*start);
  start->set_box(0.0f, 0.0f, 0.0f, 0.0f);
  end->set_box(0.0f, 0.0f, 0.0f, 0.0f);
  start->register_root();
  g_render->register_root();
  end->register_root();
  if (zvr_linksunten* panel = zvr_get_linksunten()) panel->register_root();
  for (int i = 0; i < 20; ++i)
    if (!program.frame()) return 1;  // the stills read and everything warm
  std::fflush(stdout);
  measure_pass(program, *end, false, "unchanged stills (kept pictures)");
  const double kept_ratio = mean(end->bare_wall_ms) > 0.0 ? mean(end->wall_ms) / mean(end->bare_wall_ms) : 0.0;
  measure_pass(program, *end, true, "every still drawn anew each frame");
  const double renderer_ms = mean(end->wall_ms), bare_ms = mean(end->bare_wall_ms);

  // The tracks' own passes, which the draw runs first, alone between frames.
  program.canvas->SetCurrent(*program.session->app().get_glcontext());
  std::vector<double> tracks_ms;
  for (int i = 0; i < 50; ++i) {
    for (const zvr_wptr<zvr_track>& t : zvr_trackmanager::instance->tracks) t->kept_composite.forget();
    glFinish();
    const auto t0 = clock_type::now();
    for (const zvr_wptr<zvr_track>& t : zvr_trackmanager::instance->tracks) t->compile_shader();
    glFinish();
    tracks_ms.push_back(ms_since(t0));
    zvr_globalmediacache::service_pools();
  }
  std::printf("  of which the 4 tracks' own passes (wall) %.3f / %.3f\n", mean(tracks_ms), percentile(tracks_ms, 0.99));

  // The clips' own frames, which the draw renders before the tracks.
  std::vector<double> clips_ms;
  for (int i = 0; i < 50; ++i) {
    touch_every_still(program);
    glFinish();
    ++frame_counter;  // a clip renders once per frame
    const auto t0 = clock_type::now();
    for (const zvr_wptr<zvr_track>& t : zvr_trackmanager::instance->tracks)
      for (const zvr_wptr<zvr_layer>& l : t->layers)
        if (l && l->clip) l->clip->render_frame();
    glFinish();
    clips_ms.push_back(ms_since(t0));
    zvr_globalmediacache::service_pools();
  }
  std::printf("  of which the clips' own frames (wall) %.3f / %.3f\n", mean(clips_ms), percentile(clips_ms, 0.99));
  // What the output adds to the clips and tracks: composite, final effect,
  // keystone pass, taps, preview and panel.
  const double output_only = renderer_ms - mean(tracks_ms) - mean(clips_ms);
  std::printf("  output pass without the clips and tracks (wall) %.3f, %.2f x the bare quad (goal <= 3)\n",
              output_only, bare_ms > 0.0 ? output_only / bare_ms : 0.0);
  std::printf("ratio to the bare quad: %.2f with unchanged pictures kept, %.2f with every still drawn anew\n",
              kept_ratio, bare_ms > 0.0 ? renderer_ms / bare_ms : 0.0);
  // The rows of the performance issue, with its goals.
  std::printf("output pass, 4 tracks at 1080p, pictures kept: %.2f x one bare full-screen quad (goal <= 1.0)\n",
              kept_ratio);
  std::printf("output pass, every still drawn anew: %.2f x the same quad (goal <= 6.0)\n",
              bare_ms > 0.0 ? renderer_ms / bare_ms : 0.0);
  std::fflush(stdout);
  return 0;
}

// 10 s of the real clock; redrawn: every still touched before each frame.
void measure_cycle(running_program& program, cycle_probe& probe, bool redrawn, const char* title) {
  probe.drawn_at.clear();
  probe.lateness_ms.clear();
  probe.roots_ms.clear();
  probe.touch = redrawn ? &program : nullptr;
  zvr_test::pump_events(2000);  // the stills read, the clock settled
  const int32_t first = frame_counter;
  probe.measuring = true;
  const auto t0 = clock_type::now();
  zvr_test::pump_events(10000);
  const double seconds = ms_since(t0) / 1000.0;
  probe.measuring = false;
  probe.touch = nullptr;
  const int32_t frames = frame_counter - first;
  std::vector<double> jitter;
  for (std::size_t i = 1; i < probe.drawn_at.size(); ++i) {
    const double period = std::chrono::duration<double, std::milli>(probe.drawn_at[i] - probe.drawn_at[i - 1]).count();
    jitter.push_back(std::abs(period - 1000.0 / 60.0));
  }
  std::printf("frame cycle at 1280x720, 4 tracks x 4 layers, framerate 60, %s, %.1f s\n", title, seconds);
  std::printf("  %.2f frames per second (%d frames)\n", frames / seconds, frames);
  std::printf("  period jitter between drawn frames: p50 %.3f ms, p99 %.3f ms (goal < 2)\n", percentile(jitter, 0.5),
              percentile(jitter, 0.99));
  std::printf("  frame behind its scheduled tick: p50 %.3f ms, p99 %.3f ms\n", percentile(probe.lateness_ms, 0.5),
              percentile(probe.lateness_ms, 0.99));
  // The rest of a frame's period: the swaps, the output window, the upkeep and the wait for the tick.
  std::printf("  main window roots drawn (host): mean %.3f ms, p99 %.3f ms; the rest of the period: mean %.3f ms\n",
              mean(probe.roots_ms), percentile(probe.roots_ms, 0.99),
              frames > 0 ? seconds * 1000.0 / frames - mean(probe.roots_ms) : 0.0);
  std::fflush(stdout);
}

// The probe's roots in the registry, which owns them: its first root goes to
// the front, every other root is raised after it, the probe last.
cycle_probe* install_cycle_probe() {
  auto* probe = new cycle_probe;  // owned by the registry
  probe->set_box(0.0f, 0.0f, 0.0f, 0.0f);
  probe->register_root();
  auto* start = new cycle_probe::first_root;
  start->set_box(0.0f, 0.0f, 0.0f, 0.0f);
  start->register_root();
  const std::vector<zvr_wptr<zvr_widget>> roots = g_widgetregistry->root_list();
  for (const zvr_wptr<zvr_widget>& r : roots)
    if (r.get() != start) g_widgetregistry->raise_root(r);
  probe->start = start;
  return probe;
}

int run_cycle() {
  running_program program(1280, 720, 4, 60, false);
  if (!program.ok) {
    std::fprintf(stderr, "cycle: the program did not start with its tracks\n");
    return 1;
  }
  cycle_probe* const probe = install_cycle_probe();
  measure_cycle(program, *probe, false, "unchanged stills (kept pictures)");
  measure_cycle(program, *probe, true, "every still drawn anew each frame");
  return 0;
}

// Where the main window's frame goes: every root's draw timed with glFinish.
int run_roots() {
  running_program program(1280, 720, 4, 60, false);
  if (!program.ok) {
    std::fprintf(stderr, "roots: the program did not start with its tracks\n");
    return 1;
  }
  const std::vector<zvr_wptr<zvr_widget>> roots = g_widgetregistry->root_list();
  std::vector<std::vector<double>> host(roots.size() + 1), times(roots.size() + 1);
  std::vector<root_timer*> timers;
  auto* first = new root_timer(host[roots.size()], times[roots.size()]);  // owned by the registry
  first->set_box(0.0f, 0.0f, 0.0f, 0.0f);
  first->register_root();
  timers.push_back(first);
  for (std::size_t i = 0; i < roots.size(); ++i) {
    g_widgetregistry->raise_root(roots[i]);
    auto* timer = new root_timer(host[i], times[i]);
    timer->set_box(0.0f, 0.0f, 0.0f, 0.0f);
    timer->previous = timers.back();
    timer->register_root();
    timers.push_back(timer);
  }
  zvr_test::pump_events(2000);
  for (root_timer* t : timers) t->measuring = true;
  zvr_test::pump_events(5000);
  for (root_timer* t : timers) t->measuring = false;
  std::printf("main window roots at 1280x720, 4 tracks x 4 stills (ms, mean / p99)\n");
  for (std::size_t i = 0; i < roots.size(); ++i) {
    const zvr_widget* w = roots[i].get();
    std::printf("  root %2zu type %3d  host %7.3f / %7.3f  wall (glFinish) %7.3f / %7.3f\n", i,
                w ? w->get_type_id() : -1, mean(host[i]), percentile(host[i], 0.99), mean(times[i]),
                percentile(times[i], 0.99));
  }
  return 0;
}

}  // namespace

// The cycle with movies: each clip's own passes against the movies'
// textures handed straight to the tracks, in the same program.
int run_movies() {
  running_program program(1280, 720, 4, 60, false, true);
  if (!program.ok) {
    std::fprintf(stderr, "movies: the program did not start with its tracks\n");
    return 1;
  }
  cycle_probe* const probe = install_cycle_probe();
  for (const std::unique_ptr<zvr_clip>& c : program.clips) c->direct_picture_allowed = false;
  measure_cycle(program, *probe, false, "movies, every clip drawing its own footage pass");
  for (const std::unique_ptr<zvr_clip>& c : program.clips) c->direct_picture_allowed = true;
  measure_cycle(program, *probe, false, "movies, the movies' textures straight to the tracks");
  int direct = 0;
  for (const std::unique_ptr<zvr_clip>& c : program.clips) direct += c->direct_picture;
  std::printf("  %d of %zu clips handed their movie's texture on\n", direct, program.clips.size());
  return 0;
}

int main(int argc, char** argv) {
  return zvr_bench::run_program_bench(argc, argv, "output_pass_bench", [](const std::string& mode) {
    int status = 0;
    if (mode.empty() || mode == "pass") status |= run_pass();
    if (mode.empty() || mode == "cycle") status |= run_cycle();
    if (mode == "roots") status |= run_roots();
    if (mode == "movies") status |= run_movies();
    return status;
  });
}
