// The size a picture's header claims, read without its pixels, against the
// bounds the readers use.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "crafted_picture.h"
#include "platform/picture_bounds.h"
#include "test_environment.h"
// Last: it defines _WINDOWS_, which the toolkit headers take for a Windows build.
#include <FreeImage.h>

namespace {

using zvr_picture::t_header_state;

// A real picture of that size, written by FreeImage.
std::vector<uint8_t> real_png(int w, int h) {
  FIBITMAP* bitmap = FreeImage_Allocate(w, h, 24);
  FIMEMORY* memory = FreeImage_OpenMemory();
  FreeImage_SaveToMemory(FIF_PNG, bitmap, memory, 0);
  BYTE* data = nullptr;
  DWORD size = 0;
  FreeImage_AcquireMemory(memory, &data, &size);
  std::vector<uint8_t> bytes(data, data + size);
  FreeImage_CloseMemory(memory);
  FreeImage_Unload(bitmap);
  return bytes;
}

TEST(PictureBounds, TheClaimedSizeIsJudgedBeforeAnyPixelIsRead) {
  const std::vector<uint8_t> huge = zvr_test::crafted_png(60000, 60000);
  EXPECT_EQ(huge.size(), 70u) << "a few bytes claim the size";
  const std::vector<uint8_t> jp2_magic = {0, 0, 0, 12, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A, 0, 0, 0, 0};
  struct row {
    const char* what;
    std::vector<uint8_t> bytes;
    FREE_IMAGE_FORMAT format;
    zvr_picture::t_bound bound;
    t_header_state state;
    uint32_t width, height;
  };
  const zvr_picture::t_bound memory = zvr_picture::memory_bound();
  const zvr_picture::t_bound texture = zvr_picture::texture_bound(16384);
  const row rows[] = {
      {"a real small picture", real_png(40, 30), FIF_PNG, texture, t_header_state::fits, 40, 30},
      {"60000 x 60000 in 70 bytes", huge, FIF_PNG, memory, t_header_state::refused, 60000, 60000},
      {"25000 x 25000", zvr_test::crafted_png(25000, 25000), FIF_PNG, memory, t_header_state::refused, 25000, 25000},
      {"16384 x 16384 fills the memory bound", zvr_test::crafted_png(16384, 16384), FIF_PNG, memory,
       t_header_state::fits, 16384, 16384},
      {"a strip longer than a texture, in memory", zvr_test::crafted_png(20000, 16), FIF_PNG, memory,
       t_header_state::fits, 20000, 16},
      {"the same strip as a texture", zvr_test::crafted_png(20000, 16), FIF_PNG, texture, t_header_state::refused,
       20000, 16},
      {"a GIF's first picture past its small screen", zvr_test::crafted_gif(2, 2, 60000, 60000), FIF_GIF, memory,
       t_header_state::refused, 60000, 60000},
      {"a small GIF", zvr_test::crafted_gif(8, 6, 8, 6), FIF_GIF, texture, t_header_state::fits, 8, 6},
      {"a GIF that ends before its picture", {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0}, FIF_GIF, memory,
       t_header_state::refused, 0, 0},
      {"words named a GIF", {'w', 'o', 'r', 'd', 's', '!', '!'}, FIF_GIF, memory, t_header_state::unreadable, 0, 0},
      {"words named a PNG", {'w', 'o', 'r', 'd', 's', '!', '!'}, FIF_PNG, memory, t_header_state::unreadable, 0, 0},
      {"a format whose size needs decoding", jp2_magic, FIF_JP2, memory, t_header_state::refused, 0, 0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    const zvr_picture::t_check c = zvr_picture::check_memory(r.bytes.data(), r.bytes.size(), r.format, r.bound, "pic");
    EXPECT_EQ(c.state, r.state);
    EXPECT_EQ(c.width, r.width);
    EXPECT_EQ(c.height, r.height);
    EXPECT_EQ(c.message.empty(), r.state != t_header_state::refused) << c.message;
    if (r.state == t_header_state::refused) {
      EXPECT_EQ(c.message.rfind("ME016: Picture refused: pic", 0), 0u) << c.message;
    }
  }

  // From a file as from memory; the message names the file and its size.
  const std::string file = zvr_test::scratch_directory() + "claims_60000.png";
  ASSERT_TRUE(zvr_test::write_bytes(file, huge));
  const zvr_picture::t_check c = zvr_picture::check_file(file, FIF_PNG, memory);
  EXPECT_EQ(c.state, t_header_state::refused);
  EXPECT_EQ(c.message, "ME016: Picture refused: " + file +
                           " is 60000 x 60000 pixels (14400000000 bytes decoded), past the bound of 1073741824 bytes");
  EXPECT_EQ(zvr_picture::check_file(file, FIF_PNG, texture).message,
            "ME016: Picture refused: " + file +
                " is 60000 x 60000 pixels (14400000000 bytes decoded), past the bound of 16384 pixels a side and "
                "1073741824 bytes");
}

}  // namespace
