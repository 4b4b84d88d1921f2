// DMX input to widget values, in this process, without a display
// (scripts/bench-dmx.sh): the DMX device with its Art-Net node on a loopback
// address of this process, one map line of type 1 for each of the 2048
// channels of universes 1 to 4, each to a widget of its own. A sender thread
// on another loopback address sends the four universes at 44 Hz, every
// channel changed in every packet (all channels carry the packet's sequence
// number), for the given number of seconds (60); the main thread runs frames
// at the frame rate (25) and dispatches the device once per frame.
//
// Reported: the per-frame dispatch cost (mean, p99, max; goal under 0.5 ms),
// the received universes' cost in post_input_frame and the dispatch of the
// four universes' changes (both measured alone on this thread, 2048 changed
// channels each), and the latency from a packet's send
// to the frame whose dispatch shows its value, in frames (goal: the next
// frame), with the packets that never showed.
//
// Usage: dmx_input_bench [seconds] [framerate]
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <tinyxml.h>
#include <wx/init.h>
#include <wx/log.h>

#include "core/config.h"
#include "core/process_state.h"
#include "core/singleton.h"
#include "io/io_dmx.h"
#include "platform/artnet_node.h"
#include "platform/resources_dir.h"
#include "test_environment.h"
#include "widgets/widget.h"
#include "widgets/widget_registry.h"

namespace {

using clock_type = std::chrono::steady_clock;

class value_widget : public zvr_widget {
 public:
  int32_t get_type_id() const override { return 22; }
};

std::string loopback(int second_octet) {
  const unsigned pid = static_cast<unsigned>(getpid());
  return "127." + std::to_string(second_octet) + "." + std::to_string((pid / 254) % 256) + "." +
         std::to_string(1 + pid % 254);
}

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))];
}

double thread_cpu_ms() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

double mean(const std::vector<double>& v) {
  double sum = 0.0;
  for (const double x : v) sum += x;
  return v.empty() ? 0.0 : sum / static_cast<double>(v.size());
}

// Sends the four universes at 44 Hz from a socket of its own; each packet's
// channels all hold its sequence number (1 to 255, then 1 again).
class sender {
 public:
  sender(const std::string& from, const std::string& to, const std::atomic<int>& frame)
      : frame_(frame) {
    fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    inet_pton(AF_INET, from.c_str(), &a.sin_addr);
    bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    to_.sin_family = AF_INET;
    to_.sin_port = htons(zvr_platform::artnet::udp_port);
    inet_pton(AF_INET, to.c_str(), &to_.sin_addr);
  }
  ~sender() {
    stop();
    close(fd_);
  }
  void start() {
    thread_ = std::thread([this] { run(); });
  }
  void stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  // The frame index at which the latest packet with this number was sent.
  int sent_frame(uint8_t number) {
    std::lock_guard<std::mutex> lock(mutex_);
    return sent_frame_[number];
  }
  int packets() const { return packets_.load(); }

 private:
  void run() {
    const auto period = std::chrono::microseconds(1000000 / 44);
    auto next = clock_type::now();
    uint8_t number = 0;
    std::array<uint8_t, 512> channels{};
    while (!stop_) {
      number = static_cast<uint8_t>(number % 255 + 1);
      channels.fill(number);
      {
        std::lock_guard<std::mutex> lock(mutex_);
        sent_frame_[number] = frame_.load();
      }
      for (uint16_t universe = 1; universe <= 4; ++universe) {
        const std::vector<uint8_t> d = zvr_platform::artnet::make_dmx(universe, number, channels.data(), 512);
        sendto(fd_, d.data(), d.size(), 0, reinterpret_cast<const sockaddr*>(&to_), sizeof to_);
        packets_.fetch_add(1);
      }
      next += period;
      std::this_thread::sleep_until(next);
    }
  }

  int fd_ = -1;
  sockaddr_in to_{};
  const std::atomic<int>& frame_;  // the main thread's frame index
  std::atomic<bool> stop_{false};
  std::atomic<int> packets_{0};
  std::mutex mutex_;
  std::array<int, 256> sent_frame_{};  // mutex_
  std::thread thread_;
};

}  // namespace

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;
  const int framerate = argc > 2 ? std::max(1, std::atoi(argv[2])) : 25;
  zvr_test::make_scratch("zvr-bench", zvr_platform::resources_directory());
  wxInitialize();
  // Errors only: the per-event notes would cost more than what is measured.
  wxLog::SetLogLevel(wxLOG_Error);
  // Held for the run: the last reference would take the settings with it.
  SingletonAccessor<zvr_config> cfg;
  {
    // Only this process's loopback addresses: no default address is used.
    cfg->set_bool("/io/dmx/artnet/", "open_artnet", true);
    cfg->set_string("/io/dmx/artnet/", "networkinterface", loopback(100));
    cfg->set_string("/io/dmx/artnet/", "output_address", loopback(101));
    cfg->set_int("/io/dmx/artnet/", "firstuniverse", 1);
    cfg->set_int("/io/dmx/artnet/", "universe_count", 4);
    cfg->set_bool("/io/dmx/", "connectonstart", false);
  }
  g_widgetregistry = new zvr_widgetregistry;
  std::vector<std::unique_ptr<value_widget>> widgets;
  TiXmlElement map("config0");
  for (int u = 0; u < 4; ++u)
    for (int c = 1; c <= 512; ++c) {
      const std::string address = "/zvr/bench/u" + std::to_string(u) + "/c" + std::to_string(c);
      widgets.push_back(std::make_unique<value_widget>());
      widgets.back()->set_name(address);
      TiXmlElement line("iomapline");
      line.SetAttribute("keyA", u);
      line.SetAttribute("keyB", c);
      line.SetAttribute("receiver", address.c_str());
      line.SetAttribute("type", 1);
      map.InsertEndChild(line);
    }
  zvr_startup_complete = true;

  // The received universe's own cost, alone on this thread, and the
  // dispatch of the four universes' changes with no other thread posting.
  std::vector<double> post_us;
  std::vector<double> alone_dispatch_us;
  {
    zvr_iodmx alone;
    alone.load_maplines(map);
    std::array<uint8_t, dmx_universe_bytes> frame{};
    for (int i = 0; i < 2000; ++i) {
      frame.fill(static_cast<uint8_t>(i % 255 + 1));
      const auto t0 = clock_type::now();
      alone.post_input_frame(i % 4, frame.data());
      post_us.push_back(std::chrono::duration<double, std::micro>(clock_type::now() - t0).count());
      if (i % 4 == 3) {
        const auto t1 = clock_type::now();
        alone.dispatch_events();
        alone_dispatch_us.push_back(std::chrono::duration<double, std::micro>(clock_type::now() - t1).count());
      }
    }
  }

  zvr_iodmx* dmx = zvr_start_iodmx();
  if (!dmx->artnet_open()) {
    std::fprintf(stderr, "Art-Net did not open on %s\n", loopback(100).c_str());
    return 1;
  }
  dmx->load_maplines(map);
  std::atomic<int> frame{0};
  sender send(loopback(101), loopback(100), frame);
  send.start();

  std::vector<double> dispatch_ms;
  std::vector<double> dispatch_cpu_ms;  // this thread's CPU time: without the time other processes took
  std::map<int, int> latency_frames;  // frames -> count
  int shown_frames = 0;
  uint8_t last_shown = 0;
  const auto period = std::chrono::microseconds(1000000 / framerate);
  auto next = clock_type::now();
  const int frames = seconds * framerate;
  for (int f = 0; f < frames; ++f) {
    frame.store(f);
    const double c0 = thread_cpu_ms();
    const auto t0 = clock_type::now();
    dmx->dispatch_events();
    dispatch_ms.push_back(std::chrono::duration<double, std::milli>(clock_type::now() - t0).count());
    dispatch_cpu_ms.push_back(thread_cpu_ms() - c0);
    // What channel 1 of universe 1 shows after this frame's dispatch.
    const uint8_t shown = static_cast<uint8_t>(widgets[0]->getValue() * 255.0f + 0.5f);
    if (shown != 0 && shown != last_shown) {
      ++latency_frames[f - send.sent_frame(shown)];
      ++shown_frames;
      last_shown = shown;
    }
    next += period;
    std::this_thread::sleep_until(next);
  }
  send.stop();
  const int packets_per_universe = send.packets() / 4;

  std::printf("DMX input: 4 universes at 44 Hz, every channel changed, %d s at %d fps\n", seconds, framerate);
  std::printf("  post_input_frame (2048 changed channels): mean %.1f us, p99 %.1f us\n", mean(post_us),
              percentile(post_us, 0.99));
  std::printf("  dispatch alone (2048 changed pairs, no poster): mean %.1f us, p99 %.1f us\n",
              mean(alone_dispatch_us), percentile(alone_dispatch_us, 0.99));
  std::printf("  dispatch per frame: mean %.3f ms, p99 %.3f ms, max %.3f ms (goal < 0.5 ms)\n", mean(dispatch_ms),
              percentile(dispatch_ms, 0.99), percentile(dispatch_ms, 1.0));
  std::printf("  dispatch CPU time per frame: mean %.3f ms, p99 %.3f ms\n", mean(dispatch_cpu_ms),
              percentile(dispatch_cpu_ms, 0.99));
  std::printf("  packets sent per universe: %d; values shown on channel 1/1: %d (%.0f%%)\n", packets_per_universe,
              shown_frames, 100.0 * shown_frames / std::max(1, packets_per_universe));
  std::printf("  latency, send to the frame that shows it (frames: count):");
  for (const auto& [frames_late, count] : latency_frames) std::printf(" %d: %d", frames_late, count);
  std::printf("\n");

  zvr_stop_iodmx();
  zvr_startup_complete = false;
  widgets.clear();
  g_widgetregistry->clear();
  delete g_widgetregistry;
  g_widgetregistry = nullptr;
  wxUninitialize();
  return 0;
}
