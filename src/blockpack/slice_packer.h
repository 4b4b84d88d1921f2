// Packs a buffer into the slice stream: per 4 MiB slice a descriptor and its
// packed bytes, then an end marker of 16 zero bytes.
#pragma once

namespace blockpack {

// Returns the stream length, or 0 when the stream does not fit into capacity
// or a slice does not pack into 4 MiB. Writes nothing past capacity.
long pack_stream(const unsigned char* source, long length, unsigned char* destination, long capacity, int mode);

}  // namespace blockpack
