// Text media at 1920x1080: what one change of the text costs (drawing it into
// pixels with the toolkit), and what a frame costs that draws an unchanged
// text (background painted back from the buffer on the GL side, the kept
// display list called) beside a frame that uploads the text afresh. Aim: the
// replayed frame costs under a tenth of a fresh render and upload
// (replay_under_10_percent). Run under a display:
// scripts/bench.sh --display text_media_bench.
#include <GL/glew.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "core/config.h"
#include "core/heapmanager.h"
#include "core/singleton.h"
#include "gl_bench_main.h"
#include "gl_test_window.h"
#include "media/text_media.h"

namespace {

constexpr int k_width = 1920, k_height = 1080;
const char* const k_text = "The first line of a supertitle;and the second line below it";

struct bench_world {
  bench_world() {
    window = std::make_unique<zvr_test::gl_test_window>(64, 64);
    if (!window->ok()) return;
    settings = std::make_unique<SingletonAccessor<zvr_config>>();
    (*settings)->set_string("/media/text/", "font_string", "DejaVu Sans 48");
    zvr_cachedtext::set_render_size_source([](int& w, int& h) {
      w = k_width;
      h = k_height;
    });
    text = std::make_unique<zvr_cachedtext>();
    text->openVerifyInit("bench");
    text->set_text(k_text);
  }
  ~bench_world() {
    if (!window || !window->ok()) return;
    window->make_current();
    text.reset();
    zvr_cachedtext::release_shared_state();
    zvr_cachedtext::set_render_size_source(nullptr);
  }
  bool ok() const { return window && window->ok() && text; }
  void draw() {
    uint32_t texture = 0;
    text->get_texture(texture, zvr_wptr<zvr_widget>(), 1);
  }

  SingletonAccessor<zvr_heapmanager> heap;
  std::unique_ptr<zvr_test::gl_test_window> window;
  std::unique_ptr<SingletonAccessor<zvr_config>> settings;
  std::unique_ptr<zvr_cachedtext> text;
};

bench_world* world = nullptr;
using seconds = std::chrono::duration<double>;

void text_change(benchmark::State& state) {
  if (!world) return state.SkipWithError("no GL");
  for (auto _ : state) world->text->render_text();
}

// Both kinds of frame in the same run, each finished by the GL inside its timing.
void text_frames(benchmark::State& state) {
  if (!world) return state.SkipWithError("no GL");
  double replayed = 0.0, fresh = 0.0;
  world->draw();  // compiles the list
  glFinish();
  for (auto _ : state) {
    const auto r0 = std::chrono::steady_clock::now();
    world->draw();
    glFinish();
    replayed += seconds(std::chrono::steady_clock::now() - r0).count();

    state.PauseTiming();
    const auto f0 = std::chrono::steady_clock::now();
    world->text->render_text();
    world->draw();
    glFinish();
    fresh += seconds(std::chrono::steady_clock::now() - f0).count();
    state.ResumeTiming();
  }
  const double frames = static_cast<double>(state.iterations());
  state.counters["replay_ms"] = frames > 0 ? replayed / frames * 1000.0 : 0.0;
  state.counters["fresh_ms"] = frames > 0 ? fresh / frames * 1000.0 : 0.0;
  state.counters["replay_under_10_percent"] = fresh > 0.0 && replayed / fresh < 0.10 ? 1.0 : 0.0;
}

BENCHMARK(text_change)->Unit(benchmark::kMillisecond);
BENCHMARK(text_frames)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return zvr_bench::run_gl_benchmarks(argc, argv, "text_media_bench", world); }
