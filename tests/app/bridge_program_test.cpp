// A video bridge in the running program: a writer fills the segment that a
// ".zvrbridge" file describes, a clip of the file plays on the output, and
// each frame the writer puts in shows on the output in turn.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../media/bridge_writer.h"
#include "clips/clip.h"
#include "media/cached_media.h"
#include "media/globalmediacache.h"
#include "program_test.h"
#include "show/track_manager.h"
#include "test_environment.h"

namespace {

using t_rgb = std::array<int, 3>;
using zvr_btest::t_segment_writer;

constexpr int k_w = 16, k_h = 8;  // the writer's frame
// Pixels start right behind the five int32 fields the test writes from byte 100: 100 + 5 * 4 =
// 120.
constexpr std::size_t k_header = 120;

class BridgeProgram : public zvr_test::program_test {
 protected:
  void SetUp() override {
    // The base is set up first. Without a display the skip returns from here, so the program is
    // not started.
    program_test::SetUp();
    if (!zvr_test::have_display()) GTEST_SKIP() << "no X display";
    start_program(320, 180);
  }
  void drop_test_objects() override { clip_.reset(); }
  static bool near(const t_rgb& a, const t_rgb& b) { return near_rgb(a, b); }

  std::unique_ptr<zvr_clip> clip_;
};

// One colour over the whole frame, as BGRA bytes.
std::vector<uint8_t> solid(const t_rgb& rgb) {
  std::vector<uint8_t> bytes(static_cast<std::size_t>(k_w * k_h * 4));
  for (std::size_t i = 0; i < bytes.size(); i += 4) {
    // Red and blue change places: orange {230, 120, 20} becomes the bytes 20, 120, 230, 255.
    bytes[i] = static_cast<uint8_t>(rgb[2]);
    bytes[i + 1] = static_cast<uint8_t>(rgb[1]);
    bytes[i + 2] = static_cast<uint8_t>(rgb[0]);
    bytes[i + 3] = 255;
  }
  return bytes;
}

}  // namespace

TEST_F(BridgeProgram, TwoWrittenFramesShowOnTheOutputInTurn) {
  const std::string type = zvr_btest::unique_name("zvp");
  // The trailing "0" matches index="0" in the description below; the two have to change together.
  const std::string name = type + "0";
  t_segment_writer writer(name, k_header + k_w * k_h * 4);
  ASSERT_TRUE(writer.ok());
  // The terminating null is copied too. The name has the bytes 32 to 63, so at most 31 characters
  // fit before the text at 64 would overwrite its end.
  std::memcpy(writer.bytes() + 32, name.c_str(), name.size() + 1);
  std::memcpy(writer.bytes() + 64, "ThisIsAZVRVideoIPC", 19);
  // Channels, width, height, whole segment size (120 + 16 * 8 * 4 = 632) and pixel offset, put at
  // bytes 100, 104, 108, 112 and 116.
  const int32_t fields[] = {4, k_w, k_h, static_cast<int32_t>(k_header) + k_w * k_h * 4, 120};
  for (int i = 0; i < 5; ++i) writer.put_int32(100 + 4 * static_cast<std::size_t>(i), fields[i]);
  const t_rgb orange = {230, 120, 20};
  const t_rgb teal = {20, 160, 150};
  const std::vector<uint8_t> first = solid(orange);
  ASSERT_TRUE(writer.write(k_header, first.data(), first.size()));

  const std::string description = zvr_test::scratch_directory() + "/" + type + ".zvrbridge";
  // The unnamed stream closes at the end of this statement, so the description is on disk before
  // get_media is given its path.
  std::ofstream(description) << "<ZorvanderBridge><Bridge type=\"" << type
                             << "\" name=\"feed\" channels=\"4\" index=\"0\" sizeX=\"" << k_w << "\" sizeY=\"" << k_h
                             << "\"/></ZorvanderBridge>";

  make_current();
  zvr_cached_media* medium = g_globalmediacache->get_media(wxString::FromUTF8(description));
  ASSERT_NE(medium, nullptr) << "the start-up installs the video bridge kind";
  EXPECT_EQ(medium->get_type(), 10);
  clip_ = std::make_unique<zvr_clip>();
  clip_->set_media(medium, true);
  // The track manager gets a zvr_wptr only; clip_ stays the owner.
  ASSERT_TRUE(zvr_trackmanager::instance->place_clip(zvr_wptr<zvr_clip>(clip_.get()), 0, 0));

  // Orange has to be seen before teal is written over the same bytes, or the first frame could be
  // lost unnoticed.
  ASSERT_TRUE(frames_until([&] { return near(output_centre(), orange); }))
      << output_centre()[0] << " " << output_centre()[1] << " " << output_centre()[2];
  const std::vector<uint8_t> second = solid(teal);
  ASSERT_TRUE(writer.write(k_header, second.data(), second.size()));
  // Neither clip nor medium was touched since orange showed, so teal can come only from the
  // rewritten segment.
  ASSERT_TRUE(frames_until([&] { return near(output_centre(), teal); }))
      << output_centre()[0] << " " << output_centre()[1] << " " << output_centre()[2];
}
