// A console browsing the media server's footage, in this process, without
// a display (scripts/bench-citp.sh): 1000 pictures in four libraries of 250,
// the media server on a CITP_Peer on 127.0.0.1, the file browser computing
// the records. A console thread runs passes of GELI, GEIn for each library
// (asked again while the answer is ELUp) and GETh in requests of ten
// 128 x 128 thumbnails over every element; the main thread runs frames at
// the frame rate and serves the console in each frame's poll, sending the
// thumbnails its thread has finished, as the DMX dispatch does.
//
// Two phases: cold (no record and no cache file yet; the first GELI crawls
// on the main thread) and warm (a new browser reads the cache files of the
// first; the model is emptied again). Reported per phase: the pass time,
// replies per second, GEIn retries, and the main thread's stall per frame
// (mean, p99, max, and frames whose serving alone took longer than the
// frame period: goal none).
//
// Usage: citp_browse_bench [framerate]
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <wx/init.h>
#include <wx/log.h>

#include "citp_test_support.h"
#include "core/config.h"
#include "core/singleton.h"
#include "filebrowser/file_browser.h"
#include "io/io_dmx_citp_mediaserver.h"
#include "net/citp_peer.h"
#include "platform/resources_dir.h"
#include "test_environment.h"

namespace {

using clock_type = std::chrono::steady_clock;
using namespace zvr_citp_test;

constexpr int k_libraries = 4;
constexpr int k_files_per_library = 250;
constexpr int k_thumbs_per_request = 10;

struct t_pass_result {
  double seconds = 0.0;
  int replies = 0;
  int gein_retries = 0;
  bool complete = false;
};

// One browse over every library and element.
t_pass_result browse(console_peer& console) {
  t_pass_result r;
  const auto start = clock_type::now();
  const auto idle = [] {};
  const auto take = [&](std::size_t count) {
    const std::vector<t_bytes> got = console.receive(idle, count, 30000);
    r.replies += static_cast<int>(got.size());
    return got;
  };
  console.send(geli(1));
  // ELUp for each library the first crawl found, then ELIn.
  for (bool listed = false; !listed;) {
    const std::vector<t_bytes> got = take(1);
    if (got.empty()) return r;
    listed = type_of(got[0]) == "ELIn";
  }
  for (int lib = 0; lib < k_libraries; ++lib) {
    for (;;) {
      console.send(gein(static_cast<uint8_t>(lib)));
      const std::vector<t_bytes> got = take(1);
      if (got.empty()) return r;
      if (type_of(got[0]) == "MEIn") break;
      ++r.gein_retries;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    for (int first = 0; first <= k_files_per_library; first += k_thumbs_per_request) {
      std::vector<uint8_t> elements;
      for (int e = first; e < first + k_thumbs_per_request && e <= k_files_per_library; ++e)
        elements.push_back(static_cast<uint8_t>(e));
      console.send(geth(static_cast<uint8_t>(lib), elements, 128, 128));
      if (take(elements.size()).size() != elements.size()) return r;
    }
  }
  r.seconds = std::chrono::duration<double>(clock_type::now() - start).count();
  r.complete = true;
  return r;
}

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))];
}

void run_phase(const char* name, CITP_Peer& peer, zvr_iodmx_citp_mediaserver& server, int framerate) {
  console_peer console(peer.bound_port());
  std::atomic<bool> done{false};
  t_pass_result result;
  std::thread browser_thread([&] {
    result = browse(console);
    done = true;
  });
  const auto period = std::chrono::microseconds(1000000 / framerate);
  std::vector<double> stalls_ms;
  auto next = clock_type::now();
  while (!done.load()) {
    const auto t0 = clock_type::now();
    peer.poll();
    server.send_pending_replies();
    stalls_ms.push_back(std::chrono::duration<double, std::milli>(clock_type::now() - t0).count());
    next += period;
    std::this_thread::sleep_until(next);
    if (clock_type::now() > next + period) next = clock_type::now();  // a long frame does not bunch the next ones
  }
  browser_thread.join();
  double sum = 0.0;
  for (const double s : stalls_ms) sum += s;
  const double period_ms = 1000.0 / framerate;
  const auto over = std::count_if(stalls_ms.begin(), stalls_ms.end(), [&](double s) { return s > period_ms; });
  std::printf("%s: %s, pass %.0f ms, %d replies, %.1f replies/s, %d GEIn retries\n", name,
              result.complete ? "complete" : "INCOMPLETE", result.seconds * 1000.0, result.replies,
              result.seconds > 0 ? result.replies / result.seconds : 0.0, result.gein_retries);
  std::printf("%s: main-thread stall per frame over %zu frames: mean %.2f ms, p99 %.2f ms, max %.2f ms, "
              "%ld frames over the %.0f ms period\n",
              name, stalls_ms.size(), stalls_ms.empty() ? 0.0 : sum / static_cast<double>(stalls_ms.size()),
              percentile(stalls_ms, 0.99), percentile(stalls_ms, 1.0), static_cast<long>(over), period_ms);
}

}  // namespace

int main(int argc, char** argv) {
  const int framerate = argc > 1 ? std::max(1, std::atoi(argv[1])) : 25;
  zvr_test::make_scratch("zvr-bench", zvr_platform::resources_directory());
  wxInitialize();
  wxLog::SetLogLevel(getenv("CITP_BENCH_DEBUG") ? wxLOG_Max : wxLOG_Error);
  if (getenv("CITP_BENCH_DEBUG")) wxLog::SetVerbose(true);
  SingletonAccessor<zvr_config> cfg;

  temp_folder footage;
  const std::string sample = footage.path() + "/sample.png";
  if (std::system(("convert -size 320x240 plasma:red-blue '" + sample + "' 2>/dev/null").c_str()) != 0) {
    std::fprintf(stderr, "citp_browse_bench: ImageMagick's convert is needed for the sample picture\n");
    return 1;
  }
  const std::string picture = read_file(sample);
  std::remove(sample.c_str());
  for (int lib = 0; lib < k_libraries; ++lib) {
    const std::string folder = "library" + std::to_string(lib);
    footage.make_dir(folder);
    for (int f = 0; f < k_files_per_library; ++f) footage.write(folder + "/picture" + std::to_string(f) + ".png", picture);
  }
  cfg->set_string("/windows/misc/preload", "media_base_lib_path", wxString::FromUTF8(footage.path()));

  CITP_Peer peer("127.0.0.1", 0, "Zorvander Mediaserver", "Running");
  if (!peer.is_listening()) {
    std::fprintf(stderr, "citp_browse_bench: no listening socket on 127.0.0.1\n");
    return 1;
  }
  {
    zvr_iodmx_citp_mediaserver server(&peer, nullptr);
    {
      auto browser = std::make_unique<zvr_filebrowser>();
      run_phase("cold", peer, server, framerate);
    }
    zvr_iodmx_citp_mediaserver::clear_footage_libraries();
    auto browser = std::make_unique<zvr_filebrowser>();
    run_phase("warm", peer, server, framerate);
  }
  wxUninitialize();
  return 0;
}
