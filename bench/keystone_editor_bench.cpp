// The keystone editor's mask and undo (scripts/bench-keystone-editor.sh).
//
//   dab          brush dabs at pen size 400 on a 1920x1080 mask, each with
//                the upload of the rectangle it touched (counter: bytes
//                uploaded per dab). Goal: at least 200 dabs a second.
//   checkpoint   one full undo step of 32 beamers with softedges (94
//                elements, their pivots and the mask) (counter: packed mask
//                bytes). Goal: under 20 ms.
//   pack/unpack  a 1080p and a 4K mask, flat and noisy, through the mask's
//                undo step: its packing (counter: packed bytes) and its
//                restore, which unpacks and uploads the whole mask. Beside
//                blockpack_bench's "lzf ... mask" rows: the same masks
//                through blockpack alone.
#include <GL/glew.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "gl_bench_main.h"
#include "keystone_bench_world.h"
#include "test_picture.h"
#include "keystone/keystone_editor.h"
#include "keystone/keystone_element_list.h"
#include "widgets/undo_group.h"

namespace {

struct bench_world : zvr_bench::keystone_bench_base {
  bench_world() : keystone_bench_base(1920, 1080) {
    if (!ok()) return;
    editor = std::make_unique<zvr_keystone2>(list, t_keystone_editor_links());
  }
  ~bench_world() {
    if (!ok()) return;
    window->make_current();
    editor.reset();
    list.clear();
    clear_undo_groups();
    current_undo_group().widgets.clear();
  }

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

// The editor's mask at w x h with the bench's flat or noisy pixels.
zvr_bitmask& mask_of(benchmark::State& state) {
  zvr_bitmask& mask = world->editor->bitmask;
  const int w = static_cast<int>(state.range(0)), h = w * 9 / 16;
  if (mask.width != w || mask.height != h) mask.set_size(w, h);
  mask.pixels = blockpack_bench::make_test_mask(w, h, state.range(1) != 0);
  return mask;
}

// One undo step's packing of the mask: blockpack's bound, the pack, the trim.
void pack(benchmark::State& state) {
  if (!world) return state.SkipWithError("no GL window");
  zvr_bitmask& mask = mask_of(state);
  std::size_t packed = 0;
  for (auto _ : state) {
    const t_bitmask_undo step = mask.create_undo_snapshot();
    if (!step.packed) return state.SkipWithError("the mask was not packed");
    packed = step.packed->size();
    benchmark::DoNotOptimize(step.packed->data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(mask.pixels.size()));
  state.counters["packed_bytes"] = static_cast<double>(packed);
}

// One undo step's restore of the mask: the unpack and the upload of the whole texture.
void unpack(benchmark::State& state) {
  if (!world) return state.SkipWithError("no GL window");
  zvr_bitmask& mask = mask_of(state);
  const std::vector<unsigned char> kept = mask.pixels;
  const t_bitmask_undo step = mask.create_undo_snapshot();
  if (!step.packed) return state.SkipWithError("the mask was not packed");
  for (auto _ : state) {
    mask.restore_undo_snapshot(step);
    glFinish();
  }
  if (mask.pixels != kept) state.SkipWithError("the restored mask differs");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(mask.pixels.size()));
  state.counters["upload_bytes"] = static_cast<double>(mask.last_upload[2]) * mask.last_upload[3] * 4.0;
}

}  // namespace

BENCHMARK(dab)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(checkpoint)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(pack)->ArgsProduct({{1920, 3840}, {0, 1}})->ArgNames({"width", "noisy"})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(unpack)->ArgsProduct({{1920, 3840}, {0, 1}})->ArgNames({"width", "noisy"})->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) { return zvr_bench::run_gl_benchmarks(argc, argv, "keystone_editor_bench", world); }
