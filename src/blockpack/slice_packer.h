// Packs a buffer into the slice stream: per 4 MiB slice a descriptor and its
// packed bytes, then an end marker of 16 zero bytes.
#pragma once

namespace blockpack {

// Returns the stream length, or 0 when the stream does not fit into capacity
// (it always fits into blockpack_compress_bound bytes). A slice that does not
// shrink is stored in its codec's plainest form. Writes nothing past capacity.
long pack_stream(const unsigned char* source, long length, unsigned char* destination, long capacity, int mode);

}  // namespace blockpack
