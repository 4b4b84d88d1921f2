// The keystone editor's canvas beside the output pass it previews
// (scripts/bench-keystone-canvas.sh).
//
//   canvas   10 and 30 elements of 8 x 8 pivots at precision 128, side by
//            side over the output, drawn as the editor draws them (evaluator
//            picture; with the construction shown also the grid lines,
//            outline, pivots, handle and delete button) into the editor's
//            canvas of 960x540 (the left half of a 1920-wide main window),
//            beside the output pass of the same elements at 1920x1080 in
//            the same run (interleaved). Goal: at most 2x the output pass.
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
#include "widgets/pick_list.h"

namespace {

constexpr int k_width = 1920, k_height = 1080;
constexpr int k_canvas_width = 960, k_canvas_height = 540;
using rect = zvr_keystone2element::rect;

struct target {
  uint32_t texture = 0, fbo = 0;
};

struct bench_world : zvr_bench::keystone_bench_base {
  bench_world() : keystone_bench_base(k_width, k_height) {
    if (!ok()) return;
    zvr_bench::make_render_target(k_width, k_height, output.texture, output.fbo);
    zvr_bench::make_render_target(k_canvas_width, k_canvas_height, canvas.texture, canvas.fbo);
    source = zvr_bench::make_pattern_texture(k_width, k_height);
  }
  ~bench_world() {
    if (!ok()) return;
    window->make_current();
    for (target* t : {&output, &canvas}) {
      glDeleteFramebuffers(1, &t->fbo);
      glDeleteTextures(1, &t->texture);
    }
    glDeleteTextures(1, &source);
  }

  target output, canvas;
  uint32_t source = 0;
};

bench_world* world = nullptr;

// An element drawing the bound texture, as one showing the composed output does.
class bound_texture_element : public zvr_keystone2element {
 public:
  bound_texture_element(const rect& place, int32_t pivots, int32_t precision)
      : zvr_keystone2element({{-0.5f * (place[2] - place[0]), -0.5f * (place[3] - place[1]), 0.5f * (place[2] - place[0]),
                               0.5f * (place[3] - place[1])}},
                             place, 0.0f, pivots, precision, 0) {
    transX = 0.5f * (place[0] + place[2]);
    transY = 0.5f * (place[1] + place[3]);
  }
  void bind_output_texture() override {}
  void bind_editor_texture() override {}
};

void begin(const target& t, int w, int h) { zvr_bench::begin_unit_square_pass(t.fbo, w, h, 10.0f, world->source); }

void canvas(benchmark::State& state) {
  if (!world) return state.SkipWithError("no GL");
  const auto count = static_cast<int>(state.range(0));
  const bool construction = state.range(1) != 0;
  zvr_keystone_element_list list;
  for (int i = 0; i < count; ++i) {
    auto e = std::make_shared<bound_texture_element>(zvr_bench::grid_tile(i, count), keystone_max_pivots, keystone_max_precision);
    e->base.bshowconstruction = construction;
    list.add(e);
  }
  t_frame_snapshot frame;
  frame.viewport[2] = k_canvas_width;
  frame.viewport[3] = k_canvas_height;
  frame.projection = glm::mat4(1.0f);
  set_frame_snapshot(frame);
  double editor_seconds = 0.0, output_seconds = 0.0;
  for (auto _ : state) {
    state.PauseTiming();
    auto o0 = std::chrono::steady_clock::now();
    begin(world->output, k_width, k_height);
    float z = 0.0f;
    list.render_elements(z);
    matrix_translate(0.0f, 0.0f, -z);
    output_seconds += zvr_bench::finish_pass(o0);
    state.ResumeTiming();

    auto e0 = std::chrono::steady_clock::now();
    pick_list_begin_frame(static_cast<std::size_t>(count) * 80u);
    begin(world->canvas, k_canvas_width, k_canvas_height);
    const bool blend_was = gl_set_enabled(GL_BLEND, true);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    float lifted = 0.0f;
    for (const auto& e : list.elements()) {
      e->bind_editor_texture();
      e->draw();
      matrix_translate(0.0f, 0.0f, 0.05f);
      lifted += 0.05f;
    }
    matrix_translate(0.0f, 0.0f, -lifted);
    gl_set_enabled(GL_BLEND, blend_was);
    editor_seconds += zvr_bench::finish_pass(e0);
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["output_pass_ms"] = output_seconds * 1000.0 / n;
  state.counters["editor_ms"] = editor_seconds * 1000.0 / n;
  state.counters["ratio_to_output_pass"] = output_seconds > 0.0 ? editor_seconds / output_seconds : 0.0;
}

BENCHMARK(canvas)
    ->ArgsProduct({{10, 30}, {0, 1}})
    ->ArgNames({"elements", "construction"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return zvr_bench::run_gl_benchmarks(argc, argv, "keystone_canvas_bench", world); }
