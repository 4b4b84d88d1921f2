// Cost of reading a spline curve as playlist timelines, soft edges and IO
// curves do every frame: a value already in the cache, a value computed
// after the curve changed, and a new x every frame over a long show (the
// cache must stay bounded). Aim: a cached value in a few hundred nanoseconds.
#include <benchmark/benchmark.h>

#include <vector>

#include <wx/init.h>
#include <wx/log.h>

#include "controls/spline_control.h"
#include "widgets/widget_registry.h"

namespace {

// A registry for the curves' pivots, and the toolkit's base for the settings store.
class curve_fixture {
 public:
  curve_fixture() {
    g_widgetregistry = new zvr_widgetregistry;
    curve = new zvr_splinecontrol(
        std::vector<wxRealPoint>{{0, 0}, {0.2, 0.7}, {0.4, 0.3}, {0.6, 0.9}, {0.8, 0.1}, {1, 1}});
  }
  ~curve_fixture() {
    delete curve;
    delete g_widgetregistry;
  }
  curve_fixture(const curve_fixture&) = delete;
  curve_fixture& operator=(const curve_fixture&) = delete;
  zvr_splinecontrol* curve;
};

curve_fixture& fixture() {
  static wxInitializer toolkit;
  static wxLogNull quiet;  // the settings store's notices are no part of the timing
  static curve_fixture f;
  return f;
}

void cached_value(benchmark::State& state) {
  zvr_splinecontrol& curve = *fixture().curve;
  curve.curve_type = static_cast<int32_t>(state.range(0));
  curve.mark_curve_changed();
  std::vector<double> xs(1000);
  for (std::size_t i = 0; i < xs.size(); ++i) xs[i] = static_cast<double>(i) / xs.size();
  for (double x : xs) curve.get_value(x);
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(curve.get_value(xs[i]));
    if (++i == xs.size()) i = 0;
  }
}
BENCHMARK(cached_value)->DenseRange(0, 4)->ArgName("curve_type");

void computed_value(benchmark::State& state) {
  zvr_splinecontrol& curve = *fixture().curve;
  curve.curve_type = static_cast<int32_t>(state.range(0));
  double x = 0.0;
  for (auto _ : state) {
    curve.mark_curve_changed();
    benchmark::DoNotOptimize(curve.get_value(x));
    x = x < 1.0 ? x + 0.001 : 0.0;
  }
}
BENCHMARK(computed_value)->DenseRange(0, 4)->ArgName("curve_type");

// A timeline asks for a new time every frame: two hours at 60 frames a second.
void new_x_every_frame(benchmark::State& state) {
  zvr_splinecontrol& curve = *fixture().curve;
  curve.curve_type = curve_catmull;
  curve.mark_curve_changed();
  std::size_t largest = 0;
  double x = 0.0;
  for (auto _ : state) {
    for (int frame = 0; frame < 2 * 3600 * 60; ++frame) {
      x += 1.0 / (2 * 3600 * 60);
      benchmark::DoNotOptimize(curve.get_value(x));
      if (curve.value_cache.size() > largest) largest = curve.value_cache.size();
    }
  }
  state.counters["largest_cache"] = static_cast<double>(largest);
  if (largest > zvr_spline_value_cache::k_capacity) state.SkipWithError("cache grew past its bound");
}
BENCHMARK(new_x_every_frame)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
