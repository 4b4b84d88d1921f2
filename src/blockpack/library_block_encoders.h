// Block encoders of libsquish and stb_dxt, in the shape the image walker calls.
#pragma once

#include <cstddef>

namespace blockpack {

void squish_cluster_fit_quad(const unsigned char* pixels, std::size_t stride, unsigned char* out, int count);
void squish_iterative_fit_quad(const unsigned char* pixels, std::size_t stride, unsigned char* out, int count);
void stb_quad(const unsigned char* pixels, std::size_t stride, unsigned char* out, int count);

}  // namespace blockpack
