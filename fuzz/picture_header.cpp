// Picture headers as every picture reader meets them before decoding: the
// claimed size read without the pixels (FreeImage's header-only loads and the
// own readers of GIF, DDS, SGI, WBMP, JPEG 2000, MNG, XBM, PICT and IFF) and
// judged against a bound.
//   Nothing is read past the bytes (they end at an inaccessible page); a
//   picture that fits has a size within the bound; a refusal carries its
//   coded message; and a fitting picture of the common formats never decodes
//   larger than its header claimed.
#include <FreeImage.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "fuzz_check.h"
#include "guarded_bytes.h"
#include "platform/picture_bounds.h"
#include "platform/picture_headers.h"

namespace {

using zvr_picture::t_header_state;

// Small enough that a full decode of a fitting picture stays quick.
constexpr zvr_picture::t_bound k_bound{1024, 4u << 20};

FREE_IMAGE_FORMAT format_of(const uint8_t* data, std::size_t size) {
  FIMEMORY* memory = FreeImage_OpenMemory(const_cast<BYTE*>(data), static_cast<DWORD>(size));
  const FREE_IMAGE_FORMAT by_content = memory ? FreeImage_GetFileTypeFromMemory(memory, 0) : FIF_UNKNOWN;
  if (memory) FreeImage_CloseMemory(memory);
  if (by_content != FIF_UNKNOWN) return by_content;
  // A wrong extension names any format: the own readers meet foreign bytes.
  const FREE_IMAGE_FORMAT named[] = {FIF_GIF, FIF_DDS, FIF_SGI, FIF_WBMP, FIF_KOALA, FIF_J2K, FIF_JP2,
                                     FIF_MNG, FIF_XBM, FIF_PICT, FIF_IFF, FIF_PNG, FIF_JPEG};
  return named[data[0] % (sizeof named / sizeof named[0])];
}

// The formats whose decoder is checked against the claimed size: the common
// ones, and those whose sizes only the program's own readers read (but for
// DDS, SGI, WBMP and Koala, whose headers are a few fixed fields).
bool decoded_here(FREE_IMAGE_FORMAT format) {
  if (format == FIF_PNG || format == FIF_BMP || format == FIF_JPEG) return true;
  return zvr_picture::has_own_reader(format) && format != FIF_DDS && format != FIF_SGI && format != FIF_WBMP &&
         format != FIF_KOALA;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const zvr_fuzz::guarded_bytes input(data, size);
  const FREE_IMAGE_FORMAT format = format_of(input.data(), input.size());
  const zvr_picture::t_check c = zvr_picture::check_memory(input.data(), input.size(), format, k_bound, "input");
  switch (c.state) {
    case t_header_state::fits:
      ZVR_FUZZ_CHECK(c.width > 0 && c.height > 0);
      ZVR_FUZZ_CHECK(std::max(c.width, c.height) <= k_bound.max_side);
      ZVR_FUZZ_CHECK(c.bytes <= k_bound.max_bytes && c.bytes >= uint64_t{c.width} * c.height * 4);
      ZVR_FUZZ_CHECK(c.message.empty());
      break;
    case t_header_state::refused:
      ZVR_FUZZ_CHECK(c.message.rfind("ME016: Picture refused: input", 0) == 0);
      return 0;
    case t_header_state::unreadable:
      ZVR_FUZZ_CHECK(c.message.empty());
      return 0;
  }
  if (!decoded_here(format)) return 0;
  FIMEMORY* memory = FreeImage_OpenMemory(const_cast<BYTE*>(input.data()), static_cast<DWORD>(input.size()));
  if (!memory) return 0;
  FIBITMAP* picture = FreeImage_LoadFromMemory(format, memory, 0);
  if (picture) {
    ZVR_FUZZ_CHECK(FreeImage_GetWidth(picture) <= c.width && FreeImage_GetHeight(picture) <= c.height);
    FreeImage_Unload(picture);
  }
  FreeImage_CloseMemory(memory);
  return 0;
}
