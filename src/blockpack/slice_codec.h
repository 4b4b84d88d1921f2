// The lossless packer behind one slice: LZ4 for mode 1, LZF for every other mode.
#pragma once

namespace blockpack {

// Packs length bytes (at most one slice) into at most capacity bytes; returns
// the packed length, or 0 when it does not fit. Never fails with
// blockpack_slice_bound() bytes of room. LZF packs an empty input to nothing (0),
// which a reader takes as the end of the stream.
long pack_slice(int mode, const unsigned char* source, long length, unsigned char* destination, long capacity);

// Unpacks packed bytes into at most capacity bytes; returns the bytes
// produced (LZ4's empty slice gives 0), or -1 when the data is damaged or
// would not fit.
long unpack_slice(int mode, const unsigned char* packed, long packed_length, unsigned char* destination,
                  long capacity);

}  // namespace blockpack
