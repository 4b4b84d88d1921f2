/*
 * Gives C callers four DXT5 compressors with one signature, each passing the image to
 * encode_dxt5_image with a different block encoder. That function returns without writing when a
 * pointer is null or a dimension is below 1, and the void result doesn't report it.
 */
#include "blockpack.h"
#include "dxt5_image_encoder.h"
#include "fast_dxt5_encoder.h"
#include "library_block_encoders.h"

extern "C" BLOCKPACK_API void mt_compress_dxt5_fastdxtc(const unsigned char* rgba, unsigned char* dxt5, int width,
                                                        int height) {
  // Chosen on the first call and kept, so later calls skip the selection; C++ makes this
  // initialization safe under concurrent first calls.
  static const blockpack::group_encoder fastest = blockpack::fast_dxt5_encoder();
  blockpack::encode_dxt5_image(rgba, width, height, dxt5, fastest);
}

extern "C" BLOCKPACK_API void mt_compress_dxt5_squish_fast(const unsigned char* rgba, unsigned char* dxt5, int width,
                                                           int height) {
  blockpack::encode_dxt5_image(rgba, width, height, dxt5, blockpack::squish_cluster_fit_quad);
}

extern "C" BLOCKPACK_API void mt_compress_dxt5_squish_slow(const unsigned char* rgba, unsigned char* dxt5, int width,
                                                           int height) {
  blockpack::encode_dxt5_image(rgba, width, height, dxt5, blockpack::squish_iterative_fit_quad);
}

extern "C" BLOCKPACK_API void mt_compress_dxt5_stb(const unsigned char* rgba, unsigned char* dxt5, int width,
                                                   int height) {
  blockpack::encode_dxt5_image(rgba, width, height, dxt5, blockpack::stb_quad);
}
