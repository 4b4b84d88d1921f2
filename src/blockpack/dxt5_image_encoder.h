// Walks an RGBA image in groups of horizontally adjacent 4x4 blocks (four,
// or as many as the encoder takes) and hands each group to a block encoder,
// one row of blocks per pool task. Groups that reach past the picture are
// copied into a padded tile first, by repeating the last column and row, so
// no encoder reads outside the image.
#pragma once

#include <cstddef>

namespace blockpack {

// Encodes `count` (1 to 4) adjacent blocks of the 16x4 pixels at `pixels`
// (rows `stride` bytes apart) into count x 16 bytes at `out`. The 16x4 pixels
// are always readable.
using quad_encoder = void (*)(const unsigned char* pixels, std::size_t stride, unsigned char* out, int count);

// An encoder of `blocks` adjacent blocks at a time (4 or 8), quad_encoder's
// shape otherwise: it reads blocks x 4 by 4 pixels and writes count of them.
struct group_encoder {
  quad_encoder encode;
  int blocks;
};

constexpr int max_group_blocks = 8;

void encode_dxt5_image(const unsigned char* rgba, int width, int height, unsigned char* out, quad_encoder encoder);
void encode_dxt5_image(const unsigned char* rgba, int width, int height, unsigned char* out, group_encoder encoder);

}  // namespace blockpack
