// OSC into the running program, started in this process as the tests start
// it, on a virtual display (scripts/bench-osc.sh). The real frame clock at
// "framerate" 25, one white still on the first track, render size 320x180,
// OSC received on a loopback port.
//
//   latency  1000 messages "/zvr/render/opacity" alternating 0.25 and 1.0,
//            each timed from its send on 127.0.0.1 to the first read-back of
//            the output picture that shows it; the next one follows after a
//            random pause of up to one frame period, so that every phase of
//            the frame is sampled. Goal: p99 at most one frame period + 2 ms.
//            The program handles what arrived after a frame's draw (the
//            drain follows the output window), so a message shows in the
//            frame after: between one and two periods.
//   flood    100 000 datagrams a second for 10 s, paced by the millisecond,
//            each a "/tuio" message that the bench counts where the module
//            hands it on: messages handled per second, frames drawn against
//            the frame rate, datagrams lost (sent - handled) with the part the
//            module's queue limit and the kernel's socket buffer account for,
//            and the resident memory each second.
//
// Usage: osc_latency_bench [latency|flood] (both without an argument).
#include <GL/glew.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <wx/app.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>

#include <osc/OscOutboundPacketStream.h>

#include "gl/framebuffer_object.h"
#include "gl/render_output.h"
#include "app/gl_canvas.h"
#include "app/main_frame.h"
#include "app/render.h"
#include "app/zvr_app.h"
#include "app_session.h"
#include "clips/clip.h"
#include "core/process_state.h"
#include "media/globalmediacache.h"
#include "net/osc_links.h"
#include "net/osc_module.h"
#include "platform/resources_dir.h"
#include "program_bench_main.h"
#include "show/track_manager.h"
#include "test_environment.h"
#include "widgets/widget.h"

namespace {

using zvr_bench::mean;
using zvr_bench::percentile;

using clock_type = std::chrono::steady_clock;

constexpr int k_framerate = 25;
constexpr double k_period_ms = 1000.0 / k_framerate;

double ms_between(clock_type::time_point a, clock_type::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

// A UDP socket of its own toward the program's receive port on 127.0.0.1.
class loopback_sender {
 public:
  explicit loopback_sender(int port) : fd_(::socket(AF_INET, SOCK_DGRAM, 0)) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(static_cast<uint16_t>(port));
    if (fd_ >= 0 && ::connect(fd_, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  ~loopback_sender() {
    if (fd_ >= 0) ::close(fd_);
  }
  loopback_sender(const loopback_sender&) = delete;
  loopback_sender& operator=(const loopback_sender&) = delete;
  bool ok() const { return fd_ >= 0; }
  bool send(const char* data, std::size_t size) const { return ::send(fd_, data, size, 0) == static_cast<ssize_t>(size); }

 private:
  int fd_ = -1;
};

// Drawn as a root right after the renderer, on the main thread: reads the
// middle pixel of the output picture back and notes when it first shows the
// brightness the sender waits for.
class readback_probe : public zvr_widget {
 public:
  int32_t get_type_id() const override { return 993; }
  void draw() override {
    const int red = zvr_bench::output_centre_red(fbo_);
    if (red < 0) return;
    const auto now = clock_type::now();
    frames.push_back(now);
    last_value.store(red);
    const int want = waiting_for.load();
    if (want == 0) return;
    const bool bright = red > 160;
    if (bright == (want == 2)) {
      seen_at = now;
      waiting_for.store(0);
    }
  }

  // Written by the sender thread (1 dark, 2 bright), cleared here once seen.
  std::atomic<int> waiting_for{0};
  // Main thread writes; the sender reads it only after waiting_for went to 0.
  clock_type::time_point seen_at;
  std::atomic<int> last_value{-1};
  // Main thread only.
  std::vector<clock_type::time_point> frames;

 private:
  FramebufferObject fbo_;
};

// A one-colour still in the scratch folder (no digits end the name: no sequence).
wxString white_still(int w, int h) {
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
  const wxString file = wxString::FromUTF8(zvr_test::scratch_directory()) + "/white_still.png";
  wxImage picture(w, h);
  picture.SetRGB(wxRect(0, 0, w, h), 255, 255, 255);
  picture.SaveFile(file, wxBITMAP_TYPE_PNG);
  return file;
}

int free_udp_port() {
  const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof a;
  int port = 0;
  if (fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length) == 0)
    port = ntohs(a.sin_port);
  if (fd >= 0) ::close(fd);
  return port;
}

// Resident memory of this process in KiB.
long resident_kib() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

// Datagrams the kernel dropped on the UDP socket bound to port (its buffer full).
long kernel_drops(int port) {
  std::ifstream udp("/proc/net/udp");
  std::string line;
  std::getline(udp, line);
  while (std::getline(udp, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, rest;
    fields >> slot >> local >> remote;
    const auto colon = local.find(':');
    if (colon == std::string::npos || std::stoi(local.substr(colon + 1), nullptr, 16) != port) continue;
    std::string field;
    std::vector<std::string> all;
    while (fields >> field) all.push_back(field);
    return all.empty() ? 0 : std::stol(all.back());
  }
  return -1;
}

// The program receiving OSC on `port`, every destination on loopback and
// nothing sent, with one white still on the first track.
struct running_program {
  explicit running_program(int port) {
    zvr_test::remove_config_files();
    zvr_test::write_settings({{"/windows/out/", "use_different_rendersize", "1"},
                              {"/windows/out/", "rendersizeX", "320"},
                              {"/windows/out/", "rendersizeY", "180"},
                              {"/performance/", "framerate", std::to_string(k_framerate)},
                              {"/osc/", "receive", "1"},
                              {"/osc/", "send", "0"},
                              {"/osc/", "sendingreply", "0"},
                              {"/osc/receiving/", "port", std::to_string(port)},
                              {"/osc/sending/", "address", "127.0.0.1"},
                              {"/osc/sending/", "port", "9"},
                              {"/osc/sendingreply/", "address", "127.0.0.1"},
                              {"/osc/sendingreply/", "port", "9"},
                              {"/osc/broadcast/", "address", "127.0.0.1"},
                              {"/osc/broadcast/", "timesync", "0"}});
    session = std::make_unique<zvr_test::app_session>();
    if (!session->start()) return;
    zvrGLCanvas* canvas = session->app().main_frame()->canvas;
    if (!zvr_test::pump_until([] { return canvas_width > 0; }, 5000)) return;
    canvas->SetCurrent(*session->app().get_glcontext());
    zvr_trackmanager* manager = zvr_trackmanager::instance;
    if (!manager || manager->tracks.empty() || !g_render || !osc_module() || !osc_module()->receive_thread()) return;
    zvr_cached_media* medium = g_globalmediacache->get_media(white_still(320, 180));
    if (!medium) return;
    clip = std::make_unique<zvr_clip>();
    clip->set_media(medium, true);
    if (!manager->place_clip(zvr_wptr<zvr_clip>(clip.get()), 0, 0)) return;
    probe = new readback_probe;  // owned by the registry
    probe->set_box(0.0f, 0.0f, 0.0f, 0.0f);
    g_render->register_root();
    probe->register_root();
    ok = true;
  }
  ~running_program() {
    osc_links().tuio_message = nullptr;
    clip.reset();
    session.reset();
    zvr_test::remove_config_files();
  }

  std::unique_ptr<zvr_test::app_session> session;
  std::unique_ptr<zvr_clip> clip;
  readback_probe* probe = nullptr;
  bool ok = false;
};

std::vector<char> opacity_message(float value) {
  std::vector<char> buffer(256);
  osc::OutboundPacketStream p(buffer.data(), buffer.size());
  p << osc::BeginMessage("/zvr/render/opacity") << value << osc::EndMessage;
  buffer.resize(p.Size());
  return buffer;
}

int run_latency(running_program& program, int port) {
  readback_probe& probe = *program.probe;
  // The still read and the clock settled; the picture bright at opacity 1.
  zvr_test::pump_events(1500);
  if (probe.last_value.load() <= 160) {
    std::fprintf(stderr, "latency: the output does not show the white still (red %d)\n", probe.last_value.load());
    return 1;
  }
  const int count = 1000;
  std::vector<double> latency_ms;
  std::atomic<bool> done{false};
  int timeouts = 0;
  std::thread sender([&] {
    const loopback_sender socket(port);
    std::mt19937 random(7);
    std::uniform_real_distribution<double> pause(0.0, k_period_ms);
    const std::vector<char> dark = opacity_message(0.25f), bright = opacity_message(1.0f);
    for (int i = 0; i < count && socket.ok(); ++i) {
      const bool to_bright = i % 2 == 1;
      probe.waiting_for.store(to_bright ? 2 : 1);
      const auto sent = clock_type::now();
      const std::vector<char>& m = to_bright ? bright : dark;
      socket.send(m.data(), m.size());
      const auto give_up = sent + std::chrono::seconds(1);
      while (probe.waiting_for.load() != 0 && clock_type::now() < give_up)
        std::this_thread::sleep_for(std::chrono::microseconds(100));
      if (probe.waiting_for.exchange(0) != 0) {
        ++timeouts;
      } else {
        latency_ms.push_back(ms_between(sent, probe.seen_at));
      }
      std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(pause(random)));
    }
    done.store(true);
  });
  zvr_test::pump_until([&] { return done.load(); }, 600000);
  sender.join();
  std::printf("latency: OSC \"/zvr/render/opacity\" on 127.0.0.1 to the output read-back, framerate %d (period %.1f ms)\n",
              k_framerate, k_period_ms);
  std::printf("  %zu of %d messages seen, %d not within 1 s\n", latency_ms.size(), count, timeouts);
  std::printf("  ms: min %.2f  p50 %.2f  p90 %.2f  p99 %.2f  max %.2f  (goal p99 <= %.1f)\n", percentile(latency_ms, 0.0),
              percentile(latency_ms, 0.5),
              percentile(latency_ms, 0.9), percentile(latency_ms, 0.99), percentile(latency_ms, 1.0), k_period_ms + 2.0);
  std::fflush(stdout);
  return latency_ms.empty() ? 1 : 0;
}

int run_flood(running_program& program, int port) {
  readback_probe& probe = *program.probe;
  zvr_osc* module = osc_module();
  // Counted where the module hands a "/tuio" message on: main thread only.
  uint64_t handled = 0;
  osc_links().tuio_message = [&handled](const osc::ReceivedMessage&) { ++handled; };
  zvr_test::pump_events(1000);

  const int rate = 100000, seconds = 10;
  const uint64_t dropped_before = module->dropped_datagrams();
  const long kernel_before = kernel_drops(port);
  std::atomic<uint64_t> sent{0}, refused{0};
  std::atomic<bool> done{false};
  std::thread sender([&] {
    const loopback_sender socket(port);
    std::vector<char> buffer(128);
    const auto start = clock_type::now();
    const uint64_t total = static_cast<uint64_t>(rate) * seconds;
    uint64_t n = 0;
    while (n < total && socket.ok()) {
      // Due by now at the rate; one millisecond's worth at a time.
      const double elapsed_ms = ms_between(start, clock_type::now());
      const uint64_t due = std::min<uint64_t>(total, static_cast<uint64_t>(elapsed_ms * rate / 1000.0));
      for (; n < due; ++n) {
        osc::OutboundPacketStream p(buffer.data(), buffer.size());
        p << osc::BeginMessage("/tuio/2Dcur") << "set" << static_cast<osc::int32>(n & 0x7FFFFFFF) << osc::EndMessage;
        if (!socket.send(p.Data(), p.Size())) refused.fetch_add(1);
      }
      sent.store(n);
      std::this_thread::sleep_until(start + std::chrono::microseconds(static_cast<int64_t>(elapsed_ms * 1000.0) + 1000));
    }
    sent.store(n);
    done.store(true);
  });

  const std::size_t frames_before = probe.frames.size();
  const int32_t counter_before = frame_counter.load();
  const auto t0 = clock_type::now();
  std::vector<long> memory{resident_kib()};
  for (int s = 0; s < seconds + 1 && !done.load(); ++s) {
    zvr_test::pump_until([&] { return done.load(); }, 1000);
    memory.push_back(resident_kib());
  }
  sender.join();
  const double flood_s = ms_between(t0, clock_type::now()) / 1000.0;
  const int32_t frames = frame_counter.load() - counter_before;
  std::vector<double> periods;
  for (std::size_t i = frames_before + 1; i < probe.frames.size(); ++i)
    periods.push_back(ms_between(probe.frames[i - 1], probe.frames[i]));
  // What is still queued or in the socket.
  zvr_test::pump_events(500);
  memory.push_back(resident_kib());

  const uint64_t sent_total = sent.load() - refused.load();
  const uint64_t queue_drops = module->dropped_datagrams() - dropped_before;
  const long kernel = kernel_before >= 0 ? kernel_drops(port) - kernel_before : -1;
  const long expected_frames = static_cast<long>(flood_s * k_framerate + 0.5);
  long long_periods = 0;
  for (double p : periods)
    if (p > 1.5 * k_period_ms) ++long_periods;
  const long peak = *std::max_element(memory.begin(), memory.end());
  std::printf("flood: %d datagrams/s of \"/tuio/2Dcur\" to 127.0.0.1 for %.1f s, framerate %d\n", rate, flood_s,
              k_framerate);
  std::printf("  sent %llu (%llu refused by the sender's socket), handled %llu: %.0f messages/s\n",
              static_cast<unsigned long long>(sent_total), static_cast<unsigned long long>(refused.load()),
              static_cast<unsigned long long>(handled), static_cast<double>(handled) / flood_s);
  std::printf("  lost %lld: %llu dropped at the queue limit, %ld dropped by the kernel's socket buffer\n",
              static_cast<long long>(sent_total) - static_cast<long long>(handled),
              static_cast<unsigned long long>(queue_drops), kernel);
  std::printf("  frames %d of %ld due (%ld dropped), frame period p50 %.2f p99 %.2f max %.2f ms, %ld over 1.5 periods\n",
              frames, expected_frames, std::max(0L, expected_frames - frames), percentile(periods, 0.5),
              percentile(periods, 0.99), percentile(periods, 1.0), long_periods);
  std::printf("  resident memory KiB: start %ld, peak %ld, end %ld (per second:", memory.front(), peak, memory.back());
  for (long m : memory) std::printf(" %ld", m);
  std::printf(")\n");
  std::fflush(stdout);
  osc_links().tuio_message = nullptr;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return zvr_bench::run_program_bench(argc, argv, "osc_latency_bench", [](const std::string& mode) {
    const int port = free_udp_port();
    running_program program(port);
    if (!program.ok) {
      std::fprintf(stderr, "the program did not start with OSC reception and its still\n");
      return 1;
    }
    int status = 0;
    if (mode.empty() || mode == "latency") status |= run_latency(program, port);
    if (mode.empty() || mode == "flood") status |= run_flood(program, port);
    return status;
  });
}
