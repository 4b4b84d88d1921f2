#include "io/io_dmx_citp_jpeg.h"

#include <cstring>
#include <memory>

// Last: it defines _WINDOWS_, which the toolkit headers take for a Windows build.
#include <FreeImage.h>

namespace zvr_citp {
namespace {

struct t_bitmap_unload {
  void operator()(FIBITMAP* b) const { FreeImage_Unload(b); }
};
using t_bitmap = std::unique_ptr<FIBITMAP, t_bitmap_unload>;

struct t_memory_close {
  void operator()(FIMEMORY* m) const { FreeImage_CloseMemory(m); }
};
using t_memory = std::unique_ptr<FIMEMORY, t_memory_close>;

// Best first; each step is what the next try gives up.
constexpr int k_qualities[] = {JPEG_QUALITYSUPERB, 90, 75, 60, 45, 30, 20, 10};

std::vector<uint8_t> save_jpeg(FIBITMAP* bitmap, int quality) {
  const t_memory stream(FreeImage_OpenMemory());
  if (!stream || !FreeImage_SaveToMemory(FIF_JPEG, bitmap, stream.get(), quality)) return {};
  BYTE* data = nullptr;
  DWORD size = 0;
  if (!FreeImage_AcquireMemory(stream.get(), &data, &size) || !data) return {};
  return std::vector<uint8_t>(data, data + size);
}

// The first encoding of the ladder below below_quality that stays within limit.
std::vector<uint8_t> encode_within(FIBITMAP* bitmap, std::size_t limit, int below_quality) {
  for (const int quality : k_qualities) {
    if (quality >= below_quality) continue;
    std::vector<uint8_t> jpeg = save_jpeg(bitmap, quality);
    if (jpeg.empty()) return {};
    if (jpeg.size() <= limit) return jpeg;
  }
  return {};
}

}  // namespace

std::vector<uint8_t> encode_bgr_jpeg(const uint8_t* pixels, std::size_t byte_count, int32_t width,
                                     int32_t height, int32_t out_width, int32_t out_height, std::size_t limit) {
  if (!pixels || width <= 0 || height <= 0 || out_width <= 0 || out_height <= 0) return {};
  const std::size_t row = static_cast<std::size_t>(width) * 3;
  if (byte_count / row < static_cast<std::size_t>(height)) return {};
  const t_bitmap source(FreeImage_Allocate(width, height, 24));
  if (!source) return {};
  // FreeImage keeps rows bottom first and pixels as blue, green, red, as the thumbnails do.
  for (int32_t y = 0; y < height; ++y)
    std::memcpy(FreeImage_GetScanLine(source.get(), y), pixels + static_cast<std::size_t>(y) * row, row);
  FIBITMAP* bitmap = source.get();
  t_bitmap scaled;
  if (out_width != width || out_height != height) {
    scaled.reset(FreeImage_Rescale(source.get(), out_width, out_height, FILTER_BILINEAR));
    if (!scaled) return {};
    bitmap = scaled.get();
  }
  return encode_within(bitmap, limit, JPEG_QUALITYSUPERB + 1);
}

std::vector<uint8_t> fit_jpeg(const uint8_t* jpeg, std::size_t byte_count, std::size_t limit) {
  if (!jpeg || byte_count == 0) return {};
  if (byte_count <= limit) return std::vector<uint8_t>(jpeg, jpeg + byte_count);
  const t_memory stream(FreeImage_OpenMemory(const_cast<BYTE*>(jpeg), static_cast<DWORD>(byte_count)));
  if (!stream || FreeImage_GetFileTypeFromMemory(stream.get(), 0) != FIF_JPEG) return {};
  const t_bitmap bitmap(FreeImage_LoadFromMemory(FIF_JPEG, stream.get(), 0));
  if (!bitmap) return {};
  // The previews come at quality 25 already: only lower ones can help.
  return encode_within(bitmap.get(), limit, 25);
}

}  // namespace zvr_citp
