// The keystone editor's mask and undo (scripts/bench-keystone-editor.sh).
//
//   dab          brush dabs at pen size 400 on a 1920x1080 mask, each with
//                the upload of the rectangle it touched (counter: bytes
//                uploaded per dab). Goal: at least 200 dabs a second.
//   checkpoint   one full undo step of 32 beamers with softedges (94
//                elements, their pivots and the mask) (counter: packed mask
//                bytes). Goal: under 20 ms.
//   pack/unpack  a 1080p and a 4K mask, flat and noisy, through blockpack's
//                LZF as the undo steps keep them (counter: packed bytes);
//                compare blockpack_bench's own LZF figures.
#include <GL/glew.h>

#include <blockpack.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/config.h"
#include "core/gl_state_cache.h"
#include "core/matrix_stack.h"
#include "core/singleton.h"
#include "gl_bench_main.h"
#include "gl_test_window.h"
#include "keystone/keystone_editor.h"
#include "keystone/keystone_element_list.h"
#include "widgets/undo_group.h"
#include "widgets/widget_registry.h"

namespace {

struct bench_world {
  bench_world() {
    window = std::make_unique<zvr_test::gl_test_window>(64, 64);
    if (!window->ok()) return;
    settings = std::make_unique<SingletonAccessor<zvr_config>>();
    (*settings)->set_bool("/windows/out/", "use_different_rendersize", true);
    (*settings)->set_int("/windows/out/", "rendersizeX", 1920);
    (*settings)->set_int("/windows/out/", "rendersizeY", 1080);
    g_widgetregistry = new zvr_widgetregistry;
    gl_state_cache_reset();
    matrix_stacks_reset();
    editor = std::make_unique<zvr_keystone2>(list, t_keystone_editor_links());
  }
  ~bench_world() {
    if (!window || !window->ok()) return;
    window->make_current();
    editor.reset();
    list.clear();
    clear_undo_groups();
    current_undo_group().widgets.clear();
    delete g_widgetregistry;
    g_widgetregistry = nullptr;
  }
  bool ok() const { return window && window->ok(); }

  std::unique_ptr<zvr_test::gl_test_window> window;
  std::unique_ptr<SingletonAccessor<zvr_config>> settings;
  zvr_keystone_element_list list;
  std::unique_ptr<zvr_keystone2> editor;
};

bench_world* world = nullptr;

void dab(benchmark::State& state) {
  if (!world) return state.SkipWithError("no GL window");
  zvr_bitmask& mask = world->editor->bitmask;
  mask.tool = 0;
  mask.pen_size = 400;
  mask.pen_weight = 100;
  mask.sharpness = 10;
  mask.paint_value = 0;
  uint32_t seed = 1;
  for (auto _ : state) {
    seed = seed * 1664525u + 1013904223u;
    mask.mask_x = 0.1 + 0.8 * static_cast<double>(seed >> 8) / 16777216.0;
    mask.mask_y = 0.5;
    mask.paint_dab();
    glFinish();
  }
  state.counters["dabs_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["upload_bytes"] = static_cast<double>(mask.last_upload[2]) * mask.last_upload[3] * 4.0;
}

void checkpoint(benchmark::State& state) {
  if (!world) return state.SkipWithError("no GL window");
  zvr_keystone2& editor = *world->editor;
  editor.beamer_count.value = 32;
  editor.softedge_toggle.setValue(1.0f);
  editor.build_layout();
  if (editor.elements().size() != 94) return state.SkipWithError("not 94 elements");
  for (auto _ : state) {
    editor.store_full_undo_checkpoint(ignore_lock);
    // The groups grow with every step; the history keeps its 25.
    clear_undo_groups();
  }
  const t_bitmask_undo& last = editor.bitmask.history.front();
  state.counters["mask_bytes"] = last.packed ? static_cast<double>(last.packed->size()) : 0.0;
  state.counters["elements"] = static_cast<double>(editor.elements().size());
}

std::vector<unsigned char> mask_bytes(int w, int h, bool noisy) {
  std::vector<unsigned char> px(static_cast<std::size_t>(w) * h * 4, 255);
  uint32_t seed = 7;
  if (noisy)
    for (std::size_t i = 0; i < px.size(); i += 4) {
      seed = seed * 1664525u + 1013904223u;
      px[i] = px[i + 1] = px[i + 2] = static_cast<unsigned char>(seed >> 24);
    }
  return px;
}

void pack(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = w * 9 / 16;
  const std::vector<unsigned char> px = mask_bytes(w, h, state.range(1) != 0);
  std::vector<unsigned char> out(static_cast<std::size_t>(blockpack_compress_bound(static_cast<long>(px.size()), 0)));
  long written = 0;
  for (auto _ : state) {
    written = mt_compress(px.data(), static_cast<long>(px.size()), out.data(), static_cast<long>(out.size()), 0);
    benchmark::DoNotOptimize(written);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(px.size()));
  state.counters["packed_bytes"] = static_cast<double>(written);
}

void unpack(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = w * 9 / 16;
  std::vector<unsigned char> px = mask_bytes(w, h, state.range(1) != 0);
  std::vector<unsigned char> packed(static_cast<std::size_t>(blockpack_compress_bound(static_cast<long>(px.size()), 0)));
  const long written =
      mt_compress(px.data(), static_cast<long>(px.size()), packed.data(), static_cast<long>(packed.size()), 0);
  for (auto _ : state) {
    const long n = mt_decompress(packed.data(), static_cast<unsigned long>(written), px.data(),
                                 static_cast<long>(px.size()), 0);
    benchmark::DoNotOptimize(n);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(px.size()));
}

}  // namespace

BENCHMARK(dab)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(checkpoint)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(pack)->ArgsProduct({{1920, 3840}, {0, 1}})->ArgNames({"width", "noisy"})->Unit(benchmark::kMillisecond);
BENCHMARK(unpack)->ArgsProduct({{1920, 3840}, {0, 1}})->ArgNames({"width", "noisy"})->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return zvr_bench::run_gl_benchmarks(argc, argv, "keystone_editor_bench", world); }
