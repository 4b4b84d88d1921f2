// zvrencoder's own engine on a movie: one Fast job through compress_video,
// the code the encoder window's job thread runs (probe, decode, frame
// workers on the block compression pool, chunk files, video information).
// Prints wall and CPU time of the job and the PSNR of the written frame
// cache, read back by the main program's chunk reader, against ffmpeg's
// decoding of the source. Driven by scripts/bench-encoder.sh.
//   encoder_engine_bench <clip> <width> <height> <frames>
#include <sys/resource.h>

#include <algorithm>
#include <blockpack.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>
#include <wx/init.h>

#include "core/config.h"
#include "core/heapmanager.h"
#include "core/singleton.h"
#include "dxt5_block_decoder.h"
#include "encoder_test_support.h"
#include "platform/resources_dir.h"
#include "standalone_encoder/encoding_job_thread.h"
#include "test_environment.h"

namespace {

double cpu_seconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: encoder_engine_bench <clip> <width> <height> <frames>\n");
    return 2;
  }
  const std::string source = argv[1];
  const int width = std::atoi(argv[2]), height = std::atoi(argv[3]), frames = std::atoi(argv[4]);
  if (width <= 0 || height <= 0 || frames <= 0) {
    std::fprintf(stderr, "encoder_engine_bench: width, height and frames must be positive\n");
    return 2;
  }
  zvr_test::make_scratch("zvr-engine-bench", zvr_platform::resources_directory());
  const wxInitializer toolkit;  // the job thread is a toolkit thread
  SingletonAccessor<zvr_config> cfg;
  SingletonAccessor<zvr_heapmanager> heap;

  // The job writes its cache next to the movie: a copy in the scratch folder.
  namespace fs = std::filesystem;
  const std::string folder = zvr_test::scratch_directory() + "engine/";
  fs::create_directories(folder);
  const std::string movie = folder + "clip.mp4";
  fs::copy_file(source, movie, fs::copy_options::overwrite_existing);

  zvrse_job_state state;
  state.running = true;
  zvrse_compressthread engine(nullptr, state);
  compressiontask job(wxString::FromUTF8(movie));
  job.quality = compressiontask::fast;
  const double cpu_start = cpu_seconds();
  const auto wall_start = std::chrono::steady_clock::now();
  const wxString result = engine.compress_video(job);
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_start).count();
  const double cpu = cpu_seconds() - cpu_start;
  if (result != zvrse_result::no_error) {
    std::fprintf(stderr, "encoder_engine_bench: the job failed: %s\n", result.utf8_str().data());
    return 1;
  }

  zvrse_test::chunk_medium medium(static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                                  static_cast<uint32_t>(frames), folder + "cache/clipmp4/");
  zvrse_test::ffmpeg_frames decoded(movie, width, height);
  std::vector<uint8_t> blocks(blockpack_dxt5_size(width, height)), original;
  double sum = 0.0, worst = 99.0;
  int compared = 0;
  for (int f = 0; f < frames && decoded.next(original); ++f) {
    if (!medium.frame(f, blocks)) {
      std::fprintf(stderr, "encoder_engine_bench: frame %d is not in the cache\n", f);
      return 1;
    }
    const double psnr = zvrse_test::psnr_rgb(blockpack::decode_dxt5_image(blocks.data(), width, height), original,
                                             width, height);
    sum += psnr;
    worst = std::min(worst, psnr);
    ++compared;
  }
  std::error_code ec;
  fs::remove_all(zvr_test::scratch_directory(), ec);
  if (compared == 0) return 1;
  std::printf("engine %.3f %.3f %.2f %.2f\n", wall, cpu, sum / compared, worst);
  return 0;
}
