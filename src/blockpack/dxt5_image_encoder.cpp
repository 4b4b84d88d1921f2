/*
 * Splits an image into rows of 4x4 blocks and runs each row as a task on the process pool. Within
 * a row, groups wholly inside the picture are encoded straight from the source, and the rest go
 * through a padded tile on the stack. Tasks share the read-only input and write separate parts of
 * the output.
 */
#include "dxt5_image_encoder.h"

#include "process_pool.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace blockpack {

namespace {

// Copies the group_pixels x 4 pixels at (x, y) into tile, repeating the
// picture's last column and row where the group reaches past them.
void gather_tile(const unsigned char* rgba, long width, long height, long x, long y, long group_pixels,
                 unsigned char* tile) {
  const std::size_t stride = static_cast<std::size_t>(width) * 4;
  for (long j = 0; j < 4; ++j) {
    // Clamping the row here and the column below keeps reads inside the image: at height 5, rows 5
    // to 7 of the second block row all read row 4.
    const unsigned char* row = rgba + static_cast<std::size_t>(std::min(y + j, height - 1)) * stride;
    unsigned char* dst = tile + j * group_pixels * 4;
    for (long i = 0; i < group_pixels; ++i) {
      std::memcpy(dst + i * 4, row + static_cast<std::size_t>(std::min(x + i, width - 1)) * 4, 4);
    }
  }
}

long blocks_for(long pixels) { return (pixels + 3) / 4; }

void encode_block_row(const unsigned char* rgba, long width, long height, unsigned char* out, group_encoder encoder,
                      long block_row) {
  const long group = encoder.blocks, group_pixels = group * 4;
  const long blocks_across = blocks_for(width);
  const long y = block_row * 4;
  const std::size_t stride = static_cast<std::size_t>(width) * 4;
  // Each block row owns blocks_across * 16 output bytes, so tasks never write to the same place.
  unsigned char* row_out = out + static_cast<std::size_t>(block_row * blocks_across) * 16;
  long bx = 0;
  if (y + 4 <= height) {
    for (; (bx + group) * 4 <= width; bx += group) {
      // One factor serves both offsets: a block spans 4 pixels of 4 bytes in the source, and its
      // encoded form is also 16 bytes.
      encoder.encode(rgba + static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(bx) * 16, stride,
                     row_out + static_cast<std::size_t>(bx) * 16, static_cast<int>(group));
    }
  }
  alignas(32) unsigned char tile[max_group_blocks * 4 * 4 * 4];
  // Continues where the direct loop stopped, or from 0 when the row is cut off at the bottom. At
  // width 20 with groups of four, bx = 4 remains and count is 1, so the padding blocks are not
  // written.
  for (; bx < blocks_across; bx += group) {
    gather_tile(rgba, width, height, bx * 4, y, group_pixels, tile);
    encoder.encode(tile, static_cast<std::size_t>(group_pixels) * 4, row_out + static_cast<std::size_t>(bx) * 16,
                   static_cast<int>(std::min(group, blocks_across - bx)));
  }
}

}  // namespace

void encode_dxt5_image(const unsigned char* rgba, int width, int height, unsigned char* out, quad_encoder encoder) {
  encode_dxt5_image(rgba, width, height, out, group_encoder{encoder, 4});
}

void encode_dxt5_image(const unsigned char* rgba, int width, int height, unsigned char* out, group_encoder encoder) {
  if (!rgba || !out || width < 1 || height < 1) return;
  // The tile in encode_block_row is sized for max_group_blocks, so a larger group would overrun
  // it; zero would keep its loops from advancing.
  if (encoder.blocks < 1 || encoder.blocks > max_group_blocks) return;
  const int block_rows = static_cast<int>(blocks_for(height));
  process_pool().run(block_rows,
                     [&](int row) { encode_block_row(rgba, width, height, out, encoder, row); });
}

}  // namespace blockpack
