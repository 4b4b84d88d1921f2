#include <GL/glew.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bridge_readback.h"
#include "bridge_writer.h"
#include "log_capture.h"
#include "media/globalmediacache.h"
#include "media/matrix_bridge.h"
#include "media/media_kinds.h"
#include "media_cache_test.h"

namespace {

namespace fs = std::filesystem;
using zvr_btest::segment_path;
using zvr_btest::t_segment_cleanup;
using zvr_btest::t_segment_writer;
using zvr_btest::unique_name;

// The plug-in's side: the control table and four data segments of 4 MiB.
class t_matrix_writer {
 public:
  explicit t_matrix_writer(const std::string& control) : table_(control, 4096) {
    if (!table_.ok()) return;
    std::memset(table_.bytes(), 0, 4096);
    for (int i = 0; i < 4; ++i) {
      const std::string name = control + std::to_string(i);
      std::memcpy(table_.bytes() + 4 + 268 * i, name.c_str(), name.size() + 1);
      data_[static_cast<std::size_t>(i)] = std::make_unique<t_segment_writer>(name, 4 * 1024 * 1024);
    }
  }
  bool ok() const {
    for (const auto& d : data_)
      if (!d || !d->ok()) return false;
    return table_.ok();
  }
  void set_slot(int slot, int32_t w, int32_t h) {
    table_.put_int32(static_cast<std::size_t>(264 + 268 * slot), w);
    table_.put_int32(static_cast<std::size_t>(268 + 268 * slot), h);
  }
  bool write_frame(int slot, const std::vector<uint8_t>& frame) {
    return data_[static_cast<std::size_t>(slot)]->write(0, frame.data(), frame.size());
  }
  t_segment_writer& table() { return table_; }

 private:
  t_segment_writer table_;
  std::array<std::unique_ptr<t_segment_writer>, 4> data_;
};

std::vector<uint8_t> make_frame(int n, int w, int h) {
  std::vector<uint8_t> bytes(static_cast<std::size_t>(w * h * 4));
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>((n * 71 + i * 3 + (i >> 9)) & 0xff);
  return bytes;
}

class BridgeMatrixTest : public zvr_mtest::media_cache_test {
 protected:
  void SetUp() override {
    media_cache_test::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    control_ = unique_name("zvm");
  }
  // Each message counts as new, so the log's repetition limit never hides one.
  void forget_last_error() { cfg().set_string("/stability/", "lasterror", "noerror"); }

  std::string control_;
};

}  // namespace

TEST_F(BridgeMatrixTest, StartedBeforeTheWriterMakesAnEmptyTableAndFails) {
  const t_segment_cleanup made(control_);
  zvr_test::log_capture log;
  zvr_mediaclassjitter bridge(control_);
  EXPECT_FALSE(bridge.openVerifyInit("0"));
  EXPECT_TRUE(log.contains("jitter bridge: jitter must be started before zorvander"));
  struct stat st {};
  ASSERT_EQ(stat(segment_path(control_).c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 4096);
  EXPECT_FALSE(fs::exists(segment_path(control_ + "0"))) << "no data segment before the writer";

  // The writer started later adopts the table.
  t_matrix_writer writer(control_);
  ASSERT_TRUE(writer.ok());
  writer.set_slot(0, 4, 4);
  ASSERT_TRUE(writer.write_frame(0, make_frame(1, 4, 4)));
  zvr_mediaclassjitter later(control_);
  EXPECT_TRUE(later.openVerifyInit("0"));
}

TEST_F(BridgeMatrixTest, RefusedOpenings) {
  t_matrix_writer writer(control_);
  ASSERT_TRUE(writer.ok());
  struct row {
    const char* why;
    const char* index;
    int32_t w, h;
    const char* message;
  };
  const char* too_high = "jitter bridge: jitter bridge index is too high";
  const char* no_video = "jitter bridge: jitter must send video data before connect";
  const char* lost = "jitter bridge: connection lost please restart jitter & zvr";
  const std::vector<row> rows = {
      {"fifth bridge", "4", 8, 8, too_high},
      {"below the first", "-1", 8, 8, too_high},
      {"no number", "one", 8, 8, too_high},
      {"no frame sent", "0", 0, 0, no_video},
      {"width only", "0", 8, 0, no_video},
      {"busy or refused frame", "0", 555, 666, no_video},
      {"side past 1023", "0", 2000, 10, lost},
      {"negative side", "0", -8, 8, lost},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    forget_last_error();
    writer.set_slot(0, r.w, r.h);
    zvr_test::log_capture log;
    zvr_mediaclassjitter bridge(control_);
    EXPECT_FALSE(bridge.openVerifyInit(r.index));
    EXPECT_TRUE(log.contains(r.message));
  }
}

TEST_F(BridgeMatrixTest, SegmentsShorterThanTheirUseAreRefusedNotRead) {
  {
    t_segment_writer short_table(control_, 100);
    ASSERT_TRUE(short_table.ok());
    zvr_test::log_capture log;
    zvr_mediaclassjitter bridge(control_);
    EXPECT_FALSE(bridge.openVerifyInit("1"));
    EXPECT_TRUE(log.contains("jitter bridge: connection lost please restart jitter & zvr"));
  }
  t_segment_writer table(control_, 4096);
  ASSERT_TRUE(table.ok());
  table.put_int32(264 + 268 * 1, 64);
  table.put_int32(268 + 268 * 1, 64);
  t_segment_writer data(control_ + "1", 1000);  // a 64 x 64 frame needs 16384 bytes
  ASSERT_TRUE(data.ok());
  zvr_mediaclassjitter bridge(control_);
  EXPECT_FALSE(bridge.openVerifyInit("1"));
}

TEST_F(BridgeMatrixTest, SlotFramesShowAsTwoReadBacks) {
  make_cache();
  t_matrix_writer writer(control_);
  ASSERT_TRUE(writer.ok());
  writer.set_slot(2, 640, 480);
  const std::vector<uint8_t> first = make_frame(1, 640, 480);
  const std::vector<uint8_t> second = make_frame(2, 640, 480);
  ASSERT_TRUE(writer.write_frame(2, first));

  zvr_mediaclassjitter bridge(control_);
  ASSERT_TRUE(bridge.openVerifyInit("2"));
  EXPECT_EQ(bridge.get_type(), 7);
  EXPECT_EQ(bridge.filename.GetFullName(), "Jitter 3");
  EXPECT_EQ(bridge.get_display_shader(), "sys_jitter");
  EXPECT_EQ(bridge.width, 640u);
  EXPECT_EQ(bridge.height, 480u);
  EXPECT_EQ(bridge.texture().get_buffer_size(), 1228800);

  uint32_t texture = 0;
  bridge.get_texture(texture, zvr_wptr<zvr_widget>(), 1);
  const std::vector<uint8_t> shown_first = zvr_btest::draw_and_read(texture, 640, 480);
  EXPECT_EQ(shown_first, first);
  ASSERT_TRUE(writer.write_frame(2, second));
  bridge.get_texture(texture, zvr_wptr<zvr_widget>(), 1);
  const std::vector<uint8_t> shown_second = zvr_btest::draw_and_read(texture, 640, 480);
  EXPECT_EQ(shown_second, second);
  EXPECT_EQ(bridge.texture().get_uploaded_count(), 2);
}

TEST_F(BridgeMatrixTest, StartUpOpensTheSlotsThatCarryFrames) {
  t_matrix_writer writer(control_);
  ASSERT_TRUE(writer.ok());
  writer.set_slot(0, 4, 4);
  writer.set_slot(2, 8, 2);
  cfg().set_int("/media/jitter_bridges/", "open", 5);
  const std::string control = control_;
  media_kinds().video_matrix_bridge = [control]() -> zvr_cached_media* { return new zvr_mediaclassjitter(control); };
  zvr_test::log_capture log;
  make_cache();

  const auto& map = zvr_globalmediacache::media_map();
  const auto opened = [&](const char* name) {
    const auto found = map.find(name);
    return found != map.end() && found->second != nullptr;
  };
  EXPECT_TRUE(opened("Jitter 1"));
  EXPECT_FALSE(opened("Jitter 2"));
  EXPECT_TRUE(opened("Jitter 3"));
  EXPECT_FALSE(opened("Jitter 4"));
  EXPECT_FALSE(opened("Jitter 5"));
  EXPECT_TRUE(log.contains("jitter bridge: jitter bridge index is too high"));
  EXPECT_TRUE(log.contains("jitter bridge: jitter must send video data before connect"));
}
