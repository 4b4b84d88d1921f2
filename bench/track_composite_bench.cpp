// Frame cost of the tracks' composite as the renderer asks for it every
// frame (compile_shader on each track), for 1 to 4 tracks with 0, 1, 8 or
// 16 occupied layer slots at 1280x720 and 1920x1080, beside one bare
// textured quad per occupied layer (at least one per track) into the same
// framebuffer on the same GL: what drawing the layers one by one would cost. After the first
// frame no uniform location may be asked of GL and no texture be made
// (counters gl_lookups_after_first and textures_made_after_first, both 0).
// Run under a display (xvfb-run); GL time is included through glFinish.
#include <GL/glew.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include <wx/app.h>
#include <wx/init.h>
#include <wx/log.h>

#include "gl/framebuffer_object.h"
#include "gl/glsl_proxy.h"
#include "gl/shader_cache.h"
#include "clips/clip.h"
#include "core/config.h"
#include "core/heapmanager.h"
#include "core/singleton.h"
#include "core/texture_units.h"
#include "core/textured_quad.h"
#include "gl_bench_main.h"
#include "gl_test_window.h"
#include "media/globalmediacache.h"
#include "platform/resources_dir.h"
#include "show/layer.h"
#include "show/layer_count.h"
#include "show/track.h"
#include "test_environment.h"
#include "widgets/widget_registry.h"

namespace {

namespace fs = std::filesystem;

struct bench_world {
  bench_world() {
    window = std::make_unique<zvr_test::gl_test_window>(64, 64);
    if (!window->ok()) return;
    settings = std::make_unique<SingletonAccessor<zvr_config>>();
    (*settings)->set_int("/windows/misc/", "layer_count", 16);
    (*settings)->set_bool("/windows/out/", "use_different_rendersize", true);
    reset_layer_count_cache_for_tests();
    cache = std::make_unique<zvr_globalmediacache>();
    g_widgetregistry = new zvr_widgetregistry;
    glEnableClientState(GL_VERTEX_ARRAY);
    framebuffer = std::make_unique<FramebufferObject>();
    std::vector<uint8_t> px(4 * 64 * 64, 128);
    input = zvr_globalmediacache::get_pooled_texture(64, 64, 2, 2, GL_RGBA);
    glBindTexture(GL_TEXTURE_2D, input);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 64, 64, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    for (int t = 0; t < 4; ++t) tracks.push_back(std::make_unique<zvr_track>());
  }
  ~bench_world() {
    if (!window || !window->ok()) return;
    window->make_current();
    tracks.clear();
    framebuffer.reset();
    delete g_widgetregistry;
    g_widgetregistry = nullptr;
    drop_shader_cache();
    cache.reset();
  }
  bool ok() const { return window && window->ok() && tracks.size() == 4; }

  // Every track with layers (without clips) in its first `layers` slots.
  void occupy(int layers) {
    for (auto& t : tracks) {
      t->remove_all_layers();
      t->delete_removed_layers(true);
      for (int i = 0; i < layers; ++i) t->load_clip_into_layer(i, zvr_wptr<zvr_clip>());
    }
  }
  void render_size(int w, int h) {
    (*settings)->set_int("/windows/out/", "rendersizeX", w);
    (*settings)->set_int("/windows/out/", "rendersizeY", h);
  }

  SingletonAccessor<zvr_heapmanager> heap;
  std::unique_ptr<zvr_test::gl_test_window> window;
  std::unique_ptr<SingletonAccessor<zvr_config>> settings;
  std::unique_ptr<zvr_globalmediacache> cache;
  std::unique_ptr<FramebufferObject> framebuffer;
  std::vector<std::unique_ptr<zvr_track>> tracks;
  uint32_t input = 0;
};

bench_world* world = nullptr;

// One frame of the tracks' composites, host time returned.
double composite_frame(int tracks) {
  const auto start = std::chrono::steady_clock::now();
  for (int t = 0; t < tracks; ++t) world->tracks[static_cast<std::size_t>(t)]->compile_shader();
  const double host = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  glFinish();
  zvr_globalmediacache::service_pools();
  return host;
}

// `quads` bare textured quads per track into the same framebuffer at the same size.
double bare_frame(int tracks, int quads, int w, int h) {
  const auto start = std::chrono::steady_clock::now();
  for (int t = 0; t < tracks; ++t) {
    const uint32_t out = zvr_globalmediacache::get_pooled_texture(w, h, 1, 2, GL_RGBA);
    world->tracks[static_cast<std::size_t>(t)]->framebuffer.bind();
    world->tracks[static_cast<std::size_t>(t)]->framebuffer.attach_texture(GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D,
                                                                           out, 0, 0);
    glViewport(0, 0, w, h);
    glClear(GL_COLOR_BUFFER_BIT);
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, world->input);
    for (int q = 0; q < quads; ++q) draw_multitexture_quad(1, 1.0f, 1.0f, -1.0f, 1.0f);
    world->tracks[static_cast<std::size_t>(t)]->framebuffer.unbind();
  }
  reset_texture_units();
  const double host = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  glFinish();
  zvr_globalmediacache::service_pools();
  return host;
}

void track_composite(benchmark::State& state) {
  if (!world) return state.SkipWithError("no GL");
  const int tracks = static_cast<int>(state.range(0));
  const int layers = static_cast<int>(state.range(1));
  const int w = static_cast<int>(state.range(2));
  const int h = w == 1920 ? 1080 : 720;
  world->render_size(w, h);
  world->occupy(layers);
  const int quads = std::max(layers, 1);
  composite_frame(tracks);
  bare_frame(tracks, quads, w, h);
  const int64_t lookups = uniform_locations_asked_of_gl();
  const std::size_t textures = zvr_globalmediacache::used_texture_count() + zvr_globalmediacache::free_texture_count();
  double composite_seconds = 0.0, bare_seconds = 0.0;
  for (auto _ : state) {
    state.PauseTiming();
    const auto b0 = std::chrono::steady_clock::now();
    bare_frame(tracks, quads, w, h);
    bare_seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - b0).count();
    state.ResumeTiming();
    const auto c0 = std::chrono::steady_clock::now();
    composite_frame(tracks);
    composite_seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - c0).count();
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["bare_ms"] = n > 0 ? 1000.0 * bare_seconds / n : 0.0;
  state.counters["ratio_to_bare"] = bare_seconds > 0.0 ? composite_seconds / bare_seconds : 0.0;
  state.counters["gl_lookups_after_first"] = static_cast<double>(uniform_locations_asked_of_gl() - lookups);
  state.counters["textures_made_after_first"] =
      static_cast<double>(zvr_globalmediacache::used_texture_count() + zvr_globalmediacache::free_texture_count()) -
      static_cast<double>(textures);
}

BENCHMARK(track_composite)
    ->ArgsProduct({{1, 2, 3, 4}, {0, 1, 8, 16}, {1280, 1920}})
    ->ArgNames({"tracks", "layers", "width"})
    ->UseRealTime()  // GL works on other threads: iterations by the wall clock
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return zvr_bench::run_gl_benchmarks(argc, argv, "track_composite_bench", world);
}
