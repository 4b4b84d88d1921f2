/*
 * Follows zvr_videobridge from an XML description to drawn pixels, with t_segment_writer acting as
 * the application that fills the segment. The description's type and index joined together name
 * the segment; the bridge makes it with a header when it is absent, or checks the header found
 * there and takes its sizes from that. Frame bytes follow the header, fetch has the medium take up
 * the current frame and reads the drawn result back, and shows compares the two with the rows
 * flipped. Refused openings must leave no header mapped, and a held lock or a shortened file must
 * leave the last frame on show.
 */
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bridge_readback.h"
#include "bridge_writer.h"
#include "media/cached_media.h"
#include "media/globalmediacache.h"
#include "media/media_kinds.h"
#include "media/video_bridge.h"
#include "media_cache_test.h"

namespace {

namespace fs = std::filesystem;
using zvr_btest::segment_path;
using zvr_btest::t_segment_cleanup;
using zvr_btest::t_segment_writer;
using zvr_btest::unique_name;

// The frame starts right behind the header, whose last field, an int32 at offset 116, ends at this
// length.
constexpr std::size_t k_header = 120;

// Frame n: every byte depends on the frame, the pixel and the channel.
std::vector<uint8_t> make_frame(int n, int w, int h, int channels) {
  std::vector<uint8_t> bytes(static_cast<std::size_t>(w * h * channels));
  // Byte 0 is 97 in frame 1 and 194 in frame 2; every byte moves by 97 from one frame to the next,
  // so a stale frame cannot pass for the new one.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>((n * 97 + i * 13 + (i >> 5)) & 0xff);
  return bytes;
}

// The header as a writing application puts it at the start of its segment.
void write_header(t_segment_writer& writer, const std::string& name, int channels, int w, int h) {
  // The name has the 32 bytes up to the magic at offset 64, its closing zero included, so it may
  // be at most 31 characters long. A longer one would run into the magic.
  std::memcpy(writer.bytes() + 32, name.c_str(), name.size() + 1);
  std::memcpy(writer.bytes() + 64, "ThisIsAZVRVideoIPC", 19);
  writer.put_int32(100, channels);
  writer.put_int32(104, w);
  writer.put_int32(108, h);
  // The total counts the header too: 8 x 6 pixels of 4 channels give 192 + 120 = 312.
  writer.put_int32(112, w * h * channels + 120);
  writer.put_int32(116, 120);
}

// The read-back shows the frame upright, the writer's first row at the top:
// its BGR bytes, and alpha too for four channels.
::testing::AssertionResult shows(const std::vector<uint8_t>& read, const std::vector<uint8_t>& frame, int channels,
                                 int width) {
  const std::size_t pixels = frame.size() / static_cast<std::size_t>(channels);
  const std::size_t w = static_cast<std::size_t>(width);
  // An empty read-back, which draw_and_read gives when it has no frame buffer, ends here before
  // any pixel is looked up.
  if (read.size() != pixels * 4) return ::testing::AssertionFailure() << "read back " << read.size() << " bytes";
  const std::size_t h = pixels / w;
  for (std::size_t p = 0; p < pixels; ++p) {
    // For a frame of 8 x 6, the top left pixel 0 is looked up at (5 - 0) * 8 + 0 = 40 and the
    // bottom right pixel 47 at (5 - 5) * 8 + 7 = 7.
    const std::size_t shown = (h - 1 - p / w) * w + p % w;  // the read-back's rows run bottom first
    for (int k = 0; k < std::min(channels, 4); ++k)
      if (read[shown * 4 + static_cast<std::size_t>(k)] != frame[p * static_cast<std::size_t>(channels) + static_cast<std::size_t>(k)])
        return ::testing::AssertionFailure() << "pixel " << p << " byte " << k;
  }
  return ::testing::AssertionSuccess();
}

class BridgeVideoTest : public zvr_mtest::media_cache_test {
 protected:
  void SetUp() override {
    media_cache_test::SetUp();
    // A skip or a fatal failure in the base's SetUp returns only from that call; without this
    // check the kind and the cache would still be set up after it.
    if (IsSkipped() || HasFatalFailure()) return;
    install_video_bridge_kind();
    make_cache();
  }

  std::string describe(const std::string& type, int index, const std::string& channels, const std::string& x,
                       const std::string& y) {
    // The sizes and channels go in as text, unchecked, while the index is always a number. Type
    // "abc" with index 1 describes the segment "abc1".
    return write_file(type + ".zvrbridge", "<ZorvanderBridge><Bridge type=\"" + type + "\" name=\"test\" channels=\"" +
                                               channels + "\" index=\"" + std::to_string(index) + "\" sizeX=\"" + x +
                                               "\" sizeY=\"" + y + "\"/></ZorvanderBridge>");
  }
  std::string write_file(const std::string& name, const std::string& text) {
    const std::string file = path(name);
    // The temporary stream closes at the end of this statement, so the text is written before the
    // path is handed out. A file of the same name is replaced, which the refusal rows rely on.
    std::ofstream(file) << text;
    return file;
  }

  std::vector<uint8_t> fetch(zvr_cached_media& medium) {
    uint32_t texture = 0;
    medium.get_texture(texture, zvr_wptr<zvr_widget>(), 1);
    return zvr_btest::draw_and_read(texture, static_cast<int>(medium.width), static_cast<int>(medium.height));
  }
};

}  // namespace

TEST_F(BridgeVideoTest, TwoWrittenFramesShowAsTwoReadBacks) {
  struct row {
    int channels, w, h;
  };
  // The 15-byte rows are no multiple of 4, the row alignment OpenGL assumes for uploads by
  // default; a reader that left it so would shift every row after the first.
  for (const row r : {row{4, 8, 6}, row{3, 5, 3}}) {  // BGRA; BGR rows of 15 bytes
    SCOPED_TRACE(r.channels);
    const std::string type = unique_name("zvb");
    const std::string name = type + "1";
    t_segment_writer writer(name, k_header + static_cast<std::size_t>(r.w * r.h * r.channels));
    ASSERT_TRUE(writer.ok());
    // The header has to be complete before get_media opens the bridge, since an existing segment
    // is judged by it.
    write_header(writer, name, r.channels, r.w, r.h);
    const std::vector<uint8_t> first = make_frame(1, r.w, r.h, r.channels);
    const std::vector<uint8_t> second = make_frame(2, r.w, r.h, r.channels);
    ASSERT_TRUE(writer.write(k_header, first.data(), first.size()));

    zvr_cached_media* medium =
        cache_->get_media(describe(type, 1, std::to_string(r.channels), std::to_string(r.w), std::to_string(r.h)));
    ASSERT_NE(medium, nullptr);
    EXPECT_EQ(medium->get_type(), 10);
    EXPECT_EQ(medium->width, static_cast<uint32_t>(r.w));
    EXPECT_EQ(medium->height, static_cast<uint32_t>(r.h));
    EXPECT_EQ(medium->frame_count, 1u);

    const std::vector<uint8_t> shown_first = fetch(*medium);
    EXPECT_TRUE(shows(shown_first, first, r.channels, r.w));
    ASSERT_TRUE(writer.write(k_header, second.data(), second.size()));
    const std::vector<uint8_t> shown_second = fetch(*medium);
    EXPECT_TRUE(shows(shown_second, second, r.channels, r.w));
    EXPECT_NE(shown_first, shown_second);
  }
}

TEST_F(BridgeVideoTest, ReaderMakesTheSegmentThatAWriterThenFills) {
  const std::string type = unique_name("zvc");
  const t_segment_cleanup made(type + "1");
  zvr_videobridge bridge;
  ASSERT_TRUE(bridge.openVerifyInit(describe(type, 1, "4", "1920", "1080"))) << bridge.error_text;

  struct stat st {};
  ASSERT_EQ(stat(segment_path(made.name()).c_str(), &st), 0);
  // 1920 * 1080 * 4 = 8294400 bytes of frame and 120 of header.
  EXPECT_EQ(st.st_size, 8294520);
  t_segment_writer writer(made.name(), 8294520);
  ASSERT_TRUE(writer.ok());
  const uint8_t* b = writer.bytes();
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b) + 32), made.name());
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b) + 64), "ThisIsAZVRVideoIPC");
  const int32_t expected[] = {4, 1920, 1080, 8294520, 120};
  for (int i = 0; i < 5; ++i) {
    int32_t v = 0;
    std::memcpy(&v, b + 100 + 4 * i, 4);
    EXPECT_EQ(v, expected[i]) << "field at " << 100 + 4 * i;
  }

  std::vector<uint8_t> frame(1920 * 1080 * 4, 0);
  frame[0] = 10;                  // the first (top left) pixel's blue
  // Pixels are stored blue, green, red, alpha, so the second byte from the end is the last pixel's
  // red.
  frame[frame.size() - 2] = 200;  // the last (bottom right) pixel's red
  ASSERT_TRUE(writer.write(k_header, frame.data(), frame.size()));
  const std::vector<uint8_t> shown = fetch(bridge);  // bottom row first
  // Must stop the test on a mismatch, because the lookups below would run past an empty read-back.
  // They expect the frame's top row as row 1079 and its last pixel as number 1919 of row 0.
  ASSERT_EQ(shown.size(), frame.size());
  EXPECT_EQ(shown[1079 * 1920 * 4], 10);
  EXPECT_EQ(shown[1919 * 4 + 2], 200);
}

TEST_F(BridgeVideoTest, AdoptsTheSizesOfAnExistingSegment) {
  const std::string type = unique_name("zva");
  const std::string name = type + "0";
  t_segment_writer writer(name, k_header + 8 * 6 * 4);
  ASSERT_TRUE(writer.ok());
  // This header's total is 4 * 2 * 3 + 120 = 144, within the file's 312 bytes, which is also what
  // the described 8 x 6 x 4 needs. The header's sizes win over the description's.
  write_header(writer, name, 3, 4, 2);  // the writer's frame is smaller than described
  const std::vector<uint8_t> frame = make_frame(5, 4, 2, 3);
  ASSERT_TRUE(writer.write(k_header, frame.data(), frame.size()));

  zvr_videobridge bridge;
  ASSERT_TRUE(bridge.openVerifyInit(describe(type, 0, "4", "8", "6"))) << bridge.error_text;
  EXPECT_EQ(bridge.width, 4u);
  EXPECT_EQ(bridge.height, 2u);
  EXPECT_EQ(bridge.texture().get_bytes_per_pixel(), 3);
  EXPECT_TRUE(shows(fetch(bridge), frame, 3, 4));
}

TEST_F(BridgeVideoTest, RefusedDescriptionsAndSegments) {
  const std::string pid = std::to_string(getpid());
  const std::string outside = "zvout" + pid;  // would land in / as "/tmp/../" + outside + "0"
  struct row {
    const char* why;
    std::string xml;  // the description file
    // Prepares an existing segment "<type>0" of the description; null for none.
    std::function<void(t_segment_writer&)> segment;
    std::size_t segment_length;
    const char* error;
  };
  const auto bridge = [](const std::string& type, const std::string& attributes) {
    return "<ZorvanderBridge><Bridge type=\"" + type + "\" index=\"0\" " + attributes + "/></ZorvanderBridge>";
  };
  const std::string t = unique_name("zvr");
  const std::string sizes = "channels=\"4\" sizeX=\"4\" sizeY=\"2\"";
  const std::size_t length = k_header + 4 * 2 * 4;
  // Builds a step that first writes a valid 4 x 2 header and then sets the magic, total and header
  // length given, so a row can have one wrong field. The inner lambda copies what it uses because
  // it runs after this call has returned.
  const auto header = [t](int header_length, int total, const char* magic) {
    return [=](t_segment_writer& w) {
      write_header(w, t + "0", 4, 4, 2);
      std::memcpy(w.bytes() + 64, magic, std::strlen(magic) + 1);
      w.put_int32(112, total);
      w.put_int32(116, header_length);
    };
  };
  // The numbers sit where careless arithmetic would accept them. -4 * -2 * 4 is 32, a usable
  // product; 16 * 16384 * 16384 is 2^32, which becomes 0 in 32 bits; 4294967300 is 2^32 + 4, which
  // would be cut to a width of 4. 31 letters and the index make 32 characters, one too many for
  // the name field. The longer magic begins with the right 18 characters, so comparing only those
  // would pass it. The 64 x 64 frame needs 16504 bytes where the file has 130.
  const std::vector<row> rows = {
      {"not XML", "<ZorvanderBridge><Bridge type=\"", nullptr, 0, ""},
      {"no root", "<Other><Bridge/></Other>", nullptr, 0, "Malformed XML: ZorvanderBridge not defined"},
      {"no bridge", "<ZorvanderBridge><Other/></ZorvanderBridge>", nullptr, 0, "Malformed XML: Bridge not defined"},
      {"no sizes", bridge(t, ""), nullptr, 0, "No sizes, no type or typename too long"},
      {"no type", bridge("", sizes), nullptr, 0, "No sizes, no type or typename too long"},
      {"negative sizes whose product is positive", bridge(t, "channels=\"4\" sizeX=\"-4\" sizeY=\"-2\""), nullptr, 0,
       "No sizes, no type or typename too long"},
      {"product past int32", bridge(t, "channels=\"16\" sizeX=\"16384\" sizeY=\"16384\""), nullptr, 0,
       "No sizes, no type or typename too long"},
      {"number past int32", bridge(t, "channels=\"4\" sizeX=\"4294967300\" sizeY=\"1\""), nullptr, 0,
       "No sizes, no type or typename too long"},
      {"32-character name", bridge(std::string(31, 'z'), sizes), nullptr, 0, "No sizes, no type or typename too long"},
      {"parent folder in the type", bridge("../" + outside, sizes), nullptr, 0, "cannot create ipc"},
      {"slash in the type", bridge(t + "/x", sizes), nullptr, 0, "cannot create ipc"},
      {"other magic", bridge(t, sizes), header(120, static_cast<int>(length), "ThisIsAZVRVideoIPX"), length,
       "cannot create ipc"},
      {"longer magic", bridge(t, sizes), header(120, static_cast<int>(length), "ThisIsAZVRVideoIPCv2"), length,
       "cannot create ipc"},
      {"other header length", bridge(t, sizes), header(100, static_cast<int>(length), "ThisIsAZVRVideoIPC"), length,
       "cannot create ipc"},
      {"total past the mapping", bridge(t, sizes), header(120, static_cast<int>(length) + 1, "ThisIsAZVRVideoIPC"),
       length, "cannot create ipc"},
      // A valid header for 64 x 64 in a file that ends within the first page:
      // mapped at the described length, reading the frame would fault.
      {"file shorter than described", bridge(t, "channels=\"4\" sizeX=\"64\" sizeY=\"64\""),
       [t](t_segment_writer& w) { write_header(w, t + "0", 4, 64, 64); }, 130, "cannot create ipc"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    // Destroyed after the medium and the writer, so each row starts without the segment of the one
    // before.
    const t_segment_cleanup made(t + "0");
    std::unique_ptr<t_segment_writer> writer;
    if (r.segment) {
      writer = std::make_unique<t_segment_writer>(t + "0", r.segment_length);
      ASSERT_TRUE(writer->ok());
      r.segment(*writer);
    }
    zvr_videobridge medium;
    EXPECT_FALSE(medium.openVerifyInit(write_file("refused.zvrbridge", r.xml)));
    EXPECT_EQ(std::string(medium.error_text.utf8_str()), r.error);
    EXPECT_EQ(medium.header(), nullptr);
    // The file can be absent only where the row did not make one itself.
    if (!r.segment) {
      EXPECT_FALSE(fs::exists(segment_path(t + "0"))) << "nothing made";
    }
  }
  EXPECT_FALSE(fs::exists("/" + outside + "0"));
  zvr_videobridge missing;
  EXPECT_FALSE(missing.openVerifyInit(path("missing.zvrbridge")));
  EXPECT_EQ(missing.error_text, "");
  EXPECT_FALSE(fs::exists(segment_path(t)));  // "<t>/x0" would need a folder "<t>"

  // The longest name that fits opens.
  const std::string longest = unique_name("zvl") + std::string(31, 'l');
  // 30 characters and the index "0" make 31, the most that fit with the closing zero. The unique
  // part stands in front, so the cut takes padding off the end.
  const std::string type = longest.substr(0, 30);
  const t_segment_cleanup made(type + "0");
  zvr_videobridge fits;
  EXPECT_TRUE(fits.openVerifyInit(write_file("fits.zvrbridge", bridge(type, sizes)))) << fits.error_text;
}

TEST_F(BridgeVideoTest, HeldLockAndShrunkSegmentKeepTheLastFrame) {
  const std::string type = unique_name("zvh");
  const std::string name = type + "0";
  t_segment_writer writer(name, k_header + 4 * 4 * 4);
  ASSERT_TRUE(writer.ok());
  write_header(writer, name, 4, 4, 4);
  const std::vector<uint8_t> first = make_frame(1, 4, 4, 4);
  const std::vector<uint8_t> second = make_frame(2, 4, 4, 4);
  ASSERT_TRUE(writer.write(k_header, first.data(), first.size()));
  zvr_videobridge bridge;
  ASSERT_TRUE(bridge.openVerifyInit(describe(type, 0, "4", "4", "4"))) << bridge.error_text;
  EXPECT_TRUE(shows(fetch(bridge), first, 4, 4));

  // While the writer holds the lock, the fetch leaves the segment alone.
  ASSERT_TRUE(writer.take());
  // take() holds one count and this drains the others; any count left over would let the reader in
  // while the bytes change.
  const int more = writer.take_all();
  std::memcpy(writer.bytes() + k_header, second.data(), second.size());
  EXPECT_TRUE(shows(fetch(bridge), first, 4, 4));
  // Returns the drained counts, and the post below returns the one from take(), so the semaphore
  // is back where it was and the next fetch gets the second frame.
  writer.give_back(more);
  writer.post();
  EXPECT_TRUE(shows(fetch(bridge), second, 4, 4));

  // A segment cut short under the reader is not read past its end.
  writer.shrink(10);
  // Ten bytes do not even hold the header, so the second frame can only come from the texture
  // uploaded before.
  EXPECT_TRUE(shows(fetch(bridge), second, 4, 4));
}
