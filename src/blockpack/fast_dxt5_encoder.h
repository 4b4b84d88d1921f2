// The library's own fast DXT5 encoder: four blocks at a time, one per SIMD
// lane. Colours: principal axis of the block, endpoints on it, one
// least-squares refinement; exact endpoints for single-colour blocks.
// Alpha: the block's range in eight steps.
#pragma once

#include <cstddef>

namespace blockpack {

// quad_encoder shape (see dxt5_image_encoder.h): reads 16x4 pixels, writes count blocks.
void fast_dxt5_quad(const unsigned char* pixels, std::size_t stride, unsigned char* out, int count);

}  // namespace blockpack
