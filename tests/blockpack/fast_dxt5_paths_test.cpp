// The fast DXT5 encoder's SSE2 and AVX2 paths against its plain scalar one:
// the same bytes for every kind of block, for partial groups, and through
// the exported call that picks the path at run time. The library exports
// only mt_ calls, so the paths are compiled into this test from their source.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "../../src/blockpack/fast_dxt5_encoder.cpp"
#include "blockpack.h"
#include "test_random.h"

namespace {

using zvr_blockpack_test::next_random;

// 32x4 pixels, eight blocks, of one kind; `seed` varies the content.
using group_maker = void (*)(unsigned char* rgba, uint32_t seed);

struct group_case {
  const char* name;
  group_maker make;
};

const group_case group_cases[] = {
    {"noise", [](unsigned char* p, uint32_t seed) {
       for (int i = 0; i < 32 * 4 * 4; ++i) p[i] = static_cast<unsigned char>(next_random(seed));
     }},
    // Single colours take the table path; their alpha is flat too.
    {"flat blocks", [](unsigned char* p, uint32_t seed) {
       for (int b = 0; b < 8; ++b) {
         const uint32_t c = next_random(seed);
         for (int y = 0; y < 4; ++y)
           for (int x = 0; x < 4; ++x) std::memcpy(p + (y * 32 + b * 4 + x) * 4, &c, 4);
       }
     }},
    // Some lanes flat and some not: the table path must leave the others alone.
    {"flat and noisy lanes", [](unsigned char* p, uint32_t seed) {
       for (int y = 0; y < 4; ++y)
         for (int x = 0; x < 32; ++x) {
           unsigned char* px = p + (y * 32 + x) * 4;
           const bool flat = (x / 4) % 3 == 1;
           for (int c = 0; c < 4; ++c) px[c] = flat ? static_cast<unsigned char>(40 * c + 7) : next_random(seed) & 255;
         }
     }},
    // Smooth ramps: matches sit near the edges between palette entries.
    {"gradients", [](unsigned char* p, uint32_t seed) {
       const int dx = static_cast<int>(next_random(seed) % 9), dy = static_cast<int>(next_random(seed) % 9);
       for (int y = 0; y < 4; ++y)
         for (int x = 0; x < 32; ++x) {
           unsigned char* px = p + (y * 32 + x) * 4;
           px[0] = static_cast<unsigned char>(10 + dx * x + dy * y);
           px[1] = static_cast<unsigned char>(200 - dy * x);
           px[2] = static_cast<unsigned char>(90 + (x * y) % 7);
           px[3] = static_cast<unsigned char>(255 - 7 * x);
         }
     }},
    // Two colours and alpha at 0 and 255 only: endpoints equal to pixels, alpha at its ends.
    {"two colours, cutout alpha", [](unsigned char* p, uint32_t seed) {
       const uint32_t a = next_random(seed) | 0xFF000000u, b = next_random(seed) & 0x00FFFFFFu;
       for (int i = 0; i < 32 * 4; ++i) {
         const uint32_t c = (next_random(seed) & 1) ? a : b;
         std::memcpy(p + i * 4, &c, 4);
       }
     }},
    // Channels at 0 and 255 push the refinement outside the range.
    {"extremes", [](unsigned char* p, uint32_t seed) {
       for (int i = 0; i < 32 * 4 * 4; ++i) p[i] = (next_random(seed) & 1) ? 255 : 0;
     }},
};

// The scalar reference one block at a time: lanes never mix, so block b
// alone in lane 0 of a 16x4 tile is encoded exactly as in any group.
std::vector<unsigned char> scalar_blocks(const unsigned char* group, int count) {
  std::vector<unsigned char> out(static_cast<std::size_t>(count) * 16);
  unsigned char tile[16 * 4 * 4] = {};
  unsigned char block[64];
  for (int b = 0; b < count; ++b) {
    for (int y = 0; y < 4; ++y) std::memcpy(tile + y * 64, group + y * 128 + b * 16, 16);
    blockpack::fast_dxt5_quad_scalar(tile, 64, block, 1);
    std::memcpy(&out[static_cast<std::size_t>(b) * 16], block, 16);
  }
  return out;
}

TEST(BlockpackFastDxt5Paths, VectorPathsWriteTheScalarReferenceBytes) {
  const bool avx2 = blockpack::fast_dxt5_avx2_available();
  if (!avx2) std::printf("(no AVX2 here: the eight-block path runs as two quads)\n");
  unsigned char group[32 * 4 * 4];
  for (const group_case& c : group_cases) {
    for (uint32_t seed = 1; seed <= 200; ++seed) {
      c.make(group, seed * 2654435761u);
      const std::vector<unsigned char> reference = scalar_blocks(group, 8);
      std::vector<unsigned char> quads(8 * 16), octet(8 * 16);
      blockpack::fast_dxt5_quad(group, 128, quads.data(), 4);
      blockpack::fast_dxt5_quad(group + 64, 128, quads.data() + 64, 4);
      blockpack::fast_dxt5_octet_avx2(group, 128, octet.data(), 8);
      ASSERT_EQ(quads, reference) << c.name << ", seed " << seed << ": SSE2";
      ASSERT_EQ(octet, reference) << c.name << ", seed " << seed << ": AVX2";
    }
  }
}

TEST(BlockpackFastDxt5Paths, PartialGroupsWriteOnlyTheirBlocks) {
  unsigned char group[32 * 4 * 4];
  group_cases[0].make(group, 99);
  const std::vector<unsigned char> reference = scalar_blocks(group, 8);
  for (int count = 1; count <= 8; ++count) {
    std::vector<unsigned char> out(9 * 16, 0xCD);
    blockpack::fast_dxt5_octet_avx2(group, 128, out.data(), count);
    EXPECT_TRUE(std::equal(reference.begin(), reference.begin() + count * 16, out.begin())) << count;
    EXPECT_EQ(std::vector<unsigned char>(out.begin() + count * 16, out.end()),
              std::vector<unsigned char>(out.size() - count * 16, 0xCD))
        << count;
    if (count > 4) continue;
    std::vector<unsigned char> quad(5 * 16, 0xCD);
    blockpack::fast_dxt5_quad(group, 128, quad.data(), count);
    EXPECT_TRUE(std::equal(reference.begin(), reference.begin() + count * 16, quad.begin())) << count;
    EXPECT_EQ(quad[count * 16], 0xCD) << count;
  }
}

// Through the export, whichever path it picked, on sizes that leave partial
// groups of four and of eight and padded edges.
TEST(BlockpackFastDxt5Paths, ExportedEncoderWritesTheScalarReferenceBytes) {
  const int sizes[][2] = {{128, 8}, {100, 12}, {36, 4}, {13, 7}, {1, 1}, {260, 9}};
  for (const auto& size : sizes) {
    const int w = size[0], h = size[1];
    std::vector<unsigned char> rgba(static_cast<std::size_t>(w) * h * 4);
    uint32_t state = 0x1234567u + static_cast<uint32_t>(w * h);
    for (std::size_t i = 0; i < rgba.size(); ++i)
      rgba[i] = static_cast<unsigned char>((i / 4 % static_cast<std::size_t>(w)) * 3 + (next_random(state) & 31));
    std::vector<unsigned char> got(static_cast<std::size_t>(blockpack_dxt5_size(w, h)));
    mt_compress_dxt5_fastdxtc(rgba.data(), got.data(), w, h);

    const int across = (w + 3) / 4, down = (h + 3) / 4;
    std::vector<unsigned char> reference(got.size());
    unsigned char group[32 * 4 * 4] = {};
    for (int by = 0; by < down; ++by)
      for (int bx = 0; bx < across; ++bx) {
        for (int y = 0; y < 4; ++y)
          for (int x = 0; x < 4; ++x) {
            const int sx = std::min(bx * 4 + x, w - 1), sy = std::min(by * 4 + y, h - 1);
            std::memcpy(group + y * 128 + x * 4, &rgba[(static_cast<std::size_t>(sy) * w + sx) * 4], 4);
          }
        const std::vector<unsigned char> block = scalar_blocks(group, 1);
        std::memcpy(&reference[(static_cast<std::size_t>(by) * across + bx) * 16], block.data(), 16);
      }
    EXPECT_EQ(got, reference) << w << "x" << h;
  }
}

}  // namespace
