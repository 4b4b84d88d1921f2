// Throughput and quality of blockpack on a 1920x1080 picture: every DXT5
// quality on one thread and on the pool, stb_dxt and libsquish called
// directly in the same process for comparison, and slice packing and
// unpacking of the raw frame, of its DXT5 blocks and of 1080p and 4K output
// masks, flat and noisy, as the keystone editor's undo keeps them. The fast encoder and
// stb_dxt also run on a plasma and a noisy gradient. Ends with a summary table.
#include <benchmark/benchmark.h>
#include <squish.h>
#include <stb_dxt.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "blockpack.h"
#include "dxt5_block_decoder.h"
#include "test_picture.h"

namespace {

// Both sides are multiples of 4, so the picture is exactly 480 x 270 = 129600 blocks.
// reference_blocks divides by 4 and drops any remainder, so another size would leave edge pixels
// out of the reference's output.
constexpr int width = 1920;
constexpr int height = 1080;
constexpr double megapixels = width * height / 1e6;

// Built on the first call and kept until exit, so pointers into it stay good. Callers fetch it
// before they start a clock, which keeps the building out of the rates.
const std::vector<unsigned char>& picture() {
  static const std::vector<unsigned char> p = blockpack_bench::make_test_picture(width, height);
  return p;
}

// Clamps before narrowing, since a plain cast would wrap: 260.4 gives 255 and -3.2 gives 0. The
// bounds are long because std::clamp needs the one type that lround returns.
unsigned char to_byte(double v) { return static_cast<unsigned char>(std::clamp(std::lround(v), 0L, 255L)); }

// Smooth colour waves: small blocks of low contrast, where endpoint rounding shows.
const std::vector<unsigned char>& plasma() {
  static const std::vector<unsigned char> p = [] {
    std::vector<unsigned char> rgba(static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        // u runs from 0 to just under 12 and v to just under 9, which puts the centre of the ring
        // term, (6, 4), at pixel (960, 480).
        const double u = x / 160.0, v = y / 120.0;
        const double a = std::sin(u) + std::sin(v * 1.3 + u * 0.4) + std::sin(std::hypot(u - 6, v - 4) * 1.7);
        unsigned char* q = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
        // The offsets 0, 2.09 and 4.19 are about thirds of a full turn, so the channels peak in
        // different places. Each wave spans the whole range 0 to 255.
        q[0] = to_byte(127.5 + 127.5 * std::sin(a * 2.1));
        q[1] = to_byte(127.5 + 127.5 * std::sin(a * 2.1 + 2.09));
        q[2] = to_byte(127.5 + 127.5 * std::sin(a * 2.1 + 4.19));
        q[3] = 255;
      }
    return rgba;
  }();
  return p;
}

// A gradient under uniform noise of +-16 on every channel: every block busy.
const std::vector<unsigned char>& noisy_gradient() {
  static const std::vector<unsigned char> p = [] {
    std::vector<unsigned char> rgba(static_cast<std::size_t>(width) * height * 4);
    // A fixed seed gives the same noise on every run, so results can be compared. It must not be
    // zero: the shifts and xors below would then yield zero for ever.
    uint32_t state = 12345;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        unsigned char* q = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
        const int base[3] = {x * 255 / width, y * 255 / height, 255 - (x + y) * 255 / (width + height)};
        for (int c = 0; c < 3; ++c) {
          state ^= state << 13;
          state ^= state >> 17;
          state ^= state << 5;
          // The remainder is 0 to 32, so the noise is -16 to 16. The cast to int matters at the
          // dark end: base 0 with remainder 5 gives -11 and clamps to 0, where unsigned arithmetic
          // would wrap to a huge value.
          q[c] = to_byte(base[c] + static_cast<int>(state % 33) - 16);
        }
        q[3] = 255;
      }
    return rgba;
  }();
  return p;
}

// Holds a function, not the pixels, so listing a picture costs nothing until a benchmark asks for
// it.
struct bench_picture {
  const char* name;
  const std::vector<unsigned char>& (*pixels)();
};
// The mixed picture must stay first: time_encoder takes entry 0 as its default source, and
// register_all skips that entry when it adds the extra pictures.
const bench_picture pictures[] = {{"mixed", picture}, {"plasma", plasma}, {"noisy gradient", noisy_gradient}};

// hardware_concurrency may return 0 when the count is unknown. The floor of 2 covers that and
// keeps the pool runs distinct from the one-thread runs.
int pool_threads() { return static_cast<int>(std::max(2u, std::thread::hardware_concurrency())); }

// One thread, half the cores and all of them.
std::vector<int> encoder_threads() {
  std::vector<int> t = {1};
  // With 2 or 3 cores the half is 1, which is already in the list and would register the same
  // benchmark twice. 8 cores give 1, 4, 8 and 3 cores give 1, 3.
  if (pool_threads() / 2 > 1) t.push_back(pool_threads() / 2);
  t.push_back(pool_threads());
  return t;
}

// what, picture and threads together are the key that record and find compare. Packing rows leave
// picture empty and both PSNR values at 0; encoder rows leave ratio at 0.
struct summary_row {
  std::string what;
  std::string picture;
  int threads;
  bool encoder;  // else packing
  double rate;   // megapixels per second (encoders) or MB/s of unpacked data (packing)
  double psnr_rgb;
  double psnr_alpha;
  double ratio = 0;  // packing: unpacked over packed bytes
};

// Rows keep the order in which they were first recorded, which is the order of the printed tables.
std::vector<summary_row>& summary() {
  static std::vector<summary_row> rows;
  return rows;
}

// Google Benchmark may call a benchmark function several times while it settles on an iteration
// count. Replacing the row with the same key leaves one line per benchmark, from its last call.
void record(const summary_row& row) {
  auto& rows = summary();
  for (summary_row& r : rows) {
    if (r.what == row.what && r.picture == row.picture && r.threads == row.threads) {
      r = row;
      return;
    }
  }
  rows.push_back(row);
}

using image_encoder = std::function<void(const unsigned char*, unsigned char*, int, int)>;

// Times an encoder over the picture; rate and PSNR go to the counters and the summary.
void time_encoder(benchmark::State& state, const std::string& what, int threads, const image_encoder& encode,
                  const bench_picture& source = pictures[0]) {
  // Set before the untimed pass, so that pass already runs at the thread count being measured.
  mt_set_threadpool_size(threads);
  std::vector<unsigned char> blocks(static_cast<std::size_t>(blockpack_dxt5_size(width, height)));
  // One untimed pass first: it makes the picture and the encoders' tables and
  // wakes the pool, none of which belongs in the rate.
  const std::vector<unsigned char>& original = source.pixels();
  const unsigned char* const rgba = original.data();
  encode(rgba, blocks.data(), width, height);
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    encode(rgba, blocks.data(), width, height);
    // Makes the compiler treat the written blocks as used, so that it cannot drop or merge the
    // repeated encodes.
    benchmark::ClobberMemory();
  }
  // The clock is read before decoding and PSNR, which therefore stay out of the rate.
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // Every iteration encodes the same pixels into the same buffer, so the blocks of the last one
  // serve for the quality figures.
  const std::vector<unsigned char> decoded = blockpack::decode_dxt5_image(blocks.data(), width, height);
  // The picture is 2.0736 megapixels, so 100 iterations in 0.5 s give 414.72 Mpix/s.
  summary_row row{what, source.name, threads, true, megapixels * static_cast<double>(state.iterations()) / seconds,
                  blockpack_bench::psnr(original, decoded, 0, 3), blockpack_bench::psnr(original, decoded, 3, 1)};
  state.counters["Mpix/s"] = row.rate;
  state.counters["PSNR_rgb"] = row.psnr_rgb;
  state.counters["PSNR_a"] = row.psnr_alpha;
  record(row);
  mt_set_threadpool_size(0);
}

// Each set of template arguments has its own static, so each mask is made once, on first use. As
// plain functions without parameters they fit the data pointer of the packing table.
template <int w, int h, bool noisy>
const std::vector<unsigned char>& mask() {
  static const std::vector<unsigned char> m = blockpack_bench::make_test_mask(w, h, noisy);
  return m;
}

// The reference libraries block by block on the calling thread, as a user of them would.
void reference_blocks(const unsigned char* rgba, unsigned char* out, int w, int h,
                      const std::function<void(const unsigned char*, unsigned char*)>& encode_block) {
  // One tile of 4 x 4 RGBA pixels with tight rows of 16 bytes, the layout both reference encoders
  // take.
  unsigned char block[64];
  for (int by = 0; by < h / 4; ++by) {
    for (int bx = 0; bx < w / 4; ++bx) {
      // Gathers the tile's four rows, which lie w * 4 bytes apart in the picture. For w = 1920, by
      // = 1, bx = 2 and j = 3 the source is pixel 8 of row 7, byte (7 * 1920 + 8) * 4 = 53792.
      for (int j = 0; j < 4; ++j)
        std::memcpy(block + 16 * j, rgba + ((static_cast<std::size_t>(by) * 4 + j) * w + bx * 4) * 4, 16);
      // Blocks are 16 bytes each, stored row by row: at w = 1920, by = 1 and bx = 2 go to byte
      // (480 + 2) * 16 = 7712.
      encode_block(block, out + (static_cast<std::size_t>(by) * (w / 4) + bx) * 16);
    }
  }
}

// Packs once before the clock starts. That stream is the input of the unpacking runs, and its
// length gives the ratio in both directions.
void time_packing(benchmark::State& state, const std::string& what, int threads, int mode,
                  const std::vector<unsigned char>& data, bool unpack) {
  mt_set_threadpool_size(threads);
  std::vector<unsigned char> stream(
      static_cast<std::size_t>(blockpack_compress_bound(static_cast<long>(data.size()), mode)));
  const long stream_length =
      mt_compress(data.data(), static_cast<long>(data.size()), stream.data(), static_cast<long>(stream.size()), mode);
  std::vector<unsigned char> restored(data.size());
  // A length of 0 is taken as failure. Returning here also keeps it from becoming the divisor of
  // the ratio below.
  if (stream_length == 0) {
    state.SkipWithError("mt_compress failed");
    return;
  }
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    long n = 0;
    if (unpack) {
      n = mt_decompress(stream.data(), static_cast<unsigned long>(stream_length), restored.data(),
                        static_cast<long>(restored.size()), mode);
    } else {
      n = mt_compress(data.data(), static_cast<long>(data.size()), stream.data(), static_cast<long>(stream.size()),
                      mode);
    }
    benchmark::DoNotOptimize(n);
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // Counts unpacked bytes, in units of a million, in both directions, so packing and unpacking
  // rates compare directly. The raw frame is 1920 * 1080 * 4 = 8294400 bytes, or 8.2944 MB.
  const double mb = static_cast<double>(data.size()) / 1e6;
  summary_row row{what, "", threads, false, mb * static_cast<double>(state.iterations()) / seconds, 0, 0};
  state.counters["MB/s"] = row.rate;
  row.ratio = static_cast<double>(data.size()) / static_cast<double>(stream_length);
  state.counters["ratio"] = row.ratio;
  // Unpacks once more after the clock has stopped and checks the length, then every byte, so the
  // check costs the rate nothing.
  if (unpack && mt_decompress(stream.data(), static_cast<unsigned long>(stream_length), restored.data(),
                              static_cast<long>(restored.size()), mode) != static_cast<long>(data.size())) {
    state.SkipWithError("mt_decompress did not restore the frame");
  } else if (unpack && restored != data) {
    state.SkipWithError("unpacked bytes differ");
  }
  record(row);
  mt_set_threadpool_size(0);
}

// The picture's blocks, encoded once. register_all's lambda calls this while forming the arguments
// of time_packing, so the encoding is over before anything there is timed.
const std::vector<unsigned char>& dxt5_frame() {
  static const std::vector<unsigned char> blocks = [] {
    std::vector<unsigned char> b(static_cast<std::size_t>(blockpack_dxt5_size(width, height)));
    mt_compress_dxt5_stb(picture().data(), b.data(), width, height);
    return b;
  }();
  return blocks;
}

// Only registers; nothing runs until RunSpecifiedBenchmarks. The lambdas therefore copy what they
// need from loop variables and local tables, which are gone by then.
void register_all() {
  struct quality {
    const char* name;
    void (*encode)(const unsigned char*, unsigned char*, int, int);
  };
  const quality qualities[] = {
      {"mt_compress_dxt5_fastdxtc", mt_compress_dxt5_fastdxtc},
      {"mt_compress_dxt5_stb", mt_compress_dxt5_stb},
      {"mt_compress_dxt5_squish_fast", mt_compress_dxt5_squish_fast},
      {"mt_compress_dxt5_squish_slow", mt_compress_dxt5_squish_slow},
  };
  for (const int threads : encoder_threads()) {
    for (const quality& q : qualities) {
      const std::string what = q.name;
      // Real time decides the iteration count because much of the work may be on pool threads,
      // which the calling thread's CPU time would not show.
      benchmark::RegisterBenchmark((what + "/threads:" + std::to_string(threads)).c_str(),
                                   [what, threads, q](benchmark::State& s) { time_encoder(s, what, threads, q.encode); })
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime();
    }
  }
  benchmark::RegisterBenchmark("reference/stb_compress_dxt_block", [](benchmark::State& s) {
    // print_summary looks up this exact label with 1 thread as its baseline. Changing it in one
    // place only turns the "x stb/core" column into dashes.
    time_encoder(s, "reference stb_dxt", 1, [](const unsigned char* rgba, unsigned char* out, int w, int h) {
      reference_blocks(rgba, out, w, h, [](const unsigned char* block, unsigned char* o) {
        // stb takes the destination first, the reverse of the callback's order. The 1 asks for an
        // alpha block too, which makes the output 16 bytes.
        stb_compress_dxt_block(o, block, 1, STB_DXT_NORMAL);
      });
    });
  })->Unit(benchmark::kMillisecond)->UseRealTime();
  for (const bench_picture& p : pictures) {
    // The mixed picture is already covered by the registrations above.
    if (&p == &pictures[0]) continue;
    // Keeps the space of "noisy gradient" out of the benchmark's name. Every name but "plasma"
    // falls to the second case, so a further picture needs a case of its own.
    const std::string id = std::string(p.name) == "plasma" ? "plasma" : "noisy_gradient";
    // Capturing p by reference is sound here because it refers to an element of the
    // namespace-level array, which outlives the registration.
    benchmark::RegisterBenchmark(("mt_compress_dxt5_fastdxtc/" + id + "/threads:1").c_str(), [&p](benchmark::State& s) {
      time_encoder(s, "mt_compress_dxt5_fastdxtc", 1, mt_compress_dxt5_fastdxtc, p);
    })->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark(("reference/stb_compress_dxt_block/" + id).c_str(), [&p](benchmark::State& s) {
      time_encoder(
          s, "reference stb_dxt", 1,
          [](const unsigned char* rgba, unsigned char* out, int w, int h) {
            reference_blocks(rgba, out, w, h, [](const unsigned char* block, unsigned char* o) {
              stb_compress_dxt_block(o, block, 1, STB_DXT_NORMAL);
            });
          },
          p);
    })->Unit(benchmark::kMillisecond)->UseRealTime();
  }
  benchmark::RegisterBenchmark("reference/squish_cluster_fit", [](benchmark::State& s) {
    time_encoder(s, "reference libsquish", 1, [](const unsigned char* rgba, unsigned char* out, int w, int h) {
      reference_blocks(rgba, out, w, h, [](const unsigned char* block, unsigned char* o) {
        squish::Compress(block, o, squish::kDxt5 | squish::kColourClusterFit);
      });
    });
  })->Unit(benchmark::kMillisecond)->UseRealTime();

  struct packing {
    const char* name;
    int mode;
    const std::vector<unsigned char>& (*data)();
  };
  // The output masks the keystone editor packs (LZF) into each undo step;
  // keystone_editor_bench times the same masks through the undo step itself.
  const packing packings[] = {
      {"lz4 raw frame", 1, picture},
      {"lzf raw frame", 0, picture},
      {"lz4 dxt5 frame", 1, dxt5_frame},
      {"lzf dxt5 frame", 0, dxt5_frame},
      {"lzf 1080p mask flat", 0, mask<1920, 1080, false>},
      {"lzf 1080p mask noisy", 0, mask<1920, 1080, true>},
      {"lzf 4K mask flat", 0, mask<3840, 2160, false>},
      {"lzf 4K mask noisy", 0, mask<3840, 2160, true>},
  };
  // pool_threads is at least 2, so the two counts never coincide and no name is registered twice.
  for (const int threads : {1, pool_threads()}) {
    for (const packing& p : packings) {
      for (const bool unpack : {false, true}) {
        const std::string what = std::string(unpack ? "mt_decompress " : "mt_compress ") + p.name;
        std::string id = what;
        // The benchmark's name gets slashes for spaces while the table keeps the readable label:
        // "mt_compress lz4 raw frame" becomes "mt_compress/lz4/raw/frame".
        std::replace(id.begin(), id.end(), ' ', '/');
        benchmark::RegisterBenchmark((id + "/threads:" + std::to_string(threads)).c_str(),
                                     [what, threads, p, unpack](benchmark::State& s) {
                                       time_packing(s, what, threads, p.mode, p.data(), unpack);
                                     })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
      }
    }
  }
}

// Returns null when no such row was recorded, as when a filter left that benchmark out, so callers
// must test it. The pointer holds only until record next adds a row, which may move the vector's
// storage.
const summary_row* find(const std::string& what, const std::string& picture, int threads) {
  for (const summary_row& r : summary())
    if (r.what == what && r.picture == picture && r.threads == threads) return &r;
  return nullptr;
}

void print_summary() {
  std::printf("\nDXT5 on %dx%d, %d cores (x stb/core: rate per thread over stb_dxt's on one, same picture)\n",
              width, height, static_cast<int>(std::thread::hardware_concurrency()));
  std::printf("%-30s %-15s %7s %10s %9s %9s %10s %9s\n", "encoder", "picture", "threads", "Mpix/s", "PSNR rgb",
              "PSNR a", "x stb/core", "scaling");
  for (const summary_row& r : summary()) {
    if (!r.encoder) continue;
    const summary_row* stb = find("reference stb_dxt", r.picture, 1);
    const summary_row* single = find(r.what, r.picture, 1);
    std::printf("%-30s %-15s %7d %10.1f %9.2f %9.2f", r.what.c_str(), r.picture.c_str(), r.threads, r.rate,
                r.psnr_rgb, r.psnr_alpha);
    // Divides by the thread count first: 800 Mpix/s on 8 threads against 50 for stb_dxt is 800 / 8
    // / 50 = 2.00.
    if (stb) std::printf(" %10.2f", r.rate / r.threads / stb->rate);
    else std::printf(" %10s", "-");
    // Speed-up over the same encoder's one-thread row. It is the last column, so it can be left
    // out without shifting anything.
    if (single && r.threads > 1) std::printf(" %8.1fx", r.rate / single->rate);
    std::printf("\n");
  }
  std::printf("\nSlice packing (MB/s of unpacked data)\n");
  std::printf("%-36s %7s %10s %9s %9s\n", "operation", "threads", "MB/s", "scaling", "ratio");
  for (const summary_row& r : summary()) {
    if (r.encoder) continue;
    const summary_row* single = find(r.what, r.picture, 1);
    std::printf("%-36s %7d %10.1f", r.what.c_str(), r.threads, r.rate);
    // The ratio column follows, so a dash has to fill this one to keep the table aligned.
    if (single && r.threads > 1) std::printf(" %8.1fx", r.rate / single->rate);
    else std::printf(" %9s", "-");
    std::printf(" %9.2f\n", r.ratio);
  }
  std::printf("(a frame packs in slices of 4 MiB; the pool packs and unpacks several slices at once)\n");
}

// The fast encoder on one thread over stb_dxt, timed in alternation: runs
// taken apart see the processor's clock change between them (shared and
// virtual machines), so each round's ratio comes from neighbouring runs and
// the median of the rounds is printed. `rounds` of 0 skips this.
void print_alternating_ratio(int rounds) {
  if (rounds <= 0) return;
  std::printf("\nFast DXT5 on one thread over stb_dxt, %d alternating rounds (median, quartiles)\n", rounds);
  mt_set_threadpool_size(1);
  std::vector<unsigned char> fast_blocks(static_cast<std::size_t>(blockpack_dxt5_size(width, height)));
  std::vector<unsigned char> stb_blocks(fast_blocks.size());
  const auto seconds = [](const std::function<void()>& run) {
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  for (const bench_picture& p : pictures) {
    // Builds the picture here if no benchmark has used it yet, ahead of the timed runs.
    const unsigned char* rgba = p.pixels().data();
    const auto fast = [&] { mt_compress_dxt5_fastdxtc(rgba, fast_blocks.data(), width, height); };
    const auto stb = [&] {
      reference_blocks(rgba, stb_blocks.data(), width, height, [](const unsigned char* block, unsigned char* o) {
        stb_compress_dxt_block(o, block, 1, STB_DXT_NORMAL);
      });
    };
    // An untimed run, so that anything the encoder does only on its first call stays out of the
    // first round.
    fast();
    std::vector<double> ratios;
    for (int i = 0; i < rounds; ++i) {
      // The quicker of the fast runs on either side of the reference's.
      const double before = seconds(fast);
      const double reference = seconds(stb);
      const double after = seconds(fast);
      // Above 1 means the fast encoder is quicker: runs of 10 and 12 ms around a reference of 30
      // ms give 30 / 10 = 3.00.
      ratios.push_back(reference / std::min(before, after));
    }
    std::sort(ratios.begin(), ratios.end());
    // Picks sorted entries without interpolating: 15 rounds use indices 7, 3 and 11. With an even
    // count the median is the upper of the two middle values, and a single round prints the same
    // ratio three times.
    std::printf("%-15s %6.2f  (%.2f .. %.2f)\n", p.name, ratios[ratios.size() / 2], ratios[ratios.size() / 4],
                ratios[ratios.size() * 3 / 4]);
  }
  mt_set_threadpool_size(0);
}

}  // namespace

int main(int argc, char** argv) {
  // --ratio_rounds=N: rounds of the alternating ratio (default 15), ours to take before Google Benchmark's.
  int ratio_rounds = 15;
  // Compacts argv in place, starting after the program name. kept never passes i, so no argument
  // is overwritten before it is read.
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Matches the prefix only at the start of the argument; 15 is its length. atoi turns text that
    // is not a number into 0, which skips the ratio rounds.
    if (a.rfind("--ratio_rounds=", 0) == 0) ratio_rounds = std::atoi(a.c_str() + 15);
    else argv[kept++] = argv[i];
  }
  argc = kept;
  register_all();
  benchmark::Initialize(&argc, argv);
  // Our own option is gone from argv by now, so it is not reported as unknown. A mistyped flag
  // ends the program before anything is timed.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  print_summary();
  // Not subject to the benchmark filter: it times all the pictures unless the rounds are 0.
  print_alternating_ratio(ratio_rounds);
  return 0;
}
