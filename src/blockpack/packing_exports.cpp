/*
 * Gives the packer and both unpackers a C interface: untyped buffers become byte pointers, and the
 * stream functions do the work. Each entry point turns a std::exception into a return of 0,
 * because an exception must not unwind into a C caller.
 */
#include "blockpack.h"
#include "slice_packer.h"
#include "slice_unpacker.h"

#include <exception>

extern "C" BLOCKPACK_API long mt_compress(const void* source, long length, void* destination, long capacity,
                                          int mode) {
  try {
    // An empty source still gives a nonzero result: in a mode other than 1 it is 32 bytes, one
    // descriptor and the end marker. A 0 from here therefore means failure.
    return blockpack::pack_stream(static_cast<const unsigned char*>(source), length,
                                  static_cast<unsigned char*>(destination), capacity, mode);
  } catch (const std::exception&) {
    return 0;
  }
}

extern "C" BLOCKPACK_API long mt_decompress(const void* stream, unsigned long stream_length, void* destination,
                                            long destination_length, int mode) {
  try {
    return blockpack::unpack_stream(static_cast<const unsigned char*>(stream), stream_length,
                                    static_cast<unsigned char*>(destination), destination_length, mode);
  } catch (const std::exception&) {
    return 0;
  }
}

extern "C" BLOCKPACK_API long mt_decompress_direct(const void* stream, unsigned long stream_length, void* destination,
                                                   long destination_length, int mode) {
  try {
    return blockpack::unpack_stream_direct(static_cast<const unsigned char*>(stream), stream_length,
                                           static_cast<unsigned char*>(destination), destination_length, mode);
  } catch (const std::exception&) {
    return 0;
  }
}
