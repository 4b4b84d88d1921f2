// The keystone pass's elements at 1920x1080 (scripts/bench-keystone.sh).
//
//   elements   1, 10 and 100 elements of 8 x 8 pivots (precision 16), side
//              by side in a grid over the output or stacked each over the
//              whole output, drawn as the output pass draws them, beside one
//              bare textured quad per element in the same places, in the
//              same run (interleaved). Goal: at most 1.5x the bare quads.
//              (Stacked, llvmpipe drops what a later quad covers whole tile
//              by tile, which a grid of small triangles rarely does.)
//   rebuild    the CPU mesh of one 8 x 8 element rebuilt after one pivot
//              moved, as while it is dragged, at precisions 16, 32 and 128.
//              Goal: under 0.2 ms a rebuild.
// Sources several elements share are rendered once per frame: see the
// element list's test; the pass here shows one bound texture.
#include <GL/glew.h>

#include <chrono>
#include <memory>
#include <vector>

#include "core/gl_state_cache.h"
#include "core/matrix_stack.h"
#include "gl_bench_main.h"
#include "gl_bench_textures.h"
#include "keystone_bench_world.h"
#include "keystone/keystone_element.h"
#include "keystone/keystone_element_list.h"

namespace {

constexpr int k_width = 1920, k_height = 1080;
using rect = zvr_keystone2element::rect;

struct bench_world : zvr_bench::keystone_bench_base {
  bench_world() {
    if (!ok()) return;
    zvr_bench::make_render_target(k_width, k_height, target, fbo);
    source = zvr_bench::make_pattern_texture(k_width, k_height);
  }
  ~bench_world() {
    if (!ok()) return;
    window->make_current();
    glDeleteFramebuffers(1, &fbo);
    glDeleteTextures(1, &target);
    glDeleteTextures(1, &source);
  }

  uint32_t target = 0, source = 0, fbo = 0;
};

bench_world* world = nullptr;

// The output pass's set-up: the unit square over the 1920x1080 target.
void begin_pass() { zvr_bench::begin_unit_square_pass(world->fbo, k_width, k_height, 1.0f, world->source); }

// An element drawing the bound texture, as one showing the composed output does.
class bound_texture_element : public zvr_keystone2element {
 public:
  bound_texture_element(int32_t pivots, int32_t precision, const rect& place = {{0, 0, 1, 1}})
      : zvr_keystone2element(place, place, 0.0f, pivots, precision, 0) {}
  void bind_output_texture() override {}
};

// Element k of count: the whole output when stacked, else its tile of a
// near-square grid (projectors side by side).
rect place_of(int k, int count, bool stacked) {
  return stacked ? rect{{0, 0, 1, 1}} : zvr_bench::grid_tile(k, count);
}

void elements(benchmark::State& state) {
  if (!world) return state.SkipWithError("no GL");
  const auto count = static_cast<int>(state.range(0));
  const bool stacked = state.range(2) != 0;
  zvr_keystone_element_list list;
  std::vector<rect> places;
  for (int i = 0; i < count; ++i) {
    places.push_back(place_of(i, count, stacked));
    auto e = std::make_shared<bound_texture_element>(8, static_cast<int32_t>(state.range(1)), places.back());
    // A mild warp inside the element's place.
    const float height = places.back()[3] - places.back()[1];
    for (const auto& p : e->base.pivots) p->transX += 0.01f * (p->transY - places.back()[1]) / height;
    list.add(e);
  }
  double element_seconds = 0.0, bare_seconds = 0.0;
  for (auto _ : state) {
    state.PauseTiming();
    auto b0 = std::chrono::steady_clock::now();
    begin_pass();
    for (const rect& r : places) {
      glBegin(GL_QUADS);
      glTexCoord2f(r[0], r[1]);
      glVertex2f(r[0], r[1]);
      glTexCoord2f(r[2], r[1]);
      glVertex2f(r[2], r[1]);
      glTexCoord2f(r[2], r[3]);
      glVertex2f(r[2], r[3]);
      glTexCoord2f(r[0], r[3]);
      glVertex2f(r[0], r[3]);
      glEnd();
    }
    bare_seconds += zvr_bench::finish_pass(b0);
    state.ResumeTiming();
    auto e0 = std::chrono::steady_clock::now();
    begin_pass();
    float z = 0.0f;
    list.render_elements(z);
    matrix_translate(0.0f, 0.0f, -z);
    element_seconds += zvr_bench::finish_pass(e0);
  }
  state.counters["ratio_to_bare_quads"] = bare_seconds > 0.0 ? element_seconds / bare_seconds : 0.0;
  state.counters["bare_ms"] = bare_seconds * 1000.0 / static_cast<double>(state.iterations());
}

void rebuild(benchmark::State& state) {
  if (!world) return state.SkipWithError("no GL");
  bound_texture_element e(8, static_cast<int32_t>(state.range(0)));
  zvr_keystone2pivot& dragged = *e.base.pivots[27];
  float step = 0.0001f;
  for (auto _ : state) {
    dragged.transX += step;
    step = -step;
    dragged.notify_changed();
    e.rebuild_mesh_if_dirty();
    benchmark::DoNotOptimize(e.mesh_vertices().data());
  }
  state.counters["rebuilds_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(elements)->ArgsProduct({{1, 10, 100}, {16}, {0, 1}})->ArgNames({"elements", "precision", "stacked"})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(rebuild)->Arg(16)->Arg(32)->Arg(128)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return zvr_bench::run_gl_benchmarks(argc, argv, "keystone_pass_bench", world); }
