/*
 * Encodes a row of 4x4 blocks from four pixel rows, one block at a time. Each block is first
 * gathered into a contiguous 64-byte buffer, since both libraries take their pixels that way, and
 * its 16-byte DXT5 result goes to out + b * 16, so out needs count * 16 bytes.
 */
#include "library_block_encoders.h"

#include <squish.h>
#include <stb_dxt.h>

#include <cstring>

namespace blockpack {

namespace {

// The 4x4 block number b of a 16x4 group as 64 contiguous RGBA bytes.
void gather_block(const unsigned char* pixels, std::size_t stride, int b, unsigned char* block) {
  // stride counts bytes, so rows may carry padding. Block 2 takes bytes 32 to 47 of each of the
  // four rows.
  for (int j = 0; j < 4; ++j) std::memcpy(block + j * 16, pixels + j * stride + b * 16, 16);
}

template <int Flags>
void squish_quad(const unsigned char* pixels, std::size_t stride, unsigned char* out, int count) {
  unsigned char block[64];
  for (int b = 0; b < count; ++b) {
    gather_block(pixels, stride, b, block);
    squish::Compress(block, out + b * 16, Flags);
  }
}

}  // namespace

void squish_cluster_fit_quad(const unsigned char* pixels, std::size_t stride, unsigned char* out, int count) {
  squish_quad<squish::kDxt5 | squish::kColourClusterFit>(pixels, stride, out, count);
}

void squish_iterative_fit_quad(const unsigned char* pixels, std::size_t stride, unsigned char* out, int count) {
  squish_quad<squish::kDxt5 | squish::kColourIterativeClusterFit>(pixels, stride, out, count);
}

void stb_quad(const unsigned char* pixels, std::size_t stride, unsigned char* out, int count) {
  unsigned char block[64];
  for (int b = 0; b < count; ++b) {
    gather_block(pixels, stride, b, block);
    // The 1 asks for an alpha block, which makes the result 16 bytes long, as the step through out
    // expects.
    stb_compress_dxt_block(out + b * 16, block, 1, STB_DXT_NORMAL);
  }
}

}  // namespace blockpack
