// Time of one layer texture transform (goal: under 1 us) for each aspect
// mode, tiled and turned, with a four-number preset.
#include <benchmark/benchmark.h>

#include "show/layer_texture_transform.h"

namespace {

void layer_transform(benchmark::State& state) {
  t_layer_transform_input in;
  in.render_width = 1920;
  in.render_height = 1080;
  in.media_width = 1280;
  in.media_height = 720;
  in.aspect_mode = static_cast<int>(state.range(0));
  if (in.aspect_mode == 4) in.preset = "100, 50, 640, 360 / corner";
  in.tiling = 3;
  in.rotation = 0.3f;
  in.scale = 0.25f;
  in.translate_x = 0.6f;
  for (auto _ : state) {
    in.scale_xy = in.scale_xy > 0.6f ? 0.4f : in.scale_xy + 0.001f;  // not a constant the compiler could fold
    benchmark::DoNotOptimize(layer_texture_transform(in));
  }
}

BENCHMARK(layer_transform)->DenseRange(0, 4)->ArgName("aspect_mode")->Unit(benchmark::kNanosecond);

}  // namespace

BENCHMARK_MAIN();
