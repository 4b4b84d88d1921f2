// The size a picture's header claims, read without its pixels, against the
// bounds the readers use.
#include <gtest/gtest.h>

#include <algorithm>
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
  // The bytes belong to the memory stream, so they are copied into the vector before
  // FreeImage_CloseMemory frees them.
  std::vector<uint8_t> bytes(data, data + size);
  FreeImage_CloseMemory(memory);
  FreeImage_Unload(bitmap);
  return bytes;
}

// Works on its own copy of the vector, so the caller's picture stays whole. An n past the end
// would pad with zeros instead of cutting.
std::vector<uint8_t> first(std::vector<uint8_t> bytes, std::size_t n) {
  bytes.resize(n);
  return bytes;
}

// No terminating zero is added, so the XBM that breaks off in its bits really ends at its last hex
// digit.
std::vector<uint8_t> text(const std::string& t) { return std::vector<uint8_t>(t.begin(), t.end()); }

constexpr uint8_t green[3] = {40, 200, 60};

// A small ILBM whose header claims w x h.
std::vector<uint8_t> iff_claiming(uint16_t w, uint16_t h) {
  // Starts from a well-formed 16 x 16 picture, so the claimed size is the one thing that differs
  // from a file that decodes.
  std::vector<uint8_t> bytes = zvr_test::crafted_ilbm(16, 16, green);
  // IFF stores its numbers high byte first: 60000 is 0xEA60 and goes in as EA 60. Five four-byte
  // fields come before the width, so width and height take bytes 20 to 23.
  const uint8_t size[4] = {static_cast<uint8_t>(w >> 8), static_cast<uint8_t>(w), static_cast<uint8_t>(h >> 8),
                           static_cast<uint8_t>(h)};
  std::copy(size, size + 4, bytes.begin() + 20);  // FORM, its size, ILBM, BMHD, its size
  return bytes;
}

// Runs one table of pictures through check_memory, then shows that an accepted IFF really decodes,
// and last that check_file judges a file as check_memory judges bytes. A new format or edge case
// needs just another row.
TEST(PictureBounds, TheClaimedSizeIsJudgedBeforeAnyPixelIsRead) {
  const std::vector<uint8_t> pict_version_1 = {0, 22, 0, 0, 0, 0, 0, 6, 0, 8, 0x11, 0x01, 0xA0, 0, 0x82, 0xFF};
  // The FORM length of 12 counts ILBM, BODY and the body's zero length, four bytes each. The
  // lengths therefore agree, and what is wrong is that no BMHD comes before the body.
  const std::vector<uint8_t> iff_body_first = {'F', 'O', 'R', 'M', 0, 0, 0, 12, 'I', 'L', 'B', 'M',
                                               'B', 'O', 'D', 'Y', 0, 0, 0, 0};
  // Used from memory in the table and from a file at the end, so both ways in judge the same
  // bytes.
  const std::vector<uint8_t> huge = zvr_test::crafted_png(60000, 60000);
  EXPECT_EQ(huge.size(), 70u) << "a few bytes claim the size";
  const std::vector<uint8_t> jp2_magic = {0, 0, 0, 12, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A, 0, 0, 0, 0};
  struct row {
    const char* what;
    std::vector<uint8_t> bytes;
    FREE_IMAGE_FORMAT format;
    zvr_picture::t_bound bound;
    t_header_state state;
    // The size the check reports, which is 0 x 0 where it settles on none. That includes pictures
    // refused for their contents: the 8 x 6 XBM needs one byte for each of its six rows and has
    // two, so it is refused without a size.
    uint32_t width, height;
  };
  // Limits the decoded bytes, counted at four a pixel. 16384 x 16384 x 4 is exactly 1073741824 and
  // still fits, so the bound itself is allowed; 25000 x 25000 x 4 is 2500000000 and is refused.
  const zvr_picture::t_bound memory = zvr_picture::memory_bound();
  // Adds a limit on each side to the one on bytes. The 20000 x 16 strip needs just 1280000 bytes
  // and fits in memory, but as a texture it is refused because 20000 is more than 16384.
  const zvr_picture::t_bound texture = zvr_picture::texture_bound(16384);
  // Where a format states a size in two places, the larger one has to count, whichever place holds
  // it: the GIF with a 2 x 2 screen, the MNG with a 16 x 16 frame and both mismatched JP2 rows are
  // all reported as 60000 x 60000. Bytes that are not of the named format at all are unreadable
  // rather than refused.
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
      {"a JPEG 2000 code stream", zvr_test::crafted_j2k(320, 240), FIF_J2K, texture, t_header_state::fits, 320, 240},
      {"a code stream claiming 60000 x 60000", zvr_test::crafted_j2k(60000, 60000), FIF_J2K, memory,
       t_header_state::refused, 60000, 60000},
      {"a code stream cut short in its size", first(zvr_test::crafted_j2k(320, 240), 20), FIF_J2K, memory,
       t_header_state::refused, 0, 0},
      {"a JP2", zvr_test::crafted_jp2(320, 240, 320, 240), FIF_JP2, texture, t_header_state::fits, 320, 240},
      {"a JP2 whose code stream claims more than its header box", zvr_test::crafted_jp2(320, 240, 60000, 60000),
       FIF_JP2, memory, t_header_state::refused, 60000, 60000},
      {"a JP2 whose header box claims more than its code stream", zvr_test::crafted_jp2(60000, 60000, 320, 240),
       FIF_JP2, memory, t_header_state::refused, 60000, 60000},
      {"the JP2 signature alone", jp2_magic, FIF_JP2, memory, t_header_state::refused, 0, 0},
      {"an MNG", zvr_test::crafted_mng(320, 240, 320, 240), FIF_MNG, texture, t_header_state::fits, 320, 240},
      {"an MNG whose picture is past its small frame", zvr_test::crafted_mng(16, 16, 60000, 60000), FIF_MNG, memory,
       t_header_state::refused, 60000, 60000},
      {"an MNG without its frame header", first(zvr_test::crafted_mng(16, 16, 16, 16), 12), FIF_MNG, memory,
       t_header_state::refused, 0, 0},
      {"an XBM", zvr_test::crafted_xbm(320, 240), FIF_XBM, texture, t_header_state::fits, 320, 240},
      {"an XBM claiming 60000 x 60000", text("#define p_width 60000\n#define p_height 60000\nstatic char p_bits[] = {"),
       FIF_XBM, memory, t_header_state::refused, 60000, 60000},
      {"an XBM with fewer bits than its size (its decoder never ends)",
       text("#define p_width 8\n#define p_height 6\nstatic char p_bits[] = {\n 0x00, 0x01 };\n"), FIF_XBM, memory,
       t_header_state::refused, 0, 0},
      {"an XBM whose bits end the file unclosed (its decoder may never end)",
       text("#define p_width 8\n#define p_height 1\nstatic char p_bits[] = {\n  0x00"), FIF_XBM, memory,
       t_header_state::refused, 0, 0},
      {"an XBM whose width is no number", text("#define p_width w\n#define p_height 240\nstatic char p_bits[] = {"),
       FIF_XBM, memory, t_header_state::refused, 0, 0},
      {"a PICT", zvr_test::crafted_pict(320, 240), FIF_PICT, texture, t_header_state::fits, 320, 240},
      {"a PICT claiming 30000 x 30000", zvr_test::crafted_pict(30000, 30000), FIF_PICT, memory,
       t_header_state::refused, 30000, 30000},
      {"a version 1 PICT (its decoder may never end)", pict_version_1, FIF_PICT, memory, t_header_state::refused, 0,
       0},
      {"an IFF", zvr_test::crafted_ilbm(320, 240, green), FIF_IFF, texture, t_header_state::fits, 320, 240},
      {"an IFF claiming 60000 x 60000", iff_claiming(60000, 60000), FIF_IFF, memory, t_header_state::refused, 60000,
       60000},
      {"an IFF chunk past the file's end (its decoder never ends)", first(zvr_test::crafted_ilbm(8, 6, green), 50),
       FIF_IFF, memory, t_header_state::refused, 0, 0},
      {"an IFF whose body comes before its header", iff_body_first, FIF_IFF, memory, t_header_state::refused, 0, 0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    // The last argument is the name the message gives the picture; the prefix test below relies on
    // it.
    const zvr_picture::t_check c = zvr_picture::check_memory(r.bytes.data(), r.bytes.size(), r.format, r.bound, "pic");
    EXPECT_EQ(c.state, r.state);
    EXPECT_EQ(c.width, r.width);
    EXPECT_EQ(c.height, r.height);
    // An unreadable picture has no message either, so a caller has to look at the state to tell it
    // from one that fits.
    EXPECT_EQ(c.message.empty(), r.state != t_header_state::refused) << c.message;
    if (r.state == t_header_state::refused) {
      // Searching backwards from position 0 can match at the start alone, which makes this a
      // prefix test. The rest of the text depends on the reason for the refusal.
      EXPECT_EQ(c.message.rfind("ME016: Picture refused: pic", 0), 0u) << c.message;
    }
  }

  // The IFF above is a whole picture, decoded at the size its header gave.
  const std::vector<uint8_t> iff = zvr_test::crafted_ilbm(320, 240, green);
  // FreeImage reads straight from the vector's memory without a copy, so iff has to outlive the
  // stream. The cast is needed because the function takes a non-const pointer for reading too.
  FIMEMORY* memory_block = FreeImage_OpenMemory(const_cast<BYTE*>(iff.data()), static_cast<DWORD>(iff.size()));
  EXPECT_EQ(FreeImage_GetFileTypeFromMemory(memory_block, 0), FIF_IFF);
  FIBITMAP* decoded = FreeImage_LoadFromMemory(FIF_IFF, memory_block, 0);
  // Stops here on a failed decode, since the size calls below need a bitmap.
  ASSERT_NE(decoded, nullptr);
  EXPECT_EQ(FreeImage_GetWidth(decoded), 320u);
  EXPECT_EQ(FreeImage_GetHeight(decoded), 240u);
  FreeImage_Unload(decoded);
  FreeImage_CloseMemory(memory_block);

  // From a file as from memory; the message names the file and its size.
  const std::string file = zvr_test::scratch_directory() + "claims_60000.png";
  ASSERT_TRUE(zvr_test::write_bytes(file, huge));
  const zvr_picture::t_check c = zvr_picture::check_file(file, FIF_PNG, memory);
  EXPECT_EQ(c.state, t_header_state::refused);
  // 60000 x 60000 x 4 is 14400000000, which does not fit in 32 bits. A wrapped product would be
  // 1515098112, still past the bound and still refused, so the exact text is what shows that the
  // count is right.
  EXPECT_EQ(c.message, "ME016: Picture refused: " + file +
                           " is 60000 x 60000 pixels (14400000000 bytes decoded), past the bound of 1073741824 bytes");
  // The same file under the other bound: the message names the side limit as well, so it is built
  // from the bound passed in and not from a fixed text.
  EXPECT_EQ(zvr_picture::check_file(file, FIF_PNG, texture).message,
            "ME016: Picture refused: " + file +
                " is 60000 x 60000 pixels (14400000000 bytes decoded), past the bound of 16384 pixels a side and "
                "1073741824 bytes");
}

}  // namespace
