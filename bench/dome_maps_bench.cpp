// The dome projection import's composition: 4 and 8 tiles of 1920 x 1080
// (a smooth warp-like gradient, as calibration exports are) stitched into
// the three maps and written as 32-bit PNGs, beside the picture library
// writing one composed map of the same size by itself (which writes an
// opaque picture as 24-bit). No display.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <wx/init.h>

#include "core/freeimage_bitmap.h"
#include "ui/dome_projection_maps.h"
#include "ui/dome_projector_layout.h"

// Last: it defines _WINDOWS_ (core/freeimage_bitmap.h).
#include <FreeImage.h>

namespace {

namespace fs = std::filesystem;

constexpr int k_w = 1920, k_h = 1080;

const std::string& root() {
  static const std::string r = (fs::temp_directory_path() / ("zvr-dome-bench-" + std::to_string(getpid()))).string();
  return r;
}
std::string exported() { return root() + "/export"; }

// Warp-like tiles: red and green the high and low byte of x, blue and alpha of y.
void write_tiles(int count) {
  fs::create_directories(exported());
  for (int k = 0; k < count; ++k) {
    t_freeimage_bitmap tile(FreeImage_Allocate(k_w, k_h, 32));
    for (int y = 0; y < k_h; ++y) {
      BYTE* row = FreeImage_GetScanLine(tile.get(), y);
      for (int x = 0; x < k_w; ++x) {
        const int fx = (x + k * k_w) * 65535 / (count * k_w), fy = y * 65535 / k_h;
        row[x * 4 + FI_RGBA_RED] = static_cast<BYTE>(fx >> 8);
        row[x * 4 + FI_RGBA_GREEN] = static_cast<BYTE>(fx & 255);
        row[x * 4 + FI_RGBA_BLUE] = static_cast<BYTE>(fy >> 8);
        row[x * 4 + FI_RGBA_ALPHA] = static_cast<BYTE>(fy & 255);
      }
    }
    for (const char* stem : {"warpmap_", "blending_", "blackLevelAdjust_"})
      FreeImage_Save(FIF_PNG, tile.get(), (exported() + "/" + stem + std::to_string(k) + ".png").c_str(), 0);
  }
}

void BM_compose_three_maps(benchmark::State& state) {
  const int tiles = static_cast<int>(state.range(0));
  fs::remove_all(exported());
  write_tiles(tiles);
  zvr_dome_projector_layout layout;
  layout.reset(tiles);
  for (auto _ : state) {
    if (write_domeprojection_maps(layout, tiles, 1, wxString::FromUTF8(exported().c_str()), k_w, k_h) != 3)
      state.SkipWithError("a map was not written");
  }
  state.counters["MPixel/map"] = static_cast<double>(tiles) * k_w * k_h / 1e6;
}
BENCHMARK(BM_compose_three_maps)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// One map of 4 tiles' size written by the picture library alone, three times.
void BM_library_png_write_three(benchmark::State& state) {
  const int tiles = static_cast<int>(state.range(0));
  t_freeimage_bitmap map(FreeImage_Allocate(tiles * k_w, k_h, 32));
  for (int y = 0; y < k_h; ++y) {
    BYTE* row = FreeImage_GetScanLine(map.get(), y);
    for (int x = 0; x < tiles * k_w; ++x) {
      const int fx = x * 65535 / (tiles * k_w), fy = y * 65535 / k_h;
      row[x * 4 + FI_RGBA_RED] = static_cast<BYTE>(fx >> 8);
      row[x * 4 + FI_RGBA_GREEN] = static_cast<BYTE>(fx & 255);
      row[x * 4 + FI_RGBA_BLUE] = static_cast<BYTE>(fy >> 8);
      row[x * 4 + FI_RGBA_ALPHA] = static_cast<BYTE>(fy & 255);
    }
  }
  for (auto _ : state)
    for (int i = 0; i < 3; ++i) FreeImage_Save(FIF_PNG, map.get(), (root() + "/library.png").c_str(), 0);
}
BENCHMARK(BM_library_png_write_three)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace

int main(int argc, char** argv) {
  wxInitializer toolkit;
  fs::create_directories(root() + "/resources");
  setenv("ZVR_RESOURCES", (root() + "/resources").c_str(), 1);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  std::error_code ignored;
  fs::remove_all(root(), ignored);
  return 0;
}
