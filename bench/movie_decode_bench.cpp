// The movie pipeline on a 10 s 1920x1080 25 fps H.264 movie with AAC sound,
// played in real time as the frame loop plays it (get_texture every 40 ms,
// the widget's position following the clock), against ffmpeg decoding the
// same file to nothing with the reader's thread count.
// Aims: process CPU per media second at most 1.3 times ffmpeg's; no frame
// drawn later than one frame behind the widget; with a paced JACK device, the
// mixer's worst block under 25% of the block period.
// A plain report, not Google Benchmark: each measurement is one real-time run
// of fixed length. Run under a display (scripts/bench-movie.sh).
#include <GL/glew.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <sstream>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <wx/app.h>
#include <wx/init.h>
#include <wx/log.h>

#include "core/config.h"
#include "core/heapmanager.h"
#include "core/singleton.h"
#include "core/zvr_clock.h"
#include "gl_test_window.h"
#include "jack_dummy_server.h"
#include "log_capture.h"
#include "media/audio_block.h"
#include "media/audio_manager.h"
#include "media/audio_mixer.h"
#include "media/globalmediacache.h"
#include "media/movie_decoder.h"
#include "media/movie_media.h"
#include "media/streaming_texture_ring.h"
#include "movie_sync_widget.h"
#include "platform/allocator_tuning.h"
#include "platform/resources_dir.h"
#include "test_environment.h"
#include "widgets/widget_registry.h"

namespace {

namespace fs = std::filesystem;
using steady = std::chrono::steady_clock;

constexpr int k_width = 1920, k_height = 1080;
constexpr int k_frames = 250;  // 10 s at 25 frames a second
constexpr double k_frame_ms = 40.0;
constexpr double k_media_s = k_frames * k_frame_ms / 1000.0;
constexpr double k_cpu_ratio_goal = 1.3;
constexpr double k_block_share_goal = 0.25;

// The frame number sits in two flat 64x16 blocks at the top left (16 levels
// each, 12 grey steps apart), so one small read-back of the shown texture
// tells which picture it holds; the rest is a moving test pattern with grain
// at a bit rate of the kind a camera gives.
bool make_bench_movie(const std::string& file) {
  if (fs::exists(file)) return true;
  const std::string partial = file + ".part.mp4";
  const std::string cmd =
      "ffmpeg -nostdin -v error -y"
      " -f lavfi -i \"testsrc2=s=1920x1080:r=25,noise=alls=12:allf=t,format=yuv420p\""
      " -f lavfi -i \"nullsrc=s=128x16:r=25,format=yuv420p,"
      "geq=lum='if(lt(X\\,64)\\,16+12*floor(N/16)\\,16+12*mod(N\\,16))':cb=128:cr=128\""
      " -f lavfi -i \"sine=frequency=1000:sample_rate=48000\""
      " -filter_complex \"[0:v][1:v]overlay=0:0:shortest=1[v]\" -map \"[v]\" -map 2:a"
      " -t 10 -c:v libx264 -preset veryfast -b:v 8M -maxrate 10M -bufsize 16M -pix_fmt yuv420p"
      " -c:a aac -b:a 192k -ac 2 '" +
      partial + "'";
  if (std::system(cmd.c_str()) != 0) return false;
  std::error_code ec;
  fs::rename(partial, file, ec);
  return !ec;
}

double cpu_seconds(const rusage& r) {
  return static_cast<double>(r.ru_utime.tv_sec + r.ru_stime.tv_sec) +
         static_cast<double>(r.ru_utime.tv_usec + r.ru_stime.tv_usec) * 1e-6;
}

double process_cpu() {
  rusage r{};
  getrusage(RUSAGE_SELF, &r);
  return cpu_seconds(r);
}

double thread_cpu() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// CPU seconds of every thread of the process by thread id, with its name.
struct t_thread_cpu {
  std::string name;
  double seconds = 0.0;
};
std::map<int, t_thread_cpu> threads_cpu() {
  std::map<int, t_thread_cpu> out;
  const double tick = static_cast<double>(sysconf(_SC_CLK_TCK));
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/proc/self/task", ec)) {
    std::ifstream in(entry.path() / "stat");
    std::string line;
    std::getline(in, line);
    const std::size_t open = line.find('('), close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos) continue;
    // After the name: state, then fields 4 .. 13, utime and stime (14, 15).
    std::istringstream rest(line.substr(close + 2));
    std::string field;
    double utime = 0.0, stime = 0.0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
      if (i == 14) utime = std::stod(field);
      if (i == 15) stime = std::stod(field);
    }
    out[std::stoi(entry.path().filename().string())] = {line.substr(open + 1, close - open - 1), (utime + stime) / tick};
  }
  return out;
}

// ffmpeg decoding the file to nothing: CPU seconds of the child (wait4), or
// a negative number when it failed.
double ffmpeg_cpu(const std::string& file, int threads, double& wall_s) {
  const std::string count = std::to_string(threads);
  const auto start = steady::now();
  const pid_t pid = fork();
  if (pid < 0) return -1.0;
  if (pid == 0) {
    execlp("ffmpeg", "ffmpeg", "-nostdin", "-v", "error", "-threads", count.c_str(), "-i", file.c_str(), "-f", "null",
           "-", static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  rusage r{};
  if (wait4(pid, &status, 0, &r) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1.0;
  wall_s = std::chrono::duration<double>(steady::now() - start).count();
  return cpu_seconds(r);
}

// The mixer's work per block, timed on the audio thread.
class timing_sink : public zvr_audioblock_sink {
 public:
  explicit timing_sink(zvr_audiomixer& mixer) : mixer_(mixer) {}
  void process_block(const t_audioblock& block) override {
    const auto start = steady::now();
    mixer_.process_block(block);
    if (!counting.load()) return;
    const int64_t ns = std::chrono::duration_cast<std::chrono::nanoseconds>(steady::now() - start).count();
    if (ns > worst_ns.load()) worst_ns.store(ns);
    total_ns.fetch_add(ns);
    blocks.fetch_add(1);
    frames.store(static_cast<int64_t>(block.frames));
    if (block.output && block.output_channels > 0)
      for (unsigned long i = 0; i < block.frames; ++i)
        if (block.output[0][i] != 0) {
          sounding.fetch_add(1);
          break;
        }
  }

  // Set by the main thread; the rest written by the audio thread, read after.
  std::atomic<bool> counting{false};
  std::atomic<int64_t> worst_ns{0};
  std::atomic<int64_t> total_ns{0};
  std::atomic<int64_t> blocks{0};
  std::atomic<int64_t> frames{0};
  std::atomic<int64_t> sounding{0};  // blocks with any sound on channel 0

 private:
  zvr_audiomixer& mixer_;
};

struct play_result {
  bool ok = false;
  std::string why;
  double cpu_s = 0.0;          // process CPU, open to the last draw, read-backs left out
  double open_cpu_s = 0.0;     // of which openVerifyInit and attach_widget
  double readback_cpu_s = 0.0;  // main-thread CPU of the frame read-backs
  double wall_s = 0.0;
  int threads = 0;
  int drawn = 0;
  int before_first = 0;  // draws before the ring texture had a picture
  int late = 0;          // shown picture older than the widget's frame - 1
  int worst_behind = 0;  // widget frame - shown picture, worst case
  int ahead = 0;         // shown picture newer than the widget's frame
  int unreadable = 0;    // read-backs whose blocks did not decode to a frame number
  int pops = 0;          // "only pop frame" debug lines
  int uploads = 0;       // the ring texture's uploaded count at the end
  // CPU of each thread during the run, grouped by thread name.
  std::map<std::string, std::pair<int, double>> by_thread;
};

// The frame number in the picture the texture holds: its first bytes are the
// Y plane, 1920 bytes a row, so the first four texel rows are 16 Y rows.
int shown_frame(uint32_t texture) {
  static std::vector<uint8_t> bytes(static_cast<std::size_t>(k_width) * 4 * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTextureSubImage(texture, 0, 0, 0, 0, k_width, 4, 1, GL_BGRA, GL_UNSIGNED_BYTE,
                       static_cast<GLsizei>(bytes.size()), bytes.data());
  const auto level = [&](int x0) {
    double sum = 0.0;
    for (int y = 4; y < 12; ++y)
      for (int x = x0 + 16; x < x0 + 48; ++x) sum += bytes[static_cast<std::size_t>(y) * k_width + x];
    const double step = (sum / (8 * 32) - 16.0) / 12.0;
    const long rounded = std::lround(step);
    return std::fabs(step - static_cast<double>(rounded)) < 0.4 && rounded >= 0 && rounded < 16 ? rounded : -1L;
  };
  const long high = level(0), low = level(64);
  return high < 0 || low < 0 ? -1 : static_cast<int>(high * 16 + low);
}

// 10 s of the movie as a clip plays it: a draw every 40 ms, half a frame
// after the widget's frame starts.
play_result play(const std::string& file) {
  play_result out;
  zvr_test::log_capture logs;
  const std::map<int, t_thread_cpu> threads0 = threads_cpu();
  const double cpu0 = process_cpu();
  auto medium = std::make_unique<zvr_ffmpegmedia>();
  if (!medium->openVerifyInit(wxString(file))) {
    out.why = "the movie did not open: " + std::string(medium->error_text.utf8_str());
    return out;
  }
  zvr_mtest::sync_widget viewer;
  const zvr_wptr<zvr_widget> widget(&viewer);
  medium->attach_widget(widget);
  out.open_cpu_s = process_cpu() - cpu0;
  if (const t_decoder* decoder = medium->decoder_of(&viewer)) out.threads = decoder->reader->decoding_threads();

  const double clock0 = zvr_clock::now_ms();
  viewer.clock_start_ms = clock0;
  const auto start = steady::now();
  for (int k = 0; k < k_frames; ++k) {
    std::this_thread::sleep_until(start + std::chrono::microseconds(static_cast<int64_t>((k + 0.5) * k_frame_ms * 1000)));
    const int frame = static_cast<int>(std::floor((zvr_clock::now_ms() - clock0) / k_frame_ms));
    uint32_t texture = static_cast<uint32_t>(std::max(frame, 0));
    medium->get_texture(texture, widget, 0);
    ++out.drawn;
    if (!medium->has_frame(widget) || texture == zvr_globalmediacache::default_texture) {
      ++out.before_first;
      continue;
    }
    const double t0 = thread_cpu();
    const int shown = shown_frame(texture);
    out.readback_cpu_s += thread_cpu() - t0;
    if (shown < 0) {
      ++out.unreadable;
      continue;
    }
    const int behind = frame - shown;
    out.worst_behind = std::max(out.worst_behind, behind);
    if (behind > 1) ++out.late;
    if (behind < 0) ++out.ahead;
  }
  out.cpu_s = process_cpu() - cpu0 - out.readback_cpu_s;
  out.wall_s = std::chrono::duration<double>(steady::now() - start).count();
  for (const auto& [tid, now] : threads_cpu()) {
    const auto before = threads0.find(tid);
    auto& group = out.by_thread[now.name];
    group.first += 1;
    group.second += now.seconds - (before != threads0.end() ? before->second.seconds : 0.0);
  }
  if (const t_decoder* decoder = medium->decoder_of(&viewer))
    if (decoder->ring_texture) out.uploads = decoder->ring_texture->get_uploaded_count();
  medium->detach_widget(widget);
  medium.reset();
  if (!t_decoder::wait_until_all_ended(5000)) {
    out.why = "the decoder threads did not end";
    return out;
  }
  wxLog::FlushActive();  // the decoder thread's records come through the main thread
  for (const std::string& text : logs.texts(wxLOG_Debug))
    if (text.find("only pop frame") != std::string::npos) ++out.pops;
  out.ok = true;
  return out;
}

const char* verdict(bool met) { return met ? "met" : "NOT MET"; }

void print_play(const char* title, const play_result& r, double ffmpeg_per_s) {
  std::printf("\n%s\n", title);
  if (!r.ok) {
    std::printf("  failed: %s\n", r.why.c_str());
    return;
  }
  const double per_s = r.cpu_s / k_media_s;
  std::printf("  decoder threads (reader)      %d\n", r.threads);
  std::printf("  wall time of the draws        %.2f s for %.1f s of media\n", r.wall_s, k_media_s);
  std::printf("  process CPU per media second  %.3f s  (open + attach %.3f s in all; read-backs %.3f s left out)\n",
              per_s, r.open_cpu_s, r.readback_cpu_s);
  if (ffmpeg_per_s > 0.0)
    std::printf("  ratio to ffmpeg               %.2fx   goal <= %.1fx: %s\n", per_s / ffmpeg_per_s, k_cpu_ratio_goal,
                verdict(per_s / ffmpeg_per_s <= k_cpu_ratio_goal));
  std::printf("  frames drawn                  %d (%d before the first picture, %d unreadable)\n", r.drawn,
              r.before_first, r.unreadable);
  std::printf("  frames late                   %d, worst %d frames behind   goal 0: %s\n", r.late, r.worst_behind,
              verdict(r.late == 0));
  std::printf("  frames ahead of the widget    %d\n", r.ahead);
  std::printf("  pictures uploaded             %d\n", r.uploads);
  std::printf("  \"only pop frame\" drops        %d\n", r.pops);
  std::printf("  CPU by thread name (threads alive at the last draw; the main thread's includes the read-backs):\n");
  for (const auto& [name, group] : r.by_thread)
    if (group.second >= 0.005)
      std::printf("    %-16s x%-2d %.3f s per media second\n", name.c_str(), group.first, group.second / k_media_s);
}

class quiet_log : public wxLog {
 protected:
  void DoLogTextAtLevel(wxLogLevel level, const wxString& msg) override {
    if (level <= wxLOG_Error) std::fprintf(stderr, "%s\n", msg.utf8_str().data());
  }
};

// GL window, settings, widget registry and media cache, as the program has them.
struct bench_world {
  bench_world() {
    window = std::make_unique<zvr_test::gl_test_window>(64, 64);
    if (!window->ok()) return;
    settings = std::make_unique<SingletonAccessor<zvr_config>>();
    (*settings)->set_bool("/media/live/", "open", false);
    registry = std::make_unique<zvr_widgetregistry>();
    g_widgetregistry = registry.get();
    cache = std::make_unique<zvr_globalmediacache>();
  }
  ~bench_world() {
    if (!window || !window->ok()) return;
    window->make_current();
    cache.reset();
    g_widgetregistry = nullptr;
    registry.reset();
    settings.reset();
  }
  bool ok() const { return window && window->ok() && cache; }

  SingletonAccessor<zvr_heapmanager> heap;
  std::unique_ptr<zvr_test::gl_test_window> window;
  std::unique_ptr<SingletonAccessor<zvr_config>> settings;
  std::unique_ptr<zvr_widgetregistry> registry;
  std::unique_ptr<zvr_globalmediacache> cache;
};

// The folder the movie is kept in between runs: ZVR_BENCH_MEDIA, else
// bench-media/ beside the bin/ folder of this program.
fs::path media_folder(const char* argv0) {
  if (const char* dir = std::getenv("ZVR_BENCH_MEDIA"); dir && *dir) return dir;
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) exe = fs::absolute(argv0);
  return exe.parent_path().parent_path() / "bench-media";
}

// The audio manager on the JACK device, the mixer timed while the movie plays.
int sound_part(const std::string& file, double ffmpeg_per_s) {
  std::printf("\nAudio callback (JACK dummy device, 48000 Hz), with the movie playing\n");
  const zvr_test::jack_dummy_server jack;
  if (!jack.running()) {
    std::printf("  skipped: jackd did not start (%s)\n", jack.why_not().c_str());
    return 0;
  }
  SingletonAccessor<zvr_audiomanager> audio;
  int out = -1;
  for (std::size_t i = 0; i < audio->devices().outputs().size(); ++i)
    if (audio->host_api_name(audio->devices().outputs()[i]) == L"JACK Audio Connection Kit") out = static_cast<int>(i);
  if (out < 0 || audio->open_stream(out, 48000.0, 0.1, -1) != 0) {
    std::printf("  skipped: the JACK device did not open through PortAudio\n");
    return 0;
  }
  timing_sink sink(audio->mixer());
  audio->set_block_sink(&sink);
  sink.counting = true;
  const play_result r = play(file);  // opened after the stream: resampled to its rate
  sink.counting = false;
  audio->set_block_sink(nullptr);
  const double rate = audio->stream_sample_rate();
  audio->close_stream();

  const int64_t blocks = sink.blocks.load();
  if (blocks == 0 || rate <= 0.0) {
    std::printf("  no blocks came from the device\n");
  } else {
    const double period_ms = static_cast<double>(sink.frames.load()) / rate * 1000.0;
    const double worst_ms = static_cast<double>(sink.worst_ns.load()) * 1e-6;
    const double mean_ms = static_cast<double>(sink.total_ns.load()) * 1e-6 / static_cast<double>(blocks);
    std::printf("  blocks                        %lld of %lld frames (period %.3f ms), %lld with sound\n",
                static_cast<long long>(blocks), static_cast<long long>(sink.frames.load()), period_ms,
                static_cast<long long>(sink.sounding.load()));
    std::printf("  mean block                    %.4f ms (%.2f%% of the period)\n", mean_ms, 100.0 * mean_ms / period_ms);
    std::printf("  worst block                   %.4f ms (%.2f%% of the period)   goal < %.0f%%: %s\n", worst_ms,
                100.0 * worst_ms / period_ms, 100.0 * k_block_share_goal,
                verdict(worst_ms / period_ms < k_block_share_goal));
  }
  print_play("Pipeline with sound on the JACK device", r, ffmpeg_per_s);
  return r.ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  zvr_tune_allocator();  // as the program does
  const fs::path folder = media_folder(argv[0]);
  std::error_code ec;
  fs::create_directories(folder, ec);
  const std::string movie = (folder / "bench1080p25.mp4").string();
  if (!make_bench_movie(movie)) {
    std::fprintf(stderr, "ffmpeg could not make %s\n", movie.c_str());
    return 2;
  }
  zvr_test::make_scratch("zvr-moviebench", zvr_platform::resources_directory());
  const char* display = std::getenv("DISPLAY");
  zvr_test::t_gui_loop gui;
  if (!display || !*display ||
      zvr_test::start_gui(display, 5000, argc, argv, std::make_unique<quiet_log>(), gui) != nullptr) {
    std::fprintf(stderr, "movie_decode_bench needs an X display (xvfb-run)\n");
    return 3;
  }
  int status = 0;
  {
    bench_world world;
    if (!world.ok()) {
      std::fprintf(stderr, "movie_decode_bench: no GL window\n");
      status = 3;
    } else {
      std::printf("Movie decode pipeline: %s, 1920x1080 25 fps H.264 + AAC, %.0f s\n", movie.c_str(), k_media_s);
      const play_result silent = play(movie);
      const int threads = silent.ok && silent.threads > 0 ? silent.threads : 1;
      double ffmpeg_wall = 0.0;
      const double ffmpeg_s = ffmpeg_cpu(movie, threads, ffmpeg_wall);
      const double ffmpeg_per_s = ffmpeg_s > 0.0 ? ffmpeg_s / k_media_s : 0.0;
      std::printf("\nffmpeg -threads %d -i <movie> -f null -\n", threads);
      if (ffmpeg_s < 0.0)
        std::printf("  failed\n");
      else
        std::printf("  CPU per media second          %.3f s  (%.2f s wall for the whole file)\n", ffmpeg_per_s,
                    ffmpeg_wall);
      print_play("Pipeline without a sound device (decode, pick, upload)", silent, ffmpeg_per_s);
      if (!silent.ok || ffmpeg_s < 0.0) status = 1;
      if (sound_part(movie, ffmpeg_per_s) != 0) status = 1;
    }
  }
  gui.stop();
  wxTheApp->OnExit();
  wxEntryCleanup();
  fs::remove_all(zvr_test::scratch_directory(), ec);
  return status;
}
