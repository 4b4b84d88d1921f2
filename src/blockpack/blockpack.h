/* blockpack: DXT5 block compression, lossless slice packing and pixel
 * shuffles for frame buffers. C linkage; every call blocks until its work is
 * done, spread over the library's thread pool when its size is 2 or more. */
#ifndef BLOCKPACK_H
#define BLOCKPACK_H

#if defined(__GNUC__) || defined(__clang__)
#define BLOCKPACK_API __attribute__((visibility("default")))
#else
#define BLOCKPACK_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Threads a call may use, the calling thread included; 0 and 1 keep every
 * call on the calling thread. Safe to call at any time. */
BLOCKPACK_API void mt_set_threadpool_size(int size);

/* DXT5 encoders: RGBA rows of width x 4 bytes in, one 16-byte block per 4x4
 * pixels out, row of blocks by row of blocks. Sizes that are not multiples of
 * 4 are padded by repeating the last column and row, so the output holds
 * blockpack_dxt5_size(width, height) bytes (width x height for multiples of 4). */
BLOCKPACK_API void mt_compress_dxt5_fastdxtc(const unsigned char* rgba, unsigned char* dxt5, int width,
                                             int height);
BLOCKPACK_API void mt_compress_dxt5_squish_fast(const unsigned char* rgba, unsigned char* dxt5, int width,
                                                int height);
BLOCKPACK_API void mt_compress_dxt5_squish_slow(const unsigned char* rgba, unsigned char* dxt5, int width,
                                                int height);
BLOCKPACK_API void mt_compress_dxt5_stb(const unsigned char* rgba, unsigned char* dxt5, int width, int height);

/* Packs length bytes into a slice stream of 4 MiB slices (mode 1: LZ4, any
 * other mode: LZF). A slice that does not shrink is stored in its codec's
 * plainest form (LZ4 within its bound, LZF as literal runs), which every
 * reader of the stream reads. Returns the bytes written, end marker included,
 * or 0 when the stream would not fit into capacity, which cannot happen with
 * capacity >= blockpack_compress_bound(length, mode) unless the stream would
 * pass 2 GiB; nothing is written past capacity, and on failure the
 * destination starts with an end marker when capacity allows one. */
BLOCKPACK_API long mt_compress(const void* source, long length, void* destination, long capacity, int mode);

/* Unpacks a slice stream into destination and returns its unpacked length
 * n, or 0 with nothing written. The stream is read up to its end marker or
 * its end. It is sound when, in stream order, each slice's packed bytes
 * follow its descriptor inside the stream, each slice starts where the one
 * before ended (the first at 0), all end within destination_length, and each
 * unpacks to exactly its raw length. Only a sound stream writes, and then
 * exactly [0, n); anything else, an empty stream included, gives 0. An n
 * below the expected length means the stream holds less: callers compare.
 * Safe on several threads at once; each calling thread keeps scratch memory
 * of its largest stream (up to 64 MiB) between calls. */
BLOCKPACK_API long mt_decompress(const void* stream, unsigned long stream_length, void* destination,
                                 long destination_length, int mode);

/* mt_decompress without its scratch copy, for a destination that is thrown
 * away when the call fails (a pixel buffer): the slices unpack straight into
 * it. The same result; a stream refused for its layout (descriptors,
 * lengths) writes nothing, but one refused because a slice does not unpack
 * to its raw length leaves destination_length bytes undefined. */
BLOCKPACK_API long mt_decompress_direct(const void* stream, unsigned long stream_length, void* destination,
                                        long destination_length, int mode);

/* In-place pixel shuffles over whole pixels of a buffer of length bytes. */
BLOCKPACK_API void mt_flip_it(unsigned char* buffer, long length);          /* RGB <-> BGR */
BLOCKPACK_API void mt_flip_it_bgra(unsigned char* buffer, long length);     /* BGRA <-> RGBA */
BLOCKPACK_API void mt_flip_it_argb(unsigned char* buffer, long length);     /* ARGB -> RGBA */
BLOCKPACK_API void mt_kill_alpha_bgra(unsigned char* buffer, long length);  /* alpha := 255 */
/* BGR source to opaque RGBA: destination_length / 4 pixels. */
BLOCKPACK_API void mt_flip_it_and_expand_to_rgba(const unsigned char* source, unsigned char* destination,
                                                 long destination_length);
/* Mirrors an RGBA image top to bottom. */
BLOCKPACK_API void mt_flip_rgba_image_vertical(unsigned char* buffer, int width, int height);

/* Bytes a DXT5 encoder writes for a width x height image (not a library call). */
static inline long blockpack_dxt5_size(int width, int height) {
  if (width < 1 || height < 1) return 0;
  return (((long)width + 3) / 4) * (((long)height + 3) / 4) * 16L;
}

/* The most one slice of raw bytes packs to, what a slice that does not shrink
 * takes: LZ4's worst case, or LZF literal runs with a control byte per 32
 * bytes (not a library call). */
static inline long blockpack_slice_bound(long raw, int mode) {
  if (raw < 0) return 0;
  return mode == 1 ? raw + raw / 255 + 16 : raw + (raw + 31) / 32;
}

/* Capacity with which mt_compress never runs out of room for length bytes:
 * per 4 MiB slice (and the possibly empty last one) a descriptor and the
 * slice's bound, then the end marker (not a library call). */
static inline long blockpack_compress_bound(long length, int mode) {
  const long slice = 4194304L, descriptor = 16L;
  long full;
  if (length < 0) return 0;
  full = length / slice;
  return full * (descriptor + blockpack_slice_bound(slice, mode)) + descriptor +
         blockpack_slice_bound(length - full * slice, mode) + descriptor;
}

#ifdef __cplusplus
}
#endif

#endif /* BLOCKPACK_H */
