// A deterministic 8-bit RGBA test picture with what DXT finds hard and easy:
// smooth gradients, hard-edged discs, fine stripes, film grain, a noisy
// patch, flat areas and a varying alpha channel.
#pragma once

#include <vector>

namespace blockpack_bench {

std::vector<unsigned char> make_test_picture(int width, int height);

// An output mask as the keystone editor keeps it: RGBA, white and opaque;
// noisy puts a random grey in every pixel's colour (what no packer shrinks).
std::vector<unsigned char> make_test_mask(int width, int height, bool noisy);

// PSNR in dB of channels [first, first + count) of two RGBA images.
double psnr(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b, int first, int count);

}  // namespace blockpack_bench
