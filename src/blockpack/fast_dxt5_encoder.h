// The library's own fast DXT5 encoder: one block per SIMD lane, four blocks
// at a time with SSE2 and eight with AVX2 where the processor has it (chosen
// at run time). Colours: principal axis of the block, endpoints a little
// inside its pixels on it, a least-squares refinement kept where it lowers
// the error, pixels matched to the palette as decoders truncate it; nearly
// flat blocks also try the single-colour mix of their mean.
// Alpha: the block's range in eight steps. Every path writes the same bytes
// as the plain scalar one.
#pragma once

#include <cstddef>

#include "dxt5_image_encoder.h"

namespace blockpack {

// quad_encoder shape (see dxt5_image_encoder.h): reads 16x4 pixels, writes count blocks.
void fast_dxt5_quad(const unsigned char* pixels, std::size_t stride, unsigned char* out, int count);
// The same without SIMD: the reference the vector paths are held to.
void fast_dxt5_quad_scalar(const unsigned char* pixels, std::size_t stride, unsigned char* out, int count);
// Eight blocks: reads 32x4 pixels, writes count (1 to 8) blocks; two quads
// where AVX2 is missing.
void fast_dxt5_octet_avx2(const unsigned char* pixels, std::size_t stride, unsigned char* out, int count);

bool fast_dxt5_avx2_available();

// The widest path this processor runs.
group_encoder fast_dxt5_encoder();

}  // namespace blockpack
