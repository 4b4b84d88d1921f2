// Unpacks a slice stream into its destination.
#pragma once

namespace blockpack {

// Returns the sum of the slices' unpacked byte counts; 0, with nothing
// written, for an empty or malformed stream and for one with a slice that
// would land outside the destination.
long unpack_stream(const unsigned char* stream, unsigned long stream_length, unsigned char* destination,
                   long destination_length, int mode);

}  // namespace blockpack
