/*
 * Reorders, fills or mirrors the bytes of pixel buffers. The channel functions share one pixel
 * count, which is 0 for a null or empty buffer, so their loops then do nothing; the vertical flip
 * works on whole rows and checks its own arguments.
 */
#include "blockpack.h"

#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

namespace {

// Whole pixels of `size` bytes in a buffer of length bytes.
std::size_t pixels(const unsigned char* buffer, long length, std::size_t size) {
  // The division drops a partial pixel at the end: 10 bytes of 4-byte pixels give 2, and bytes 8
  // and 9 stay untouched.
  return buffer && length > 0 ? static_cast<std::size_t>(length) / size : 0;
}

}  // namespace

extern "C" BLOCKPACK_API void mt_flip_it(unsigned char* buffer, long length) {
  const std::size_t n = pixels(buffer, length, 3);
  for (std::size_t i = 0; i < n; ++i) std::swap(buffer[3 * i], buffer[3 * i + 2]);
}

extern "C" BLOCKPACK_API void mt_flip_it_bgra(unsigned char* buffer, long length) {
  const std::size_t n = pixels(buffer, length, 4);
  for (std::size_t i = 0; i < n; ++i) std::swap(buffer[4 * i], buffer[4 * i + 2]);
}

extern "C" BLOCKPACK_API void mt_flip_it_argb(unsigned char* buffer, long length) {
  const std::size_t n = pixels(buffer, length, 4);
  // Rotates each pixel left by one byte, so 1 2 3 4 becomes 2 3 4 1. Unlike the swaps above, a
  // second call does not undo the first.
  for (std::size_t i = 0; i < n; ++i) {
    unsigned char* p = buffer + 4 * i;
    const unsigned char first = p[0];
    p[0] = p[1];
    p[1] = p[2];
    p[2] = p[3];
    p[3] = first;
  }
}

extern "C" BLOCKPACK_API void mt_kill_alpha_bgra(unsigned char* buffer, long length) {
  const std::size_t n = pixels(buffer, length, 4);
  for (std::size_t i = 0; i < n; ++i) buffer[4 * i + 3] = 255;
}

extern "C" BLOCKPACK_API void mt_flip_it_and_expand_to_rgba(const unsigned char* source, unsigned char* destination,
                                                            long destination_length) {
  if (!source) return;
  // The count comes from the destination, so source must hold 3 bytes for every 4 there: 16 bytes
  // out read 12 bytes in.
  const std::size_t n = pixels(destination, destination_length, 4);
  for (std::size_t i = 0; i < n; ++i) {
    // The buffers must not overlap: in place, d[3] would overwrite the first byte of the next
    // source pixel before it is read.
    const unsigned char* s = source + 3 * i;
    unsigned char* d = destination + 4 * i;
    d[0] = s[2];
    d[1] = s[1];
    d[2] = s[0];
    d[3] = 255;
  }
}

extern "C" BLOCKPACK_API void mt_flip_rgba_image_vertical(unsigned char* buffer, int width, int height) {
  if (!buffer || width < 1 || height < 2) return;
  const std::size_t row = static_cast<std::size_t>(width) * 4;
  // Swapping rows pairwise needs one row of scratch, not a copy of the image.
  std::unique_ptr<unsigned char[]> scratch(new (std::nothrow) unsigned char[row]);
  // Without scratch memory the image stays as it was, and nothrow keeps the failure from becoming
  // an exception.
  if (!scratch) return;
  // Stops when the rows meet: height 5 swaps rows 0 and 4, then 1 and 3, and leaves row 2 in
  // place.
  for (std::size_t top = 0, bottom = static_cast<std::size_t>(height) - 1; top < bottom; ++top, --bottom) {
    unsigned char* a = buffer + top * row;
    unsigned char* b = buffer + bottom * row;
    std::memcpy(scratch.get(), a, row);
    std::memcpy(a, b, row);
    std::memcpy(b, scratch.get(), row);
  }
}
