// Playback from the frame cache as the loader and the frame slots do it:
// per 1920x1080 frame, the chunk read (whole, or mapped) and the slot's
// unpack, for a DXT5 and a lossless cached medium, beside a plain memcpy of
// the same packed bytes (and of the unpacked bytes) in the same run. Aim: at
// most 2x the memcpy of the packed bytes. Also the cache writer's frames per
// second for a 1080p picture folder by quality, beside the DXT5 encoders'
// own rate. chunk_unpack is the slot's unpack alone, from a chunk read once;
// stream_unpack one frame's slice stream through the library's scratch copy
// beside straight into the destination.
// The upload to the GL is left out (software GL decodes S3TC on the CPU, so its
// cost says nothing about the cache).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <blockpack.h>
#include <wx/init.h>
#include <wx/log.h>

#include "core/config.h"
#include "core/heapmanager.h"
#include "core/singleton.h"
#include "media/cache_reader.h"
#include "media/cache_writer.h"
#include "media/cached_media.h"
#include "media/chunk_file.h"
#include "media/frame_slot.h"
#include "media/memcachefile.h"

namespace {

namespace fs = std::filesystem;
constexpr int k_width = 1920, k_height = 1080, k_frames = 50;

// A cached movie that only plays from its chunks.
class cached_movie : public zvr_cached_media {
 public:
  cached_movie(const fs::path& folder, bool lossless_frames) {
    width = k_width;
    height = k_height;
    frame_count = k_frames;
    frame_time = 40.0f;
    lossless = lossless_frames;
    cache_folder = wxFileName::DirName(folder.string());
  }
  int32_t get_type() const override { return 0; }
  bool openVerifyInit(const wxString&) override { return true; }
  void get_texture(uint32_t& texture, const zvr_wptr<zvr_widget>&, int32_t) override { texture = 0; }
};

// A picture with some structure, so that packing has work to do.
std::vector<uint8_t> picture(int frame) {
  std::vector<uint8_t> px(static_cast<size_t>(k_width) * k_height * 4);
  for (int y = 0; y < k_height; ++y)
    for (int x = 0; x < k_width; ++x) {
      uint8_t* p = &px[(static_cast<size_t>(y) * k_width + x) * 4];
      p[0] = static_cast<uint8_t>(x + frame);
      p[1] = static_cast<uint8_t>(y);
      p[2] = static_cast<uint8_t>((x ^ y) + frame * 3);
      p[3] = 255;
    }
  return px;
}

// One chunk of 50 frames written as the cache writer writes it; the average
// packed frame size comes back.
size_t write_chunk(const cached_movie& movie, bool lossless, std::vector<uint8_t>* first_packed = nullptr) {
  wxFileName name = movie.cache_folder;
  make_cache_chunk_name(name, 0);
  fs::create_directories(fs::path(std::string(name.GetPath().utf8_str())));
  std::ofstream out(std::string(name.GetFullPath().utf8_str()), std::ios::binary);
  const char* codec = lossless ? "zvr5" : "zvr6";
  const t_cacheheader header =
      make_cache_header(k_chunk_build_main, 0, k_frames, codec, k_width, k_height, 40000, "bench.png");
  const std::vector<uint8_t> head = encode_cache_header(header);
  out.write(reinterpret_cast<const char*>(head.data()), static_cast<std::streamsize>(head.size()));
  out.put('\0');
  const long raw = lossless ? k_width * k_height * 4L : k_width * k_height * 1L;
  std::vector<uint8_t> dxt(static_cast<size_t>(raw));
  std::vector<uint8_t> packed(static_cast<size_t>(blockpack_compress_bound(raw, 1)));
  int32_t offset = k_chunk_first_record;
  size_t total = 0;
  for (int f = 0; f < k_frames; ++f) {
    std::vector<uint8_t> px = picture(f);
    const uint8_t* source = px.data();
    if (!lossless) {
      mt_compress_dxt5_stb(px.data(), dxt.data(), k_width, k_height);
      source = dxt.data();
    }
    const long written = mt_compress(source, raw, packed.data(), static_cast<long>(packed.size()), 1);
    const int32_t next = offset + 4 + static_cast<int32_t>(written);
    const uint8_t le[4] = {static_cast<uint8_t>(next), static_cast<uint8_t>(next >> 8),
                           static_cast<uint8_t>(next >> 16), static_cast<uint8_t>(next >> 24)};
    out.write(reinterpret_cast<const char*>(le), 4);
    out.write(reinterpret_cast<const char*>(packed.data()), written);
    if (f == 0 && first_packed) first_packed->assign(packed.begin(), packed.begin() + written);
    offset = next;
    total += static_cast<size_t>(written);
  }
  return total / k_frames;
}

struct bench_world {
  bench_world() {
    const char* tmp = std::getenv("TMPDIR");
    folder = fs::path(tmp && *tmp ? tmp : "/tmp") / "zvr-frame-cache-bench";
    fs::remove_all(folder);
    for (int lossless = 0; lossless < 2; ++lossless) {
      movies[lossless] = std::make_unique<cached_movie>(folder / (lossless ? "lossless" : "dxt5"), lossless);
      packed_size[lossless] = write_chunk(*movies[lossless], lossless, &first_frame[lossless]);
    }
  }
  ~bench_world() {
    for (auto& m : movies) unload_cache_chunks_of(m.get());
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
  fs::path folder;
  std::unique_ptr<cached_movie> movies[2];
  size_t packed_size[2] = {0, 0};
  std::vector<uint8_t> first_frame[2];  // the packed bytes of frame 0
};

// Made in main, after the process-wide stores it uses and gone before them.
bench_world* current = nullptr;
bench_world& world() { return *current; }

// state.range(0): 0 DXT5, 1 lossless; range(1): 0 read whole, 1 mapped.
void chunk_playback(benchmark::State& state) {
  bench_world& w = world();
  const int lossless = static_cast<int>(state.range(0));
  {
    SingletonAccessor<zvr_config> cfg;
    cfg->set_int("/performance/", "checkbox_optimize_ssd", static_cast<int>(state.range(1)));
  }
  cached_movie& movie = *w.movies[lossless];
  const size_t raw = lossless ? static_cast<size_t>(k_width) * k_height * 4 : static_cast<size_t>(k_width) * k_height;
  std::vector<uint8_t> frame(raw);
  int64_t frames = 0;
  for (auto _ : state) {
    unload_cache_chunk(&movie, 0);
    if (!zvr_readcache(&movie, 0)) return state.SkipWithError("chunk not read");
    for (int f = 0; f < k_frames; ++f) {
      if (!movie.get_frame(f)->unpack(frame.data(), frame.size())) return state.SkipWithError("no unpack");
      benchmark::DoNotOptimize(frame.data());
    }
    frames += k_frames;
  }
  state.counters["seconds_per_frame"] =
      benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["packed_MB"] = static_cast<double>(w.packed_size[lossless]) / 1e6;
  state.SetLabel(lossless ? "lossless, upload not timed" : "DXT5, upload not timed");
}

// The slot's unpack alone, from a chunk read once: what the read adds per
// frame is chunk_playback minus this.
void chunk_unpack(benchmark::State& state) {
  bench_world& w = world();
  const int lossless = static_cast<int>(state.range(0));
  cached_movie& movie = *w.movies[lossless];
  const size_t raw = lossless ? static_cast<size_t>(k_width) * k_height * 4 : static_cast<size_t>(k_width) * k_height;
  std::vector<uint8_t> frame(raw);
  unload_cache_chunk(&movie, 0);
  if (!zvr_readcache(&movie, 0)) return state.SkipWithError("chunk not read");
  int64_t frames = 0;
  for (auto _ : state) {
    for (int f = 0; f < k_frames; ++f) {
      if (!movie.get_frame(f)->unpack(frame.data(), frame.size())) return state.SkipWithError("no unpack");
      benchmark::DoNotOptimize(frame.data());
    }
    frames += k_frames;
  }
  state.counters["seconds_per_frame"] =
      benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.SetLabel(lossless ? "lossless" : "DXT5");
}

// One packed frame's slice stream unpacked by the library, through its
// scratch copy (range(1) 0, mt_decompress) or straight into the destination
// (1, mt_decompress_direct, as the frame slots do), in the same run.
void stream_unpack(benchmark::State& state) {
  bench_world& w = world();
  const int lossless = static_cast<int>(state.range(0));
  const std::vector<uint8_t>& packed = w.first_frame[lossless];
  const size_t raw = lossless ? static_cast<size_t>(k_width) * k_height * 4 : static_cast<size_t>(k_width) * k_height;
  std::vector<uint8_t> frame(raw);
  const auto unpacker = state.range(1) ? &mt_decompress_direct : &mt_decompress;
  for (auto _ : state) {
    if (unpacker(packed.data(), packed.size(), frame.data(), static_cast<long>(raw), 1) != static_cast<long>(raw))
      return state.SkipWithError("no unpack");
    benchmark::DoNotOptimize(frame.data());
  }
  state.SetLabel(lossless ? "lossless" : "DXT5");
}

// The baselines: copying each frame's packed bytes once (range(1) 0), or
// its unpacked bytes (range(1) 1), which an unpack writes at the least.
void packed_memcpy(benchmark::State& state) {
  bench_world& w = world();
  const bool lossless = state.range(0) != 0;
  const size_t unpacked = lossless ? static_cast<size_t>(k_width) * k_height * 4 : static_cast<size_t>(k_width) * k_height;
  const size_t size = state.range(1) ? unpacked : w.packed_size[state.range(0)];
  std::vector<uint8_t> from(size, 7), to(size);
  int64_t frames = 0;
  for (auto _ : state) {
    for (int f = 0; f < k_frames; ++f) {
      std::memcpy(to.data(), from.data(), size);
      benchmark::DoNotOptimize(to.data());
    }
    frames += k_frames;
  }
  state.counters["seconds_per_frame"] =
      benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// A picture folder whose frames are ready at once: the writer's own cost.
class ready_folder : public zvr_cached_media {
 public:
  ready_folder(const fs::path& folder, bool raw) {
    filename = wxFileName(wxString::FromUTF8((folder / "shot_0001.png").string()));
    cache_folder = wxFileName::DirName(wxString::FromUTF8((folder / "cache" / "shot_0001png").string()));
    fs::create_directories(folder / "cache" / "shot_0001png");
    width = k_width;
    height = k_height;
    frame_count = k_frames;
    frame_time = 40.0f;
    set_dxt5(true);
    set_slice_packed(true);
    set_lossless(raw);
  }
  int32_t get_type() const override { return 1; }
  bool openVerifyInit(const wxString&) override { return true; }
  void get_texture(uint32_t& texture, const zvr_wptr<zvr_widget>&, int32_t) override { texture = 0; }
  void set_cache_complete(bool on) override { complete = on; }
  void loadFrame(int32_t frame, int32_t) override {
    const std::vector<uint8_t> px = picture(frame);
    get_frame(frame)->setData(px.data(), static_cast<int32_t>(px.size()), frameformat_bgra);
  }
  std::atomic<bool> complete{false};
};

// Frames per second the cache writer makes of a 1080p picture folder:
// range(0) the "quality" setting (0 FastDXT, 1 stb, 2 squish), range(1) 1 lossless.
void chunk_writing(benchmark::State& state) {
  bench_world& w = world();
  {
    SingletonAccessor<zvr_config> cfg;
    cfg->set_int("/compression/", "quality", static_cast<int>(state.range(0)));
  }
  set_cache_writer_editor_exists(true);
  int64_t frames = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const fs::path folder = w.folder / "writing";
    fs::remove_all(folder);
    ready_folder medium(folder, state.range(1) != 0);
    zvr_compressthread writer;
    writer.start();
    state.ResumeTiming();
    writer.queue_medium(&medium);
    while (!medium.complete) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    state.PauseTiming();
    writer.stop();
    unload_cache_chunks_of(&medium);
    state.ResumeTiming();
    frames += k_frames;
  }
  state.counters["frames_per_second"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
  state.SetLabel(state.range(1) ? "lossless" : "DXT5");
}

// The compression library's own DXT5 encode rate on the same frames.
void dxt5_encoding(benchmark::State& state) {
  const std::vector<uint8_t> px = picture(1);
  std::vector<uint8_t> dxt(static_cast<size_t>(k_width) * k_height);
  int64_t frames = 0;
  for (auto _ : state) {
    switch (state.range(0)) {
      case 0: mt_compress_dxt5_fastdxtc(px.data(), dxt.data(), k_width, k_height); break;
      case 2: mt_compress_dxt5_squish_fast(px.data(), dxt.data(), k_width, k_height); break;
      default: mt_compress_dxt5_stb(px.data(), dxt.data(), k_width, k_height); break;
    }
    benchmark::DoNotOptimize(dxt.data());
    ++frames;
  }
  state.counters["frames_per_second"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}

BENCHMARK(chunk_playback)->ArgsProduct({{0, 1}, {0, 1}})->ArgNames({"lossless", "mapped"})->Unit(benchmark::kMillisecond);
BENCHMARK(chunk_unpack)->Arg(0)->Arg(1)->ArgNames({"lossless"})->Unit(benchmark::kMillisecond);
BENCHMARK(stream_unpack)->ArgsProduct({{0, 1}, {0, 1}})->ArgNames({"lossless", "direct"})->Unit(benchmark::kMicrosecond);
BENCHMARK(chunk_writing)
    ->Args({0, 0})->Args({1, 0})->Args({2, 0})->Args({0, 1})
    ->ArgNames({"quality", "lossless"})->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(dxt5_encoding)->Arg(0)->Arg(1)->Arg(2)->ArgNames({"quality"})->Unit(benchmark::kMillisecond);
BENCHMARK(packed_memcpy)->ArgsProduct({{0, 1}, {0, 1}})->ArgNames({"lossless", "unpacked"})->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  wxInitializer toolkit;
  wxLogNull quiet;
  SingletonAccessor<zvr_heapmanager> heap;
  SingletonAccessor<zvr_config> settings;
  // As the program sizes it at start-up: unpacking runs on the pool.
  mt_set_threadpool_size(std::max(4, static_cast<int>(std::thread::hardware_concurrency()) / 2));
  {
    bench_world w;
    current = &w;
    benchmark::RunSpecifiedBenchmarks();
    current = nullptr;
  }
  benchmark::Shutdown();
  return 0;
}
