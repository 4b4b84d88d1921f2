#include <GL/glew.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include <wx/log.h>

#include "log_capture.h"
#include "media/globalmediacache.h"
#include "media/streaming_texture.h"
#include "media/streaming_texture_ring.h"
#include "media_cache_test.h"

namespace {

using pool = zvr_globalmediacache;

// Frame n: every byte tells its frame and its place, so a read-back names
// the frame it came from and any mixed or shifted picture shows.
std::vector<uint8_t> make_frame(uint32_t n, std::size_t size) {
  std::vector<uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i % 4 == 0 ? n : (n * 29 + i * 7) & 0xff);
  return bytes;
}

std::vector<uint8_t> read_texture(unsigned int texture, const zvr_streamtexture& s) {
  std::vector<uint8_t> out(static_cast<std::size_t>(s.get_buffer_size()), 0x55);
  glBindTexture(GL_TEXTURE_2D, texture);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, 0, s.get_bytes_per_pixel() == 4 ? GL_BGRA : GL_BGR, GL_UNSIGNED_BYTE, out.data());
  return out;
}

// A producer thread that is always joined.
class t_producer {
 public:
  template <typename F>
  explicit t_producer(F&& body) : thread_(std::forward<F>(body)) {}
  ~t_producer() {
    if (thread_.joinable()) thread_.join();
  }
  void join() { thread_.join(); }

 private:
  std::thread thread_;
};

class StreamTextureTest : public zvr_mtest::media_cache_test {
 protected:
  void SetUp() override {
    media_cache_test::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    make_cache();
  }
  void set_framerate(int fps) { cfg().set_int("/performance/", "framerate", fps); }

  // The frame each byte pattern came from; UINT32_MAX for no produced frame.
  static uint32_t frame_of(const std::vector<uint8_t>& pixels) {
    if (pixels.empty()) return UINT32_MAX;
    const uint32_t n = pixels[0];
    return pixels == make_frame(n, pixels.size()) ? n : UINT32_MAX;
  }
};

}  // namespace

TEST_F(StreamTextureTest, GeometryFollowsTheFlags) {
  struct row {
    uint32_t flags;
    int32_t w, h;
    int32_t texture_h, bytes_per_pixel, buffer_size;
  };
  const row rows[] = {
      {3, 1920, 1080, 408, 4, 3133440},  // YUV bytes in a BGRA container
      {1, 64, 48, 48, 4, 64 * 48 * 4},
      {0, 30, 10, 10, 3, 30 * 10 * 3},
      {3, 40, 15, 6, 4, 40 * 6 * 4},  // (15 + 16) >> 4 = 1 block of 6 rows
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.flags);
    zvr_streamtexture s;
    s.setup(r.w, r.h, r.flags);
    EXPECT_EQ(s.get_height(), r.texture_h);
    EXPECT_EQ(s.get_bytes_per_pixel(), r.bytes_per_pixel);
    EXPECT_EQ(s.get_buffer_size(), r.buffer_size);
    EXPECT_TRUE(s.has_upload_memory()) << "the target is mapped after setup";
    pool::t_texture record;
    ASSERT_TRUE(pool::find_pooled_texture(s.get_texture(), record));
    EXPECT_EQ(record.width, static_cast<uint32_t>(r.w));
    EXPECT_EQ(record.height, static_cast<uint32_t>(r.texture_h));
    EXPECT_EQ(record.tag, 2);
    EXPECT_EQ(record.format, r.bytes_per_pixel == 4 ? GL_BGRA : GL_BGR);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  }
}

TEST_F(StreamTextureTest, BlackUntilTheFirstUploadAndNothingWithoutSize) {
  const wxLogLevel level = wxLog::GetLogLevel();
  wxLog::SetLogLevel(wxLOG_Max);
  zvr_test::log_capture log;
  zvr_streamtexture s;
  EXPECT_EQ(static_cast<unsigned int>(s), 0u) << "no size yet";
  s.setup(8, 4, 1);
  EXPECT_EQ(static_cast<unsigned int>(s), pool::default_texture);
  EXPECT_TRUE(log.contains("Quality warning: zvr_streamtexture GLuint() delivered blacktex (0)"));

  EXPECT_FALSE(s.upload_data(nullptr, 0));
  EXPECT_EQ(s.get_discarded_count(), 0) << "null data counts nothing";
  const std::vector<uint8_t> frame = make_frame(7, static_cast<std::size_t>(s.get_buffer_size()));
  EXPECT_TRUE(s.upload_data(frame.data(), 0)) << "length 0 is the buffer size";
  const unsigned int t = s;
  EXPECT_EQ(t, s.get_texture());
  EXPECT_EQ(read_texture(t, s), frame);
  wxLog::SetLogLevel(level);
}

// A producer thread writes numbered frames; the main thread shows every one
// of them, in order, byte for byte.
struct stream_case {
  const char* name;
  uint32_t flags;
  int32_t w, h;
  bool live_ring;  // read through the ring at the live frame number
};

class StreamTextureThreads : public StreamTextureTest, public ::testing::WithParamInterface<stream_case> {};

TEST_P(StreamTextureThreads, ProducedFramesArriveInOrder) {
  const stream_case& c = GetParam();
  set_framerate(25);
  zvr_ringstreamtexture ring;
  ring.setup(c.w, c.h, c.flags);
  const std::size_t size = static_cast<std::size_t>(ring.get_buffer_size());
  constexpr uint32_t last = 12;
  std::atomic<bool> stop{false};
  t_producer producer([&] {
    for (uint32_t n = 1; n <= last && !stop;) {
      const std::vector<uint8_t> frame = make_frame(n, size);
      if (ring.upload_data(frame.data(), static_cast<int32_t>(size))) ++n;
    }
  });
  std::vector<uint32_t> seen;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while ((seen.empty() || seen.back() != last) && std::chrono::steady_clock::now() < deadline) {
    const unsigned int t = c.live_ring ? ring.get_frame_texture(zvr_ringstreamtexture::live_frame_number, 1.0)
                                       : static_cast<unsigned int>(ring);
    if (t == pool::default_texture) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));  // the producer gets the CPU on a loaded machine
      continue;
    }
    const uint32_t n = frame_of(read_texture(t, ring));
    ASSERT_NE(n, UINT32_MAX) << "a picture that is no produced frame";
    if (seen.empty() || seen.back() != n) seen.push_back(n);
  }
  stop = true;
  producer.join();
  std::vector<uint32_t> expected;
  for (uint32_t n = 1; n <= last; ++n) expected.push_back(n);
  EXPECT_EQ(seen, expected);
  if (c.live_ring) {
    EXPECT_EQ(ring.frame_count(), 1u);
  }
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

INSTANTIATE_TEST_SUITE_P(Layouts, StreamTextureThreads,
                         ::testing::Values(stream_case{"bgra", 1, 16, 8, false},
                                           stream_case{"yuv_container", 3, 24, 20, false},
                                           stream_case{"bgr", 0, 10, 6, false},
                                           stream_case{"live_ring", 1, 16, 8, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StreamTextureTest, ProducerWaitsForTheConsumerAndDropsLateFrames) {
  const wxLogLevel level = wxLog::GetLogLevel();
  wxLog::SetLogLevel(wxLOG_Max);
  zvr_test::log_capture log;
  set_framerate(100);  // waits of at most 20 ms
  zvr_streamtexture s;
  s.setup(8, 8, 1);
  const std::size_t size = static_cast<std::size_t>(s.get_buffer_size());
  const std::vector<uint8_t> one = make_frame(1, size), two = make_frame(2, size), three = make_frame(3, size);

  const int32_t hits = zvr_streamtexture::hit_counter, waits = zvr_streamtexture::wait_counter;
  EXPECT_TRUE(s.upload_data(one.data(), 0));
  EXPECT_EQ(zvr_streamtexture::hit_counter - hits, 1);
  const auto before = std::chrono::steady_clock::now();
  EXPECT_FALSE(s.upload_data(two.data(), 0)) << "no flip came: the frame is dropped";
  EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(15));
  EXPECT_EQ(zvr_streamtexture::wait_counter - waits, 1);
  EXPECT_EQ(s.get_discarded_count(), 1);
  EXPECT_TRUE(log.contains("zvr_streamtexture::upload_data: discard_buffer_count 1"));
  EXPECT_TRUE(log.contains("zvr_streamtexture::upload_data: waited "));
  EXPECT_EQ(read_texture(s, s), one) << "the first frame stays";
  EXPECT_EQ(s.get_uploaded_count(), 1);

  // A waiting producer gets the buffer as soon as the main thread flips.
  set_framerate(1);  // waits of up to 2 s
  EXPECT_TRUE(s.upload_data(three.data(), 0));
  std::atomic<bool> taken{false};
  t_producer producer([&] { taken = s.upload_data(two.data(), 0); });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(read_texture(s, s), three);
  producer.join();
  EXPECT_TRUE(taken);
  EXPECT_EQ(read_texture(s, s), two);
  EXPECT_EQ(s.get_uploaded_count(), 3);
  EXPECT_EQ(s.get_discarded_count(), 1);
  wxLog::SetLogLevel(level);
}

// A producer writing in place commits even when it got no memory; a flip in
// between must not turn the fresh, unwritten buffer into the next frame.
TEST_F(StreamTextureTest, CommitWithoutMemoryIsNoFrame) {
  set_framerate(1000);
  zvr_streamtexture s;
  s.setup(8, 8, 1);
  const std::vector<uint8_t> one = make_frame(1, static_cast<std::size_t>(s.get_buffer_size()));
  EXPECT_TRUE(s.upload_data(one.data(), 0));
  EXPECT_EQ(s.get_upload_memory(), nullptr) << "the filled buffer is not taken yet";
  EXPECT_EQ(read_texture(s, s), one);  // flips: a fresh buffer is mapped
  EXPECT_FALSE(s.commit_upload());
  EXPECT_TRUE(s.has_upload_memory()) << "the fresh buffer stays free for the next frame";
  EXPECT_EQ(s.get_uploaded_count(), 1);
  EXPECT_EQ(s.get_discarded_count(), 1);
  EXPECT_EQ(read_texture(s, s), one);

  const int32_t hits = zvr_streamtexture::hit_counter;
  uint8_t* memory = s.get_upload_memory();
  ASSERT_NE(memory, nullptr);
  EXPECT_EQ(zvr_streamtexture::hit_counter - hits, 1);
  const std::vector<uint8_t> two = make_frame(2, one.size());
  std::copy(two.begin(), two.end(), memory);
  EXPECT_TRUE(s.commit_upload());
  EXPECT_EQ(read_texture(s, s), two);
}

TEST_F(StreamTextureTest, RingKeepFollowsTheFastestSpeed) {
  struct row {
    std::vector<double> speeds;
    uint32_t keep;
  };
  const row rows[] = {{{0.0}, 1}, {{0.5}, 1}, {{1.0}, 2}, {{-3.0}, 4}, {{-3.0, 1.0, 0.0}, 4}, {{2.0, -4.0}, 5}};
  for (const row& r : rows) {
    zvr_ringstreamtexture ring;
    ring.setup(4, 4, 1);
    uint32_t n = 0;
    for (double speed : r.speeds) ring.get_frame_texture(n++, speed);
    EXPECT_EQ(ring.get_keep(), r.keep) << r.speeds.front();
    if (r.keep == 1) {
      EXPECT_EQ(ring.frame_count(), 0u) << "plain streaming leaves the ring empty";
    }
  }
}

TEST_F(StreamTextureTest, RingKeepsAndTrimsForwardAndBackward) {
  const std::size_t used = pool::used_texture_count();
  {
    zvr_ringstreamtexture ring;
    ring.setup(8, 4, 1);
    const std::size_t size = static_cast<std::size_t>(ring.get_buffer_size());
    auto produce = [&](uint32_t n) {
      const std::vector<uint8_t> frame = make_frame(n, size);
      ASSERT_TRUE(ring.upload_data(frame.data(), 0));
    };
    auto shown = [&](uint32_t number) { return frame_of(read_texture(ring.get_frame_texture(number, 2.0), ring)); };

    // Forward, one new picture per frame: keep 3, at most 4 right after an insertion.
    for (uint32_t n = 10; n <= 15; ++n) {
      produce(n);
      EXPECT_EQ(shown(n), n);
      EXPECT_LE(ring.frame_count(), 4u);
    }
    EXPECT_EQ(ring.frame_count(), 4u);
    EXPECT_FALSE(ring.holds_frame(11));
    EXPECT_TRUE(ring.holds_frame(12));

    // Backward over kept frames: their pictures, and a waiting buffer stays.
    produce(99);
    const unsigned int at14 = ring.get_frame_texture(14, -1.0);
    EXPECT_EQ(ring.get_frame_texture(14, -1.0), at14) << "asked twice: the same texture";
    EXPECT_EQ(frame_of(read_texture(at14, ring)), 14u);
    EXPECT_EQ(shown(12), 12u);
    EXPECT_FALSE(ring.has_upload_memory()) << "nothing was uploaded";

    // Backward past the kept frames: the waiting picture lands on the new frame.
    EXPECT_EQ(shown(11), 99u);
    EXPECT_FALSE(ring.holds_frame(12)) << "the oldest went at the flip";
    EXPECT_EQ(ring.frame_count(), 4u);
    // No new data: a copy of the picture before it, kept until the next flip.
    EXPECT_EQ(shown(9), 99u);
    EXPECT_EQ(ring.frame_count(), 5u);
    produce(7);
    EXPECT_EQ(shown(8), 7u);
    EXPECT_EQ(ring.frame_count(), 4u);
    EXPECT_EQ(shown(9), 99u) << "a kept copy keeps its picture";
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  }
  EXPECT_EQ(pool::used_texture_count(), used) << "every frame texture went back";
}

// Live capture asks at one fixed frame number: each new frame must show,
// also when the first request came before any picture.
TEST_F(StreamTextureTest, FixedFrameNumberShowsEachNewFrame) {
  const std::size_t used = pool::used_texture_count();
  {
    zvr_ringstreamtexture ring;
    ring.setup(8, 4, 1);
    const std::size_t size = static_cast<std::size_t>(ring.get_buffer_size());
    const uint32_t live = zvr_ringstreamtexture::live_frame_number;
    EXPECT_EQ(ring.get_frame_texture(live, 1.0), pool::default_texture);
    EXPECT_EQ(ring.get_keep(), 2u);
    for (uint32_t n = 1; n <= 4; ++n) {
      const std::vector<uint8_t> frame = make_frame(n, size);
      ASSERT_TRUE(ring.upload_data(frame.data(), 0));
      EXPECT_EQ(frame_of(read_texture(ring.get_frame_texture(live, 1.0), ring)), n);
      EXPECT_EQ(frame_of(read_texture(ring.get_frame_texture(live, 1.0), ring)), n) << "no new frame: it stays";
      EXPECT_EQ(ring.frame_count(), 1u);
    }
  }
  EXPECT_EQ(pool::used_texture_count(), used) << "no texture left behind";
}

// A frame asked for before the first picture gets the placeholder; the
// texture streamed into then must not stay in use after the ring goes.
TEST_F(StreamTextureTest, RingGivesEveryTextureBack) {
  const std::size_t used = pool::used_texture_count();
  {
    zvr_ringstreamtexture ring;
    ring.setup(8, 4, 1);
    EXPECT_EQ(ring.get_frame_texture(0, 1.0), pool::default_texture);
    const std::vector<uint8_t> frame = make_frame(5, static_cast<std::size_t>(ring.get_buffer_size()));
    for (uint32_t n = 1; n <= 5; ++n) {
      ASSERT_TRUE(ring.upload_data(frame.data(), 0));
      EXPECT_EQ(frame_of(read_texture(ring.get_frame_texture(n, 1.0), ring)), 5u);
    }
    EXPECT_LE(pool::used_texture_count(), used + 3);
  }
  EXPECT_EQ(pool::used_texture_count(), used);
}
