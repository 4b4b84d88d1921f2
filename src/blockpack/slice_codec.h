// The lossless packer behind one slice: LZ4 for mode 1, LZF for every other mode.
#pragma once

namespace blockpack {

// Packs length bytes into at most capacity bytes; returns the packed length,
// 0 when it does not fit (LZF also gives 0 for an empty input).
long pack_slice(int mode, const unsigned char* source, long length, unsigned char* destination, long capacity);

// Unpacks packed bytes into at most capacity bytes; returns the bytes produced,
// or LZ4's negative error or LZF's 0 on a fault.
long unpack_slice(int mode, const unsigned char* packed, long packed_length, unsigned char* destination,
                  long capacity);

}  // namespace blockpack
