// Cost of one plug-in effect pass (the project's test plug-in: an invert
// with 64 shown parameters) against a bare textured quad into the same
// framebuffer, at 1920x1080 and 64x64, and the cost of a pass whose size
// changed (the owner's instance and framebuffer are made again). Aim: a
// steady pass costs at most 3.5 times the bare pass (the plug-in fills the
// power-of-two framebuffer, 2048x2048 for 1920x1080, and the registry copies
// it), and a steady pass makes no instance (instances stays 1). Run under a
// display (xvfb-run); GL time is included through glFinish.
#include <GL/glew.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <vector>

#include "gl/framebuffer_object.h"
#include "core/config.h"
#include "core/heapmanager.h"
#include "core/singleton.h"
#include "core/text_codec.h"
#include "core/texture_units.h"
#include "core/textured_quad.h"
#include "effects/effect_manager.h"
#include "effects/ffgl_bundle.h"
#include "effects/ffgl_effect.h"
#include "gl_bench_main.h"
#include "gl_test_window.h"
#include "media/globalmediacache.h"
#include "test_environment.h"
#include "widgets/widget.h"
#include "widgets/widget_registry.h"

namespace {

namespace fs = std::filesystem;

class clip_owner : public zvr_widget {
 public:
  int32_t get_type_id() const override { return 58; }
};

struct bench_world {
  bench_world() {
    window = std::make_unique<zvr_test::gl_test_window>(64, 64);
    if (!window->ok()) return;
    settings = std::make_unique<SingletonAccessor<zvr_config>>();
    const fs::path effects = fs::path(zvr_test::resources_directory()) / "effects";
    fs::remove_all(effects);
    const wxString folder = from_bytes(effects.string());
    const fs::path binary = to_bytes(ffgl_bundle_binary_path(folder, "Invert.bundle"));
    fs::create_directories(binary.parent_path());
    fs::copy_file(ZVR_FFGL_TEST_PLUGIN, binary);
    fs::permissions(binary, fs::perms::owner_all);
    cache = std::make_unique<zvr_globalmediacache>();
    g_widgetregistry = new zvr_widgetregistry;
    manager = std::make_unique<zvr_effectmanager>();
    register_ffgl_bundle(*manager, folder, "Invert.bundle");
    owner = new clip_owner;
    glEnableClientState(GL_VERTEX_ARRAY);
    for (int size : {64, 1920}) {
      const int w = size, h = size == 64 ? 64 : 1080;
      std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4, 128);
      const uint32_t t = zvr_globalmediacache::get_pooled_texture(w, h, 2, 2, GL_RGBA);
      glBindTexture(GL_TEXTURE_2D, t);
      glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
      inputs.push_back(t);
    }
  }
  ~bench_world() {
    if (!window || !window->ok()) return;
    window->make_current();
    delete owner;
    manager.reset();
    delete g_widgetregistry;
    g_widgetregistry = nullptr;
    cache.reset();
  }
  bool ok() const { return window && window->ok() && manager && !manager->find("Invert")->parameters.empty(); }
  uint32_t input(int width) const { return width == 64 ? inputs[0] : inputs[1]; }

  SingletonAccessor<zvr_heapmanager> heap;
  std::unique_ptr<zvr_test::gl_test_window> window;
  std::unique_ptr<SingletonAccessor<zvr_config>> settings;
  std::unique_ptr<zvr_globalmediacache> cache;
  std::unique_ptr<zvr_effectmanager> manager;
  clip_owner* owner = nullptr;
  std::vector<uint32_t> inputs;
};

bench_world* world = nullptr;

int height_of(int width) { return width == 64 ? 64 : 1080; }

double bare_pass(int width) {
  const auto start = std::chrono::steady_clock::now();
  const uint32_t out = zvr_globalmediacache::get_pooled_texture(width, height_of(width), 1, 2, GL_RGBA);
  world->manager->framebuffer->bind();
  world->manager->framebuffer->attach_texture(GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, out, 0, 0);
  glViewport(0, 0, width, height_of(width));
  glClear(GL_COLOR_BUFFER_BIT);
  glActiveTexture(GL_TEXTURE0);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, world->input(width));
  draw_multitexture_quad(1, 1.0f, 1.0f, -1.0f, 1.0f);
  reset_texture_units();
  glFinish();
  zvr_globalmediacache::recycle_textures(1);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double plugin_pass(int width, int pass_width) {
  const auto start = std::chrono::steady_clock::now();
  world->manager->renderWithFx(nullptr, pass_width, height_of(width), world->input(width), "Invert",
                               zvr_wptr<zvr_widget>(world->owner));
  glFinish();
  zvr_globalmediacache::recycle_textures(1);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::size_t instance_count() {
  return dynamic_cast<zvr_fxffgl*>(world->manager->find("Invert"))->instances.size();
}

void steady_pass(benchmark::State& state) {
  if (!world) return state.SkipWithError("no GL");
  const int width = static_cast<int>(state.range(0));
  plugin_pass(width, width);  // makes the owner's instance
  double plugin = 0.0, bare = 0.0;
  for (auto _ : state) {
    state.PauseTiming();
    bare += bare_pass(width);
    state.ResumeTiming();
    plugin += plugin_pass(width, width);
  }
  state.counters["ratio_to_bare"] = bare > 0.0 ? plugin / bare : 0.0;
  state.counters["instances"] = static_cast<double>(instance_count());
}

// Every pass at another size: the instance and framebuffer are made again.
void resized_pass(benchmark::State& state) {
  if (!world) return state.SkipWithError("no GL");
  const int width = static_cast<int>(state.range(0));
  int flip = 0;
  for (auto _ : state) plugin_pass(width, width - (flip ^= 1));
}

BENCHMARK(steady_pass)->Arg(64)->Arg(1920)->ArgName("width")->Unit(benchmark::kMillisecond);
BENCHMARK(resized_pass)->Arg(64)->Arg(1920)->ArgName("width")->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return zvr_bench::run_gl_benchmarks(argc, argv, "ffgl_pass_bench", world); }
