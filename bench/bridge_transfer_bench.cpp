// The video-matrix bridge from the plug-in's matrix to the program's
// texture: the writer's packed copy into the data segment under its locks,
// then the bridge medium's upload and draw-ready texture, beside a memcpy
// of the same frame. Aims: the transfer costs at most twice the memcpy per
// frame (transfer_within_2x_memcpy; write_ms and upload_ms split it into the
// writer's copy and the reader's upload with GL's texture update), and 60 frames a second held for two
// seconds with no frame dropped and none torn (sixty_fps_clean). Frames are
// 1023 x 1023, the largest a slot carries (a 1920 x 1080 matrix is refused
// with OBND by the bridge's format), and 640 x 480. Run under a display:
// scripts/bench.sh --display bridge_transfer_bench.
#include <GL/glew.h>
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bridge_plugin/bridge_writer.h"
#include "core/config.h"
#include "core/heapmanager.h"
#include "core/singleton.h"
#include "gl_bench_main.h"
#include "gl_test_window.h"
#include "media/matrix_bridge.h"

namespace {

using seconds = std::chrono::duration<double>;

struct bench_world {
  bench_world() {
    window = std::make_unique<zvr_test::gl_test_window>(64, 64);
    if (!window->ok()) return;
    settings = std::make_unique<SingletonAccessor<zvr_config>>();
    folder = zvr_test::scratch_directory() + "/bridge/";
    std::filesystem::create_directory(folder);
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
    setenv("ZVR_BRIDGE_DIR", folder.c_str(), 1);
    writer = std::make_unique<zvr_bridge_writer>("zorvander-jitter-bridge", [](const std::string& t) {
      std::fprintf(stderr, "%s\n", t.c_str());
    });
  }
  ~bench_world() {
    if (window && window->ok()) window->make_current();
    reader.reset();
    writer.reset();
    unsetenv("ZVR_BRIDGE_DIR");
  }
  bool ok() const { return window && window->ok() && writer && writer->connected(); }

  // A frame of w x h tight rows whose every cell reads `id`.
  void fill(std::vector<uint8_t>& bytes, long w, long h, uint8_t id) const {
    bytes.assign(static_cast<std::size_t>(w * h * 4), id);
  }
  int32_t send(const std::vector<uint8_t>& bytes, long w, long h) {
    t_matrix_view view;
    view.type = "char";
    view.planecount = 4;
    view.dimcount = 2;
    view.dim[0] = w;
    view.dim[1] = h;
    view.dimstride[0] = 4;
    view.dimstride[1] = w * 4;
    view.data = bytes.data();
    return writer->sink(0, &view);
  }
  bool open_reader() {
    reader = std::make_unique<zvr_mediaclassjitter>();
    return reader->openVerifyInit("0");
  }
  uint32_t show() {
    uint32_t texture = 0;
    reader->get_texture(texture, zvr_wptr<zvr_widget>(), 1);
    glBindTexture(GL_TEXTURE_2D, texture);
    glFinish();
    return texture;
  }

  SingletonAccessor<zvr_heapmanager> heap;
  std::unique_ptr<zvr_test::gl_test_window> window;
  std::unique_ptr<SingletonAccessor<zvr_config>> settings;
  std::string folder;
  std::unique_ptr<zvr_bridge_writer> writer;
  std::unique_ptr<zvr_mediaclassjitter> reader;
};

bench_world* world = nullptr;

void bridge_transfer(benchmark::State& state) {
  if (!world) return state.SkipWithError("no GL or no bridge folder");
  const long w = state.range(0), h = state.range(1);
  std::vector<uint8_t> frame, copy(static_cast<std::size_t>(w * h * 4));
  world->fill(frame, w, h, 1);
  if (world->send(frame, w, h) != 0 || !world->open_reader()) return state.SkipWithError("the bridge did not open");
  world->show();
  double transfer = 0.0, plain = 0.0, written = 0.0;
  uint8_t id = 2;
  for (auto _ : state) {
    state.PauseTiming();
    std::memset(frame.data(), id++, frame.size());
    state.ResumeTiming();
    const auto t0 = std::chrono::steady_clock::now();
    world->send(frame, w, h);
    const auto t1 = std::chrono::steady_clock::now();
    world->show();
    const auto t2 = std::chrono::steady_clock::now();
    written += seconds(t1 - t0).count();
    transfer += seconds(t2 - t0).count();

    const auto m0 = std::chrono::steady_clock::now();
    std::memcpy(copy.data(), frame.data(), frame.size());
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
    plain += seconds(std::chrono::steady_clock::now() - m0).count();
  }
  const double frames = static_cast<double>(state.iterations());
  state.counters["transfer_ms"] = frames > 0 ? transfer / frames * 1000.0 : 0.0;
  state.counters["memcpy_ms"] = frames > 0 ? plain / frames * 1000.0 : 0.0;
  // The part the writer pays inside the host, and the reader's upload and
  // texture update (GL's own copy, in software under llvmpipe).
  state.counters["write_ms"] = frames > 0 ? written / frames * 1000.0 : 0.0;
  state.counters["upload_ms"] = frames > 0 ? (transfer - written) / frames * 1000.0 : 0.0;
  state.counters["transfer_within_2x_memcpy"] = plain > 0.0 && transfer <= 2.0 * plain ? 1.0 : 0.0;
  world->reader.reset();
}

// 120 frames at 60 a second, each written by the writer's own thread as
// the host would, shown by this (the program's) thread each period; a frame
// is dropped when the reader never saw its serial, torn when the segment
// held two frames' bytes at once under the reader's lock.
void bridge_sixty_fps(benchmark::State& state) {
  if (!world) return state.SkipWithError("no GL or no bridge folder");
  const long w = 1023, h = 1023;
  std::vector<uint8_t> frame;
  world->fill(frame, w, h, 0);
  if (world->send(frame, w, h) != 0 || !world->open_reader()) return state.SkipWithError("the bridge did not open");
  zvr_platform::shared_segment check;
  check.open(world->folder, "zorvander-jitter-bridge0", 4 * 1024 * 1024, zvr_platform::shared_segment::opening::existing_only);
  int dropped = 0, torn = 0, late = 0;
  for (auto _ : state) {
    const auto period = std::chrono::microseconds(16667);
    auto next = std::chrono::steady_clock::now();
    uint32_t last_serial = check.serial();
    for (int i = 1; i <= 120; ++i) {
      std::thread host([&] {
        std::vector<uint8_t> f(static_cast<std::size_t>(w * h * 4), static_cast<uint8_t>(i));
        world->send(f, w, h);
      });
      host.join();
      world->show();
      if (check.try_lock()) {
        const uint32_t serial = check.serial();
        if (serial != last_serial + 1) ++dropped;
        last_serial = serial;
        const uint8_t first = check.data()[0];
        const uint8_t last = check.data()[w * h * 4 - 1];
        if (first != last || first != static_cast<uint8_t>(i)) ++torn;
        check.unlock();
      }
      next += period;
      if (std::chrono::steady_clock::now() > next) ++late;
      std::this_thread::sleep_until(next);
    }
  }
  state.counters["dropped"] = dropped;
  state.counters["torn"] = torn;
  state.counters["late_periods"] = late;
  state.counters["sixty_fps_clean"] = dropped == 0 && torn == 0 && late == 0 ? 1.0 : 0.0;
  world->reader.reset();
}

BENCHMARK(bridge_transfer)->Args({640, 480})->Args({1023, 1023})->Unit(benchmark::kMillisecond);
BENCHMARK(bridge_sixty_fps)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return zvr_bench::run_gl_benchmarks(argc, argv, "bridge_transfer_bench", world); }
