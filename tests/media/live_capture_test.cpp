#include <GL/glew.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/weak_pointer.h"
#include "log_capture.h"
#include "media/globalmediacache.h"
#include "media/live_capture.h"
#include "media/media_kinds.h"
#include "media/streaming_texture_ring.h"
#include "media_cache_test.h"
#include "platform/capture_backend_synthetic.h"
#include "widgets/widget.h"

namespace {

using pool = zvr_globalmediacache;
using zvr_platform::synthetic_capture_pixel;
using zvr_platform::t_synthetic_device;

constexpr const char* k_camera = "Synthetic Camera";

// The texture's bytes in memory order (the ring keeps A, R, G, B as given).
std::vector<uint8_t> read_texture(uint32_t texture, int w, int h) {
  std::vector<uint8_t> out(static_cast<std::size_t>(w) * h * 4, 0x55);
  glBindTexture(GL_TEXTURE_2D, texture);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_BYTE, out.data());
  glBindTexture(GL_TEXTURE_2D, 0);
  return out;
}

// The picture a w x h ring shows of frame n of a fw x fh device frame:
// the frame's top left, black where the frame does not reach.
std::vector<uint8_t> expected_picture(uint64_t n, int w, int h, int fw, int fh) {
  std::vector<uint8_t> out(static_cast<std::size_t>(w) * h * 4, 0);
  for (int y = 0; y < h && y < fh; ++y)
    for (int x = 0; x < w && x < fw; ++x) {
      const auto p = synthetic_capture_pixel(n, x, y);
      std::copy(p.begin(), p.end(), out.begin() + (static_cast<std::size_t>(y) * w + x) * 4);
    }
  return out;
}

class LiveCaptureTest : public zvr_mtest::media_cache_test {
 protected:
  void SetUp() override {
    media_cache_test::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // Frames come quickly and the producer never waits long for the ring.
    cfg().set_int("/performance/", "framerate", 100);
  }

  void use_devices(std::vector<t_synthetic_device> devices, bool listing_fails = false) {
    backend_ = std::make_shared<zvr_platform::synthetic_capture_backend>(std::move(devices), listing_fails);
    install_live_capture_kind([this] { return output_texture_; }, backend_);
    // The cache's end empties the texture pool the rings draw from.
    if (!cache_) make_cache();
  }
  void ask(const std::string& device, int w, int h, int fps) {
    const wxString section = zvr_livecapture::settings_section(device);
    cfg().set_int(section, "size_w", w);
    cfg().set_int(section, "size_h", h);
    cfg().set_int(section, "fps", fps);
  }
  std::unique_ptr<zvr_livecapture> make_medium() {
    return std::unique_ptr<zvr_livecapture>(static_cast<zvr_livecapture*>(media_kinds().live_capture()));
  }
  static void run(zvr_livecapture& m, double speed) {
    m.set_speed(zvr_wptr<zvr_widget>(), speed);
  }
  // Waits until the medium took a frame after `count`; false after two seconds.
  static bool wait_for_frame(const zvr_livecapture& m, uint32_t count) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (m.frames_taken() <= count) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }
  static zvr_cached_media* opened(const wxString& name) {
    const auto found = pool::media_map().find(name);
    return found == pool::media_map().end() ? nullptr : found->second;
  }
  static uint32_t texture_of(zvr_livecapture& m, int32_t speed = 1) {
    uint32_t texture = 0;
    m.get_texture(texture, zvr_wptr<zvr_widget>(), speed);
    return texture;
  }

  std::shared_ptr<zvr_platform::synthetic_capture_backend> backend_;
  uint32_t output_texture_ = 0;
};

}  // namespace

// A clip playing a device shows every new frame: the pattern moves on the
// ring's texture for 100 frames, each read-back the next frame's picture.
TEST_F(LiveCaptureTest, MovingPatternKeepsMovingOver100Frames) {
  use_devices({{k_camera}});
  ask(k_camera, 32, 24, 100);
  auto m = make_medium();
  ASSERT_TRUE(m->openVerifyInit(k_camera)) << m->error_text;
  ASSERT_FALSE(m->is_capturing()) << "opened, not yet running";
  run(*m, 1.0);
  ASSERT_TRUE(m->is_capturing());

  std::vector<uint8_t> previous;
  uint32_t previous_frame = 0;
  uint32_t seen = 0;
  for (int i = 0; i < 100; ++i) {
    ASSERT_TRUE(wait_for_frame(*m, seen)) << "frame " << i;
    // The producer waits for this upload before it fills the other buffer.
    seen = m->frames_taken();
    const std::vector<uint8_t> shown = read_texture(texture_of(*m), 32, 24);
    const uint8_t n = shown[1];  // R carries the frame number's low byte
    ASSERT_EQ(shown, expected_picture(n, 32, 24, 32, 24)) << "frame " << i << " is no whole pattern frame";
    if (i > 0) {
      EXPECT_NE(shown, previous) << "the picture froze at frame " << i;
      EXPECT_NE(n, static_cast<uint8_t>(previous_frame));
    }
    previous = shown;
    previous_frame = n;
  }
  EXPECT_GE(zvr_livecapture::frame_counter(), 100u);
  // Destroyed while running: the capture thread ends before the ring goes.
  m.reset();
}

// Two devices capture at once, each into its own ring; every frame of
// either is counted once by the class-wide counter.
TEST_F(LiveCaptureTest, TwoDevicesCaptureAtOnce) {
  use_devices({{"Cam A"}, {"Cam B"}});
  ask("Cam A", 16, 8, 100);
  ask("Cam B", 8, 16, 100);
  auto a = make_medium();
  auto b = make_medium();
  ASSERT_TRUE(a->openVerifyInit("Cam A"));
  ASSERT_TRUE(b->openVerifyInit("Cam B"));
  const uint32_t before = zvr_livecapture::frame_counter();
  run(*a, 1.0);
  run(*b, 1.0);
  uint32_t seen_a = 0, seen_b = 0;
  for (int i = 0; i < 10; ++i) {
    ASSERT_TRUE(wait_for_frame(*a, seen_a));
    ASSERT_TRUE(wait_for_frame(*b, seen_b));
    seen_a = a->frames_taken();
    seen_b = b->frames_taken();
    const std::vector<uint8_t> shown_a = read_texture(texture_of(*a), 16, 8);
    const std::vector<uint8_t> shown_b = read_texture(texture_of(*b), 8, 16);
    EXPECT_EQ(shown_a, expected_picture(shown_a[1], 16, 8, 16, 8));
    EXPECT_EQ(shown_b, expected_picture(shown_b[1], 8, 16, 8, 16));
  }
  run(*a, 0.0);
  run(*b, 0.0);
  EXPECT_EQ(zvr_livecapture::frame_counter() - before,
            a->frames_taken() + a->frames_dropped() + b->frames_taken() + b->frames_dropped());
}

// Frames that do not match the ring's size, or whose rows carry padding,
// are copied row by row: the top left of the frame, never past the ring's
// buffer, never sheared, and black where the frame does not reach.
TEST_F(LiveCaptureTest, FramesOfOtherGeometryAreCopiedByRows) {
  struct row {
    const char* what;
    int extra_w, extra_h, padding;
  };
  const row rows[] = {
      {"exact", 0, 0, 0},
      {"padded rows", 0, 0, 12},
      {"larger than asked", 9, 5, 0},
      {"larger and padded", 5, 3, 20},
      {"smaller than asked", -6, -4, 8},
  };
  constexpr int w = 16, h = 12;
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    t_synthetic_device device{k_camera};
    device.extra_width = r.extra_w;
    device.extra_height = r.extra_h;
    device.row_padding = r.padding;
    use_devices({device});
    ask(k_camera, w, h, 100);
    auto m = make_medium();
    ASSERT_TRUE(m->openVerifyInit(k_camera)) << m->error_text;
    EXPECT_EQ(m->width, static_cast<uint32_t>(w));
    EXPECT_EQ(m->height, static_cast<uint32_t>(h));
    run(*m, 1.0);
    ASSERT_TRUE(wait_for_frame(*m, 0));
    const std::vector<uint8_t> shown = read_texture(texture_of(*m), w, h);
    EXPECT_EQ(shown, expected_picture(shown[1], w, h, w + r.extra_w, h + r.extra_h));
    run(*m, 0.0);
  }
}

// The stored request decides the size and the frame time; a device that
// keeps its own size is taken at its word; the request is bounded.
TEST_F(LiveCaptureTest, RequestFromTheDeviceSettings) {
  t_synthetic_device fixed{"Fixed Mode Card"};
  fixed.fixed_width = 40;
  fixed.fixed_height = 30;
  use_devices({{"USB Camera (2)"}, fixed});
  EXPECT_EQ(zvr_livecapture::settings_section("USB Camera (2)"), "/media/live/usb_camera__2_/");

  struct row {
    const char* device;
    int w, h, fps;
    uint32_t want_w, want_h;
    float want_ms;
  };
  const row rows[] = {
      {"USB Camera (2)", 1920, 1080, 30, 1920, 1080, 33.333332f},
      {"USB Camera (2)", 64, 48, 25, 64, 48, 40.0f},
      {"Fixed Mode Card", 640, 480, 50, 40, 30, 20.0f},  // the size the device reports
      {"USB Camera (2)", 8, 8, 0, 8, 8, 1000.0f},        // a zero rate is taken as 1
  };
  for (const row& r : rows) {
    SCOPED_TRACE(std::string(r.device) + " fps " + std::to_string(r.fps));
    ask(r.device, r.w, r.h, r.fps);
    auto m = make_medium();
    ASSERT_TRUE(m->openVerifyInit(r.device)) << m->error_text;
    EXPECT_EQ(m->width, r.want_w);
    EXPECT_EQ(m->height, r.want_h);
    EXPECT_FLOAT_EQ(m->frame_time.load(), r.want_ms);
    EXPECT_EQ(m->frame_count, 50u);
    EXPECT_EQ(m->ring()->get_width(), static_cast<int32_t>(r.want_w));
    EXPECT_EQ(m->get_display_shader(), "sys_jitter");
    EXPECT_TRUE(m->requires_display_shader());
    const std::string section(zvr_livecapture::settings_section(r.device).utf8_str());
    EXPECT_EQ(cfg().get_string(section.c_str(), "friendly_name", ""), r.device);
  }
}

TEST_F(LiveCaptureTest, SpeedAboveOneHalfRunsTheCapture) {
  use_devices({{k_camera}});
  ask(k_camera, 8, 8, 50);
  auto m = make_medium();
  ASSERT_TRUE(m->openVerifyInit(k_camera));
  struct row {
    double speed, read_back;
    bool running;
  };
  const row rows[] = {{0.51, 1.0, true}, {0.5, 0.0, false}, {2.0, 1.0, true}, {-1.0, 0.0, false}, {0.0, 0.0, false}};
  for (const row& r : rows) {
    double speed = r.speed;
    m->set_speed(zvr_wptr<zvr_widget>(), speed);
    EXPECT_EQ(speed, r.read_back) << r.speed;
    EXPECT_EQ(m->is_capturing(), r.running) << r.speed;
  }
}

TEST_F(LiveCaptureTest, KnownDevices) {
  cfg().set_string(zvr_livecapture::settings_section("Cam A"), "opening_state", "known");
  cfg().set_string(zvr_livecapture::settings_section("Cam B"), "opening_state", "Known");
  cfg().set_string(zvr_livecapture::settings_section("Cam C"), "opening_state", "unknown");
  struct row {
    const char* device;
    bool known;
  };
  const row rows[] = {{"Zorvander_01", true}, {"Cam A", true}, {"Cam B", false}, {"Cam C", false}, {"Cam D", false}};
  for (const row& r : rows) EXPECT_EQ(zvr_livecapture::isKnown(r.device), r.known) << r.device;
}

// The virtual device hands out the renderer's output picture, and the
// default texture while there is none.
TEST_F(LiveCaptureTest, VirtualDeviceShowsTheOutput) {
  use_devices({});
  ASSERT_TRUE(cache_->open_live_device("Zorvander_01"));
  zvr_cached_media* m = opened("Zorvander_01");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->get_type(), 5);
  EXPECT_EQ(m->width, 640u);
  EXPECT_EQ(m->height, 480u);
  EXPECT_FLOAT_EQ(m->frame_time.load(), 40.0f);
  EXPECT_EQ(m->get_display_shader(), "0-No-Effect");
  EXPECT_NE(cache_->live_devices.Index("Zorvander_01"), wxNOT_FOUND);

  uint32_t texture = 0;
  m->get_texture(texture, zvr_wptr<zvr_widget>(), 1);
  EXPECT_EQ(texture, pool::default_texture);
  output_texture_ = pool::get_pooled_texture(4, 4, pooled_texture::tag_held, pooled_texture::kind_uncompressed,
                                             GL_BGRA);
  m->get_texture(texture, zvr_wptr<zvr_widget>(), 1);
  EXPECT_EQ(texture, output_texture_);
  double speed = 0.8;
  m->set_speed(zvr_wptr<zvr_widget>(), speed);
  EXPECT_EQ(speed, 1.0);
}

TEST_F(LiveCaptureTest, OpeningFailures) {
  t_synthetic_device refusing{"Busy Camera"};
  refusing.refuse_open = true;
  use_devices({{k_camera}, refusing});
  struct row {
    const char* name;
    const char* error;  // empty: fails without a reason
  };
  const row rows[] = {
      {"Syphon/App/Main", "no frame sharing here"},  // this backend shares no pictures
      {"No Such Camera", "capture_initialize failed"},
      {"Busy Camera", "capture_initialize failed: device refused to open"},
  };
  for (const row& r : rows) {
    zvr_test::log_capture log;
    auto m = make_medium();
    EXPECT_FALSE(m->openVerifyInit(r.name)) << r.name;
    if (*r.error) {
      EXPECT_TRUE(m->error_text.StartsWith(r.error)) << r.name << ": " << m->error_text;
    } else {
      EXPECT_TRUE(m->error_text.empty()) << m->error_text;
      EXPECT_TRUE(log.records().empty()) << "no message";
    }
    uint32_t texture = 0;
    m->get_texture(texture, zvr_wptr<zvr_widget>(), 1);
    EXPECT_EQ(texture, pool::default_texture);
  }
}

// At start-up the cache opens the known devices the list names (the
// unknown ones too once "ignoreunknown" is off) and always the virtual one.
TEST_F(LiveCaptureTest, StartupOpensKnownDevices) {
  struct row {
    bool ignore_unknown;
    bool opens_b;
  };
  for (const row r : {row{true, false}, row{false, true}}) {
    SCOPED_TRACE(r.ignore_unknown ? "ignoring unknown" : "opening all");
    cfg().set_string(zvr_livecapture::settings_section("Cam A"), "opening_state", "known");
    cfg().set_bool("/media/live/", "open", true);
    cfg().set_bool("/media/live/", "ignoreunknown", r.ignore_unknown);
    ask("Cam A", 8, 8, 25);
    ask("Cam B", 8, 8, 25);
    use_devices({{"Cam A"}, {"Cam B"}});  // the cache opens them as it starts
    EXPECT_EQ(cache_->capture_devices.size(), 2u);
    EXPECT_NE(opened("Cam A"), nullptr);
    EXPECT_EQ(opened("Cam B") != nullptr, r.opens_b);
    EXPECT_NE(opened("Zorvander_01"), nullptr);
    cache_.reset();
  }
}

TEST_F(LiveCaptureTest, FailedListingIsReported) {
  use_devices({{k_camera}}, true);
  zvr_test::log_capture log;
  EXPECT_TRUE(media_kinds().list_live_devices().empty());
  EXPECT_TRUE(log.contains("ME002: Cannot list live devices. Please check\nVideo Capture Devices and Components in"));

  use_devices({{k_camera}, {"Second"}});
  const wxArrayString names = media_kinds().list_live_devices();
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[0], k_camera);
}
