// Per-frame CPU cost of 1, 16 and 64 playing clips (a still 1920x1080 medium,
// Invert and Brightness-Contrast each) against the same number of bare
// renderWithFx passes (footage and the two effects) in the same run. Aim: the
// clip's own bookkeeping adds under 10 % over its passes (clip_overhead,
// host time, the GL finished outside the timing). Run under a display.
#include <GL/glew.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include <wx/app.h>
#include <wx/init.h>
#include <wx/log.h>

#include "gl_bench_main.h"
#include "clips/clip.h"
#include "core/config.h"
#include "core/heapmanager.h"
#include "core/process_state.h"
#include "core/singleton.h"
#include "effects/effect_manager.h"
#include "gl_test_window.h"
#include "media/cached_media.h"
#include "media/globalmediacache.h"
#include "platform/resources_dir.h"
#include "test_environment.h"
#include "widgets/widget_registry.h"

namespace {

namespace fs = std::filesystem;
// The source texture, the medium's reported size and the bare passes all use these dimensions, so
// both sides of the comparison handle equally large pictures.
constexpr int k_width = 1920, k_height = 1080;

// A still picture held in one texture.
class still_medium : public zvr_cached_media {
 public:
  // The texture stays owned by bench_world, which must keep it alive as long as the medium is in
  // use.
  explicit still_medium(uint32_t texture) : texture_(texture) {
    frame_count = 1;
    frame_time = 40.0f;
    width = k_width;
    height = k_height;
  }
  int32_t get_type() const override { return 3; }
  bool openVerifyInit(const wxString&) override { return true; }
  // Hands out the same texture whatever the widget or frame, so no decoding or upload enters the
  // clips' measured time.
  void get_texture(uint32_t& texture, const zvr_wptr<zvr_widget>&, int32_t) override { texture = texture_; }

 private:
  uint32_t texture_;
};

// Declaration order matters: members are destroyed in reverse, so heap, built first, outlives the
// rest, and the window outlives the objects that use its GL context. If the window fails, the
// constructor stops early and ok() returns false because manager is still null.
struct bench_world {
  bench_world() {
    window = std::make_unique<zvr_test::gl_test_window>(64, 64);
    if (!window->ok()) return;
    settings = std::make_unique<SingletonAccessor<zvr_config>>();
    const fs::path shipped = fs::path(zvr_test::build_resources_directory()) / "effects";
    const fs::path effects = fs::path(zvr_test::resources_directory()) / "effects";
    // A link cannot be created over an existing entry, so one left by an earlier run goes first;
    // remove_all deletes a symlink itself, not the directory it points to.
    fs::remove_all(effects);
    fs::create_directories(effects.parent_path());
    std::error_code ec;
    fs::create_directory_symlink(shipped, effects, ec);
    cache = std::make_unique<zvr_globalmediacache>();
    registry = std::make_unique<zvr_widgetregistry>();
    g_widgetregistry = registry.get();
    manager = std::make_unique<zvr_effectmanager>();
    manager->scan_effects();
    g_effectmanager = manager.get();
    glEnableClientState(GL_VERTEX_ARRAY);
    std::vector<uint8_t> px(static_cast<size_t>(k_width) * k_height * 4, 128);
    glGenTextures(1, &input);
    glBindTexture(GL_TEXTURE_2D, input);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, k_width, k_height, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    medium = std::make_unique<still_medium>(input);
  }
  ~bench_world() {
    if (!window || !window->ok()) return;
    // Deleting GL textures needs their context current. The clips go before the medium because
    // they were given a raw pointer to it.
    window->make_current();
    clips.clear();
    medium.reset();
    glDeleteTextures(1, &input);
    g_effectmanager = nullptr;
    manager.reset();
    registry.reset();
    g_widgetregistry = nullptr;
    cache.reset();
  }
  bool ok() const { return window && window->ok() && manager && manager->load_effect("Invert"); }
  // Only ever grows the set: going from 1 to 16 adds 15 clips. A run may therefore find more than
  // n clips and must index just the first n.
  void make_clips(std::size_t n) {
    while (clips.size() < n) {
      auto clip = std::make_unique<zvr_clip>();
      clip->set_media(medium.get(), true);
      clip->effect_names.Clear();
      clip->effect_names.Add("Invert");
      clip->effect_names.Add("Brightness-Contrast");
      clips.push_back(std::move(clip));
    }
  }

  SingletonAccessor<zvr_heapmanager> heap;
  std::unique_ptr<zvr_test::gl_test_window> window;
  std::unique_ptr<SingletonAccessor<zvr_config>> settings;
  std::unique_ptr<zvr_globalmediacache> cache;
  std::unique_ptr<zvr_widgetregistry> registry;
  std::unique_ptr<zvr_effectmanager> manager;
  std::unique_ptr<still_medium> medium;
  std::vector<std::unique_ptr<zvr_clip>> clips;
  uint32_t input = 0;
};

bench_world* world = nullptr;

using seconds = std::chrono::duration<double>;

void clip_frames(benchmark::State& state) {
  if (!world) return state.SkipWithError("no GL");
  const auto n = static_cast<std::size_t>(state.range(0));
  world->make_clips(n);
  // Advances by 40 per frame, the medium's frame_time: the warm-up frame is at 10040, the first
  // measured one at 10080.
  double now = 10000.0;
  double clip_host = 0.0, bare_host = 0.0;
  // Needs make_clips to have run with n of at least 1, or clips[0] would not exist.
  const zvr_wptr<zvr_widget> owner(world->clips[0].get());
  const char* const chain[] = {"0-No-Effect", "Invert", "Brightness-Contrast"};
  // One untimed frame of each first: the texture pool grows to its size.
  bool warm = false;
  for (auto _ : state) {
    // Sits inside the loop because PauseTiming and ResumeTiming are valid only there; neither host
    // sum includes this frame.
    if (!warm) {
      state.PauseTiming();
      now += 40.0;
      set_frame_time(now);
      frame_counter.store(frame_counter.load() + 1);
      for (std::size_t i = 0; i < n; ++i) world->clips[i]->render_frame();
      for (std::size_t i = 0; i < n; ++i)
        for (const char* fx : chain) world->manager->renderWithFx(nullptr, k_width, k_height, world->input, fx, owner);
      glFinish();
      zvr_globalmediacache::recycle_textures(1);
      warm = true;
      state.ResumeTiming();
    }
    now += 40.0;
    set_frame_time(now);
    frame_counter.store(frame_counter.load() + 1);
    const auto c0 = std::chrono::steady_clock::now();
    for (std::size_t i = 0; i < n; ++i) world->clips[i]->render_frame();
    // Taken before glFinish, so waiting for the GPU counts in the benchmark's own time but not in
    // clip_host.
    clip_host += seconds(std::chrono::steady_clock::now() - c0).count();
    glFinish();
    zvr_globalmediacache::recycle_textures(1);

    // The bare passes are kept out of the benchmark's reported time and measured by their own
    // clock.
    state.PauseTiming();
    const auto b0 = std::chrono::steady_clock::now();
    for (std::size_t i = 0; i < n; ++i) {
      uint32_t texture = 0;
      for (const char* fx : chain) {
        const int32_t r =
            world->manager->renderWithFx(texture ? nullptr : world->medium.get(), k_width, k_height, texture ? texture : world->input,
                                         fx, owner);
        // Each result feeds the next pass, which then gets no medium. A negative result becomes 0,
        // so the next pass starts again from the medium and the input texture.
        texture = r < 0 ? 0u : static_cast<uint32_t>(r);
      }
    }
    bare_host += seconds(std::chrono::steady_clock::now() - b0).count();
    glFinish();
    zvr_globalmediacache::recycle_textures(1);
    state.ResumeTiming();
  }
  const double frames = static_cast<double>(state.iterations());
  state.counters["clip_host_ms"] = frames > 0 ? clip_host / frames * 1000.0 : 0.0;
  state.counters["bare_host_ms"] = frames > 0 ? bare_host / frames * 1000.0 : 0.0;
  // A ratio of totals, so the iteration count cancels out: 4.2 ms against 4.0 ms gives 0.05 and
  // sets under_10_percent to 1, while 4.6 against 4.0 gives 0.15 and sets it to 0.
  state.counters["clip_overhead"] = bare_host > 0.0 ? clip_host / bare_host - 1.0 : 0.0;
  state.counters["under_10_percent"] = bare_host > 0.0 && clip_host / bare_host - 1.0 < 0.10 ? 1.0 : 0.0;
}

BENCHMARK(clip_frames)->Arg(1)->Arg(16)->Arg(64)->ArgName("clips")->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return zvr_bench::run_gl_benchmarks(argc, argv, "clip_render_bench", world);
}
