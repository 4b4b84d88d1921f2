// The frame cache end to end: a folder of numbered pictures opens as a
// picture folder, the cache writer turns it into chunk files (their headers
// read here by plain offsets, its progress heard by a real OSC listener), and
// after a restart the queueing loader brings frames back from the chunks,
// read whole or mapped, ahead of playback in every direction.
#include <GL/glew.h>
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/config.h"
#include "core/heapmanager.h"
#include "core/modal_answers.h"
#include "core/singleton.h"
#include "fake_clip.h"
#include "gl_test_window.h"
#include "media/cache_loader.h"
#include "media/cache_writer.h"
#include "media/compression_check.h"
#include "media/cached_pic.h"
#include "media/chunk_file.h"
#include "media/frame_format.h"
#include "media/frame_slot.h"
#include "media/globalmediacache.h"
#include "media/media_kinds.h"
#include "media/memcachefile.h"
#include "media/picture_folder.h"
#include "test_environment.h"
#include "widgets/widget.h"
#include "widgets/widget_registry.h"

namespace {

namespace fs = std::filesystem;
constexpr int k_frames = 120, k_width = 64, k_height = 48;

bool wait_for(const std::function<bool()>& done, int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    zvr_test::pump_events(5);
  }
  return true;
}

int32_t le32(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<int32_t>(uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
                              uint32_t(b[at + 3]) << 24);
}

std::vector<uint8_t> file_bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Reads a PNG back through ImageMagick as RGBA rows from the top.
std::vector<uint8_t> png_rgba(const fs::path& png) {
  const fs::path raw = png.string() + ".rgba";
  const std::string command = "convert '" + png.string() + "' -depth 8 rgba:'" + raw.string() + "'";
  if (std::system(command.c_str()) != 0) return {};
  std::vector<uint8_t> bytes = file_bytes(raw);
  fs::remove(raw);
  return bytes;
}

// A slot's format as the loader left it, read under the slot's lock.
uint32_t slot_format(zvr_cached_media* medium, int32_t frame) {
  zvr_cachedmediaframe* slot = medium->get_frame(frame);
  std::lock_guard<std::recursive_mutex> lock(slot->mutex);
  return static_cast<uint32_t>(slot->format);
}

double psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  double sum = 0.0;
  size_t n = 0;
  for (size_t i = 0; i + 3 < a.size() && i + 3 < b.size(); i += 4)
    for (int c = 0; c < 3; ++c, ++n) sum += std::pow(double(a[i + c]) - double(b[i + c]), 2.0);
  if (n == 0) return 0.0;
  const double mse = sum / double(n);
  return mse == 0.0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

// A UDP socket on a free loopback port that the writer's status goes to,
// forwarded to oscdump so that a real OSC peer reads it.
class udp_forward {
 public:
  udp_forward() : socket_(::socket(AF_INET, SOCK_DGRAM, 0)) {}
  ~udp_forward() {
    if (socket_ >= 0) ::close(socket_);
  }
  void send_to(int port, const char* data, size_t size) const {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::sendto(socket_, data, size, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
  }

 private:
  int socket_;
};

// A free UDP port on 127.0.0.1.
int free_port() {
  const int s = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
  const int port = ntohs(a.sin_port);
  ::close(s);
  return port;
}

class FrameCacheRoundTrip : public ::testing::Test {
 protected:
  void SetUp() override {
    ZVR_REQUIRE_DISPLAY();
    if (std::system("command -v convert >/dev/null && command -v oscdump >/dev/null") != 0)
      GTEST_SKIP() << "needs ImageMagick and liblo-tools";
    window_ = std::make_unique<zvr_test::gl_test_window>(32, 32);
    ASSERT_TRUE(window_->ok());
    settings_ = std::make_unique<SingletonAccessor<zvr_config>>();
    (*settings_)->set_bool("/media/live/", "open", false);
    folder_ = fs::path(zvr_test::scratch_directory()) / "shots";
    fs::create_directories(folder_);
    // 120 pictures in one ImageMagick run: a gradient that moves with the frame.
    const std::string command = "cd '" + folder_.string() +
                                "' && for i in $(seq 1 120); do convert -size 64x48 "
                                "gradient:\"rgb($((i*2)),40,200)-rgb(250,$((i*2)),20)\" "
                                "$(printf 'shot_%04d.png' $i) || exit 1; done";
    ASSERT_EQ(std::system(command.c_str()), 0);
    registry_ = std::make_unique<zvr_widgetregistry>();
    g_widgetregistry = registry_.get();
  }
  void TearDown() override {
    if (window_) window_->make_current();
    stop_cache();
    set_clip_chunk_collector(nullptr);
    set_cache_status_sender(nullptr);
    zvr_modal_answers::clear();
    registry_.reset();
    g_widgetregistry = nullptr;
    media_kinds() = t_media_kinds();
    settings_.reset();
    window_.reset();
    zvr_test::remove_config_files();
  }

  // The media cache with its writer and loader, as the start-up makes it.
  void start_cache() {
    install_still_picture_kind();
    install_picture_folder_kind();
    install_cache_writer();
    install_cache_loader();
    install_compression_check();
    cache_ = std::make_unique<zvr_globalmediacache>();
    set_cache_writer_editor_exists(true);
  }
  void stop_cache() {
    set_cache_writer_editor_exists(false);
    cache_.reset();
  }
  zvr_cached_media* open_folder() {
    zvr_modal_answers::queue_result(wxID_YES);  // "an image sequence?"
    return cache_->get_media(wxString::FromUTF8((folder_ / "shot_0050.png").string()));
  }

  SingletonAccessor<zvr_heapmanager> heap_;
  std::unique_ptr<zvr_test::gl_test_window> window_;
  std::unique_ptr<SingletonAccessor<zvr_config>> settings_;
  std::unique_ptr<zvr_widgetregistry> registry_;
  std::unique_ptr<zvr_globalmediacache> cache_;
  fs::path folder_;
};

TEST_F(FrameCacheRoundTrip, WrittenChunksPlayBackAfterARestart) {
  // The writer's progress goes to a real OSC listener on loopback.
  const int port = free_port();
  const fs::path heard = fs::path(zvr_test::scratch_directory()) / "oscdump.txt";
  const std::string listen = "oscdump -L " + std::to_string(port) + " > '" + heard.string() + "' 2>&1 & echo $!";
  std::FILE* pid_pipe = popen(listen.c_str(), "r");
  ASSERT_NE(pid_pipe, nullptr);
  int listener = 0;
  ASSERT_EQ(std::fscanf(pid_pipe, "%d", &listener), 1);
  pclose(pid_pipe);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  udp_forward forward;
  set_cache_status_sender([&](const char* data, std::size_t size) { forward.send_to(port, data, size); });

  start_cache();
  zvr_cached_media* medium = open_folder();
  ASSERT_NE(medium, nullptr);
  ASSERT_EQ(medium->get_type(), 1);
  ASSERT_EQ(medium->frame_count, static_cast<uint32_t>(k_frames));
  const fs::path chunks = std::string(medium->cache_folder.GetPath().utf8_str());
  cache_writer()->queue_medium(medium);
  ASSERT_TRUE(wait_for([&] { return medium->cache_complete != 0; }, 60000)) << "the writer finishes";

  // Headers by plain offsets: magic, version, build, frames, first record,
  // codec, size, frame time, platform.
  const int expected_frames[] = {50, 50, 20};
  for (int c = 0; c < 3; ++c) {
    const fs::path file = chunks / ("__" + std::to_string(c * 50) + ".zvc");
    const std::vector<uint8_t> b = file_bytes(file);
    ASSERT_GT(b.size(), 333u) << file;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data()), 10), std::string("zorvander\0", 10));
    EXPECT_EQ(le32(b, 32), 5);
    EXPECT_EQ(le32(b, 36), 3222);
    EXPECT_EQ(le32(b, 44), expected_frames[c]);
    EXPECT_EQ(le32(b, 48), 333);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data()) + 52, 4), "zvr6");
    EXPECT_EQ(le32(b, 56), k_width);
    EXPECT_EQ(le32(b, 60), k_height);
    EXPECT_EQ(le32(b, 64), 40000);
    EXPECT_STREQ(reinterpret_cast<const char*>(b.data()) + 324, "osx");
    // The records chain to the end of the file.
    int32_t p = 333, records = 0;
    while (p + 4 <= static_cast<int32_t>(b.size())) {
      const int32_t next = le32(b, static_cast<size_t>(p));
      ASSERT_GT(next, p + 4);
      p = next;
      ++records;
    }
    EXPECT_EQ(records, expected_frames[c]);
    EXPECT_EQ(p, static_cast<int32_t>(b.size()));
  }

  // The status messages, as the listener printed them, end at 1.
  ASSERT_TRUE(wait_for(
      [&] {
        const std::vector<uint8_t> t = file_bytes(heard);
        return std::string(t.begin(), t.end()).find(" 1.000000") != std::string::npos;
      },
      5000));
  std::string text;
  {
    const std::vector<uint8_t> t = file_bytes(heard);
    text.assign(t.begin(), t.end());
  }
  ::kill(listener, SIGTERM);
  EXPECT_NE(text.find("/zvr/reply"), std::string::npos) << text;
  EXPECT_NE(text.find("compressionstatus"), std::string::npos);
  const std::string last_line = text.substr(text.rfind("/zvr/reply"));
  EXPECT_NE(last_line.find(" 1.000000"), std::string::npos) << last_line;

  const std::vector<uint8_t> picture = png_rgba(folder_ / "shot_0076.png");  // frame 75
  ASSERT_EQ(picture.size(), static_cast<size_t>(k_width * k_height * 4));

  for (int mapped = 0; mapped < 2; ++mapped) {
    SCOPED_TRACE(mapped ? "mapped" : "read whole");
    stop_cache();  // the restart: nothing of the first run stays in memory
    (*settings_)->set_int("/performance/", "checkbox_optimize_ssd", mapped);
    start_cache();
    zvr_cached_media* again = open_folder();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->cache_complete, 1) << "every chunk is there and newer than its pictures";
    EXPECT_TRUE(cache_writer()->tasks().empty()) << "nothing to write again";

    // A clip at frame 75 asks the loader for its chunk.
    zvr_clip clip;
    again->register_clip(true, zvr_wptr<zvr_clip>(&clip));
    set_clip_chunk_collector([](zvr_clip*, std::vector<int32_t>& frames, int32_t) {
      frames.push_back(75);
      return true;
    });
    ASSERT_TRUE(wait_for([&] { return slot_format(again, 75) == 0xFF20; }, 10000))
        << "frame 75 comes back from its chunk";
    set_clip_chunk_collector(nullptr);

    class clip_widget : public zvr_widget {
     public:
      int32_t get_type_id() const override { return 58; }
    } viewer;
    uint32_t texture = 75;
    again->get_texture(texture, zvr_wptr<zvr_widget>(&viewer), 1);
    ASSERT_NE(texture, zvr_globalmediacache::default_texture);
    std::vector<uint8_t> shown(static_cast<size_t>(k_width * k_height * 4));
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, shown.data());
    // The texture holds rows from the bottom; the picture's from the top.
    std::vector<uint8_t> upright(shown.size());
    for (int y = 0; y < k_height; ++y)
      std::copy_n(&shown[static_cast<size_t>(k_height - 1 - y) * k_width * 4], k_width * 4,
                  &upright[static_cast<size_t>(y) * k_width * 4]);
    EXPECT_GT(psnr(upright, picture), 30.0) << "DXT5 keeps the picture within 30 dB";
    again->register_clip(false, zvr_wptr<zvr_clip>(&clip));
  }

  // A picture of frames 50..99 changed after its chunk was written: only
  // that chunk is written again.
  const fs::path changed = folder_ / "shot_0061.png";
  fs::last_write_time(changed, fs::last_write_time(chunks / "__50.zvc") + std::chrono::seconds(10));
  stop_cache();
  start_cache();
  zvr_cached_media* touched = open_folder();
  ASSERT_NE(touched, nullptr);
  EXPECT_EQ(touched->cache_complete, 0);
  // The writer may have taken the chunk already: then it is no longer
  // queued but its task still counts its 50 frames until it is written.
  bool queued_50 = false;
  for (const auto& task : cache_writer()->tasks())
    queued_50 = task.first == touched && task.second.total == 50 &&
                (task.second.chunks.empty() || task.second.chunks == std::set<long>{50});
  EXPECT_TRUE(queued_50 || touched->cache_complete) << "chunk 50 alone is queued (or already rewritten)";
  EXPECT_TRUE(wait_for([&] { return touched->cache_complete != 0; }, 60000)) << "and rewritten";
}

// A chunk carries its name only once it is whole, and a chunk cut short
// (a crash mid-write, a full disk) does not count: the cache is incomplete
// and that chunk is rebuilt.
TEST_F(FrameCacheRoundTrip, AChunkCutShortIsNeverTakenForAWholeOne) {
  // Frame 60 never gets data: the writer waits on it in the middle of chunk 50.
  const fs::path undecodable = folder_ / "shot_0061.png";
  const std::vector<uint8_t> picture_61 = file_bytes(undecodable);
  start_cache();
  zvr_cached_media* medium = open_folder();
  ASSERT_NE(medium, nullptr);
  const fs::path chunks = std::string(medium->cache_folder.GetPath().utf8_str());
  std::ofstream(undecodable, std::ios::binary | std::ios::trunc) << "not a picture";
  cache_writer()->queue_medium(medium);
  const auto chunk_50_begun = [&] {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(chunks, ec))
      if (e.path().filename().string().rfind("__50.zvc", 0) == 0) return true;
    return false;
  };
  ASSERT_TRUE(wait_for(chunk_50_begun, 30000)) << "the writer reaches chunk 50";
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  stop_cache();  // as a crash would, in the middle of the chunk
  EXPECT_TRUE(fs::exists(chunks / "__0.zvc"));
  EXPECT_FALSE(fs::exists(chunks / "__50.zvc")) << "a chunk cut short carries the chunk's name";
  for (const auto& e : fs::directory_iterator(chunks))
    EXPECT_NE(e.path().filename().string().rfind("__50", 0), 0u) << "left behind: " << e.path();

  // A whole run, then chunk 50 cut short behind the program's back.
  std::ofstream(undecodable, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(picture_61.data()), static_cast<std::streamsize>(picture_61.size()));
  start_cache();
  medium = open_folder();
  ASSERT_NE(medium, nullptr);
  ASSERT_TRUE(wait_for([&] { return medium->cache_complete != 0; }, 60000)) << "the writer finishes";
  const fs::path chunk_50 = chunks / "__50.zvc";
  const auto whole_size = fs::file_size(chunk_50);
  stop_cache();
  const auto written = fs::last_write_time(chunk_50);
  fs::resize_file(chunk_50, whole_size / 2);
  fs::last_write_time(chunk_50, written);

  for (const int mapped : {0, 1}) {
    SCOPED_TRACE(mapped ? "mapped" : "read whole");
    (*settings_)->set_int("/performance/", "checkbox_optimize_ssd", mapped);
    start_cache();
    zvr_cached_media* again = open_folder();
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(wait_for([&] { return again->cache_complete != 0; }, 60000)) << "chunk 50 is rebuilt";
    EXPECT_EQ(fs::file_size(chunk_50), whole_size);
    stop_cache();
    if (!mapped) fs::resize_file(chunk_50, whole_size / 2);
  }
}

// The loader keeps ahead of a clip playing forward, backward and at twice
// the speed: every frame drawn already has its packed data.
TEST_F(FrameCacheRoundTrip, LoaderKeepsAheadOfPlaybackInEveryDirection) {
  start_cache();
  zvr_cached_media* medium = open_folder();
  ASSERT_NE(medium, nullptr);
  cache_writer()->queue_medium(medium);
  ASSERT_TRUE(wait_for([&] { return medium->cache_complete != 0; }, 60000));
  stop_cache();
  start_cache();
  medium = open_folder();
  ASSERT_NE(medium, nullptr);

  struct t_play {
    int start, speed;
  };
  for (const t_play play : {t_play{0, 1}, t_play{k_frames - 1, -1}, t_play{0, 2}}) {
    SCOPED_TRACE(play.speed);
    unload_cache_chunks_of(medium);
    std::atomic<int> current{play.start};
    // As a clip asks: the chunks of the next two seconds of playback from its frame.
    set_clip_chunk_collector([&](zvr_clip*, std::vector<int32_t>& frames, int32_t) {
      const int from = current.load();
      for (int step = 0; step <= 50; step += 25)
        frames.push_back(((from + step * play.speed) % k_frames + k_frames) % k_frames);
      return true;
    });
    zvr_clip clip;
    medium->register_clip(true, zvr_wptr<zvr_clip>(&clip));
    ASSERT_TRUE(wait_for([&] { return slot_format(medium, play.start) != 0; }, 10000));
    int without_data = 0;
    // A test clock: one frame every 40 ms of playback, by the clip's speed.
    for (int tick = 0; tick < k_frames / std::abs(play.speed); ++tick) {
      const int frame = ((play.start + tick * play.speed) % k_frames + k_frames) % k_frames;
      current = frame;
      std::this_thread::sleep_for(std::chrono::milliseconds(40));
      without_data += slot_format(medium, frame) == 0;
    }
    EXPECT_EQ(without_data, 0);
    set_clip_chunk_collector(nullptr);
    medium->register_clip(false, zvr_wptr<zvr_clip>(&clip));
  }
}

}  // namespace
