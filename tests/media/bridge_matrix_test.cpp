/*
 * Plays the sending side of a shared-memory video bridge and checks what zvr_mediaclassjitter
 * opens, refuses, logs and uploads. The writer keeps a control table that names four data segments
 * and holds a frame size for each slot; a serial raised under a data segment's lock marks a new
 * frame. openVerifyInit needs the table and a usable size in place first. After that get_texture
 * takes up a frame when the serial has moved and the lock is free, and the drawn pixels are
 * compared with the written bytes.
 */
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bridge_readback.h"
#include "../bridge_plugin/bridge_folder_scope.h"
#include "log_capture.h"
#include "media/globalmediacache.h"
#include "media/matrix_bridge.h"
#include "media/media_kinds.h"
#include "platform/shared_segment.h"
#include "media_cache_test.h"

namespace {

namespace fs = std::filesystem;
using zvr_platform::segment_fault;
using zvr_platform::shared_segment;
using opening = zvr_platform::shared_segment::opening;

// The plug-in's side: the control table and four data segments of 4 MiB in
// the bridge folder, written under their locks.
class t_matrix_writer {
 public:
  // Each slot's record takes 268 bytes from offset 4 on: 260 for the name of its data segment,
  // then width and height as int32. Slot 2 thus has its name at 540, its width at 800 and its
  // height at 804. When the table does not open, the data segments stay closed and ok() tells the
  // test.
  t_matrix_writer(const std::string& folder, const std::string& control) {
    if (table_.open(folder, control, 4096, opening::create_or_open) != segment_fault::none) return;
    std::memset(table_.data(), 0, 4096);
    for (int i = 0; i < 4; ++i) {
      const std::string name = control + std::to_string(i);
      std::memcpy(table_.data() + 4 + 268 * i, name.c_str(), name.size() + 1);
      data_[static_cast<std::size_t>(i)].open(folder, name, 4 * 1024 * 1024, opening::create_or_open);
    }
  }
  bool ok() const {
    for (const auto& d : data_)
      if (!d.is_open()) return false;
    return table_.is_open();
  }
  void set_slot(int slot, int32_t w, int32_t h) {
    ASSERT_TRUE(table_.try_lock());
    std::memcpy(table_.data() + 264 + 268 * slot, &w, 4);
    std::memcpy(table_.data() + 268 + 268 * slot, &h, 4);
    table_.unlock();
  }
  // The serial goes up before the unlock, so a reader that gets the lock finds the new serial and
  // the whole frame together. A held lock gives false with nothing written. The frame must fit the
  // 4 MiB segment; 640 x 480 x 4 takes 1228800 bytes of it.
  bool write_frame(int slot, const std::vector<uint8_t>& frame) {
    shared_segment& d = data_[static_cast<std::size_t>(slot)];
    if (!d.try_lock()) return false;
    std::memcpy(d.data(), frame.data(), frame.size());
    d.bump_serial();
    d.unlock();
    return true;
  }
  shared_segment& table() { return table_; }
  shared_segment& data(int slot) { return data_[static_cast<std::size_t>(slot)]; }

 private:
  shared_segment table_;
  std::array<shared_segment, 4> data_;
};

// Byte 0 is 71 in frame 1 and 142 in frame 2, and every other byte moves by the same 71 (modulo
// 256). The i >> 9 term tells rows apart: i * 3 repeats every 256 bytes, so without it all rows of
// 2560 bytes would be equal; with it each row lies 5 above the one before.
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
    control_ = "zorvander-jitter-bridge";
  }
  std::string folder() const { return folder_.path(); }
  // Each message counts as new, so the log's repetition limit never hides one.
  void forget_last_error() { cfg().set_string("/stability/", "lasterror", "noerror"); }

  zvr_bptest::t_bridge_folder_scope folder_;
  std::string control_;
};

}  // namespace

TEST_F(BridgeMatrixTest, StartedBeforeTheWriterFailsAndMakesNothing) {
  zvr_test::log_capture log;
  zvr_mediaclassjitter bridge(control_);
  EXPECT_FALSE(bridge.openVerifyInit("0"));
  EXPECT_TRUE(log.contains("jitter bridge: jitter must be started before zorvander"));
  EXPECT_FALSE(fs::exists(folder() + control_)) << "the reader makes no segment";

  // The writer started later: its table is read.
  t_matrix_writer writer(folder(), control_);
  ASSERT_TRUE(writer.ok());
  writer.set_slot(0, 4, 4);
  ASSERT_TRUE(writer.write_frame(0, make_frame(1, 4, 4)));
  zvr_mediaclassjitter later(control_);
  EXPECT_TRUE(later.openVerifyInit("0"));
}

TEST_F(BridgeMatrixTest, RefusedOpenings) {
  t_matrix_writer writer(folder(), control_);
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
  // The first three rows carry a usable 8 x 8 size, so only the index can refuse them; the others
  // use the valid index 0, so only the size can.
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

TEST_F(BridgeMatrixTest, SegmentsShorterThanTheirUseOrLinkedAreRefusedNotRead) {
  // Slot 1's size would lie at bytes 532 to 539, well past these 100.
  std::ofstream(folder() + control_) << std::string(100, '\0');
  {
    zvr_test::log_capture log;
    zvr_mediaclassjitter bridge(control_);
    EXPECT_FALSE(bridge.openVerifyInit("1"));
    EXPECT_TRUE(log.contains("B005")) << "a short table";
  }
  ASSERT_TRUE(fs::remove(folder() + control_));
  {
    t_matrix_writer writer(folder(), control_);
    ASSERT_TRUE(writer.ok());
    // 64 x 64 needs 16384 bytes, more than the 1000 that the data segment keeps below. The writer
    // ends with this block, but its files stay for that cut.
    writer.set_slot(1, 64, 64);
  }
  // A data segment cut short, then one replaced by a link.
  ASSERT_EQ(truncate((folder() + control_ + "1").c_str(), 1000), 0);
  {
    forget_last_error();
    zvr_test::log_capture log;
    zvr_mediaclassjitter bridge(control_);
    EXPECT_FALSE(bridge.openVerifyInit("1"));
    EXPECT_TRUE(log.contains("B005"));
  }
  const std::string elsewhere = zvr_test::scratch_directory() + "/elsewhere";
  // At 5 MiB the target is longer than a 4 MiB segment, so a short length cannot be what refuses
  // it; the link gives B004 where the short files gave B005.
  std::ofstream(elsewhere) << std::string(5 * 1024 * 1024, 'x');
  ASSERT_TRUE(fs::remove(folder() + control_ + "1"));
  ASSERT_EQ(symlink(elsewhere.c_str(), (folder() + control_ + "1").c_str()), 0);
  forget_last_error();
  zvr_test::log_capture log;
  zvr_mediaclassjitter bridge(control_);
  EXPECT_FALSE(bridge.openVerifyInit("1"));
  EXPECT_TRUE(log.contains("B004"));
}

TEST_F(BridgeMatrixTest, SlotFramesShowAsTwoReadBacks) {
  make_cache();
  t_matrix_writer writer(folder(), control_);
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
  bridge.get_texture(texture, zvr_wptr<zvr_widget>(), 1);
  EXPECT_EQ(bridge.texture().get_uploaded_count(), 2) << "no new frame, no upload";

  // The reader gives back every lock it takes, and skips a frame whose lock
  // the writer holds.
  ASSERT_TRUE(writer.table().try_lock());
  writer.table().unlock();
  ASSERT_TRUE(writer.data(2).try_lock());
  // The serial moves while the writer holds the lock, and the upload count stays at 2; after the
  // unlock the same serial brings it to 3. A skipped frame is put off, not lost.
  writer.data(2).bump_serial();
  bridge.get_texture(texture, zvr_wptr<zvr_widget>(), 1);
  EXPECT_EQ(bridge.texture().get_uploaded_count(), 2);
  writer.data(2).unlock();
  bridge.get_texture(texture, zvr_wptr<zvr_widget>(), 1);
  EXPECT_EQ(bridge.texture().get_uploaded_count(), 3);

  // A data segment cut short under the open bridge is not read (no SIGBUS).
  ASSERT_TRUE(writer.write_frame(2, first));
  // The frame written just above raised the serial, so the count staying at 3 comes from the
  // shortened file and not from the lack of a new frame.
  ASSERT_EQ(truncate((folder() + control_ + "2").c_str(), 4096), 0);
  bridge.get_texture(texture, zvr_wptr<zvr_widget>(), 1);
  EXPECT_EQ(bridge.texture().get_uploaded_count(), 3);
}

TEST_F(BridgeMatrixTest, StartUpOpensTheSlotsThatCarryFrames) {
  t_matrix_writer writer(folder(), control_);
  ASSERT_TRUE(writer.ok());
  writer.set_slot(0, 4, 4);
  writer.set_slot(2, 8, 2);
  // Five bridges means indexes 0 to 4: slots 0 and 2 have sizes and open, 1 and 3 are still 0 x 0,
  // and 4 is past the table's four slots. No frame bytes are written here, so the size alone
  // decides.
  cfg().set_int("/media/jitter_bridges/", "open", 5);
  const std::string control = control_;
  media_kinds().video_matrix_bridge = [control]() -> zvr_cached_media* { return new zvr_mediaclassjitter(control); };
  zvr_test::log_capture log;
  // The cache opens the bridges while it is made, so the slots, the setting, the kind and the log
  // capture must all be in place by now.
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
