// Unpacks a slice stream into its destination.
#pragma once

namespace blockpack {

// Returns the unpacked length, the sum of the slices' raw lengths, when every
// slice is sound: in stream order each starts where the one before ended
// (the first at 0), ends inside the destination and unpacks to exactly its
// raw length. Otherwise 0, and the destination is untouched.
long unpack_stream(const unsigned char* stream, unsigned long stream_length, unsigned char* destination,
                   long destination_length, int mode);

// The same, with the slices unpacked straight into the destination: no
// scratch copy, but a stream whose slices do not unpack as described (its
// layout checked first is sound) leaves [0, destination_length) undefined.
long unpack_stream_direct(const unsigned char* stream, unsigned long stream_length, unsigned char* destination,
                   long destination_length, int mode);

}  // namespace blockpack
