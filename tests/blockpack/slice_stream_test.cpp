// mt_compress / mt_decompress: the slice stream's layout, byte-exact round
// trips on every pool size and of pictures that do not shrink, the
// destination's capacity, and streams whose descriptors claim what they like.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "blockpack.h"

namespace {

// The raw size of a full slice; the layout tests expect a new slice to begin at each multiple of
// it.
constexpr long mib4 = 4194304;
constexpr int lz4 = 1, lzf = 0;

using bytes = std::vector<unsigned char>;

// The 16-byte header before each slice's packed bytes, stored as four little-endian integers.
// source_offset is where the raw bytes land in the destination; data_offset counts from the start
// of the stream. A packed length of 0 marks the end.
struct descriptor {
  int32_t source_offset, raw_length, data_offset, packed_length;
};

// Assembling single bytes makes the result independent of the host's byte order and alignment. The
// shifts are done unsigned, and the final cast brings back negative values: four 0xFF bytes read
// as -1.
int32_t le32(const unsigned char* p) {
  return static_cast<int32_t>(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

// The caller has to know that 16 bytes exist at the offset, which is why tests check for a
// non-empty stream first.
descriptor descriptor_at(const bytes& stream, long offset) {
  const unsigned char* p = &stream[static_cast<std::size_t>(offset)];
  return {le32(p), le32(p + 4), le32(p + 8), le32(p + 12)};
}

// The inverse of le32, with the fields in the order descriptor_at reads them. The conversion to
// unsigned lets negative values be stored bit for bit.
void put_descriptor(bytes& stream, const descriptor& d) {
  for (const int32_t v : {d.source_offset, d.raw_length, d.data_offset, d.packed_length})
    for (int i = 0; i < 4; ++i) stream.push_back(static_cast<unsigned char>(static_cast<uint32_t>(v) >> (8 * i)));
}

// A xorshift generator, so the same seed gives the same bytes. The seed must not be 0, since
// shifting and xoring zero yields zero for good.
bytes random_bytes(std::size_t n, uint32_t seed) {
  bytes b(n);
  for (unsigned char& c : b) {
    seed ^= seed << 13;
    seed ^= seed >> 17;
    seed ^= seed << 5;
    c = static_cast<unsigned char>(seed);
  }
  return b;
}

// Repeats one line but adds 0, 1 or 2 to the characters, changing every 4096 bytes, so the data
// packs well without being a single repeating pattern. A shorter result is always a prefix of a
// longer one.
bytes text_bytes(std::size_t n) {
  const std::string line = "the quick brown fox jumps over the lazy dog 0123456789\n";
  bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<unsigned char>(line[i % line.size()] + (i / 4096) % 3);
  return b;
}

long room_for(const bytes& data, int mode) { return blockpack_compress_bound(static_cast<long>(data.size()), mode); }

// Without a capacity the buffer gets the worst-case bound. A failed compress returns 0 and so
// yields an empty vector, which callers test for with empty().
bytes pack(const bytes& data, int mode, long capacity = -1) {
  bytes stream(static_cast<std::size_t>(capacity < 0 ? room_for(data, mode) : capacity));
  const long n = mt_compress(data.data(), static_cast<long>(data.size()), stream.data(), static_cast<long>(stream.size()), mode);
  stream.resize(static_cast<std::size_t>(n));
  return stream;
}

// Packed bytes of one slice, as mt_compress makes them.
bytes packed_slice(const bytes& raw, int mode) {
  const bytes stream = pack(raw, mode);
  // Only the first descriptor is read, so raw must fit in one slice of 4 MiB. Its packed bytes
  // start right after the 16-byte header.
  const descriptor d = descriptor_at(stream, 0);
  return bytes(stream.begin() + 16, stream.begin() + 16 + d.packed_length);
}

// The raw bytes and the destination offset their descriptor will claim; nothing here requires the
// offsets to make sense together.
struct placed_slice {
  int32_t source_offset;
  bytes raw;
};

// A stream assembled by hand from slices placed wherever the case wants them.
bytes make_stream(const std::vector<placed_slice>& slices, int mode) {
  bytes stream;
  for (const placed_slice& s : slices) {
    const bytes packed = packed_slice(s.raw, mode);
    // Taken before the descriptor is appended, so at + 16 is where the packed bytes will start. If
    // the first slice packs to 9 bytes, the second descriptor sits at 25 and its data at 41.
    const int32_t at = static_cast<int32_t>(stream.size());
    put_descriptor(stream, {s.source_offset, static_cast<int32_t>(s.raw.size()), at + 16,
                            static_cast<int32_t>(packed.size())});
    stream.insert(stream.end(), packed.begin(), packed.end());
  }
  // The end marker: an all-zero descriptor, whose packed length of 0 stops the reader.
  put_descriptor(stream, {0, 0, 0, 0});
  return stream;
}

// The destination's size is passed as its capacity, and the vector is not resized, so a caller can
// inspect the bytes beyond the result.
long unpack(const bytes& stream, bytes& destination, int mode) {
  return mt_decompress(stream.data(), stream.size(), destination.data(), static_cast<long>(destination.size()), mode);
}

// A frame is 8,294,400 bytes in RGBA, so it spans two slices, the second one slightly short of 4
// MiB.
constexpr int frame_width = 1920, frame_height = 1080;

// RGBA frames of the kinds a lossless frame cache meets.
bytes flat_picture() {
  bytes p(static_cast<std::size_t>(frame_width) * frame_height * 4);
  for (std::size_t i = 0; i < p.size(); i += 4) {
    p[i] = 30;
    p[i + 1] = 140;
    p[i + 2] = 220;
    p[i + 3] = 255;
  }
  return p;
}

// A plasma fractal (midpoint displacement): detail at every scale, so LZ4
// finds almost nothing to match. The channels are windows of one field.
bytes plasma_picture() {
  // The largest coordinates used later are 1919 + 128 = 2047 and 1079 + 960 = 2039, both inside
  // the field.
  const int n = 2049;  // 2^11 + 1 covers the frame and the channel offsets
  std::vector<float> field(static_cast<std::size_t>(n) * n);
  const auto at = [&](int x, int y) -> float& { return field[static_cast<std::size_t>(y) * n + x]; };
  uint32_t seed = 12345;
  const auto jitter = [&seed] {
    seed ^= seed << 13;
    seed ^= seed >> 17;
    seed ^= seed << 5;
    return static_cast<float>(seed & 0xFFFF) / 65535.0f - 0.5f;
  };
  at(0, 0) = at(n - 1, 0) = at(0, n - 1) = at(n - 1, n - 1) = 128;
  float amplitude = 255;
  // Each pass halves the spacing, from 2048 down to 2, and shrinks the random offset to 0.7 of the
  // last one, so coarse shapes dominate while fine detail remains. The first inner loop sets the
  // centre of each square from its four corners.
  for (int step = n - 1; step > 1; step /= 2, amplitude *= 0.7f) {
    const int h = step / 2;
    for (int y = h; y < n; y += step)
      for (int x = h; x < n; x += step)
        at(x, y) = (at(x - h, y - h) + at(x + h, y - h) + at(x - h, y + h) + at(x + h, y + h)) / 4 + amplitude * jitter();
    // Sets the midpoints of the squares' edges, and must come after the centres because it
    // averages them. Even rows start at h and odd rows at 0, which skips the points already set:
    // with h = 1024, row 0 sets x = 1024 and row 1024 sets x = 0 and 2048.
    for (int y = 0; y < n; y += h) {
      for (int x = (y / h) % 2 ? 0 : h; x < n; x += step) {
        float sum = 0;
        int count = 0;
        // Points on the border have three neighbours instead of four, so the sum is divided by the
        // number found.
        if (x >= h) sum += at(x - h, y), ++count;
        if (x + h < n) sum += at(x + h, y), ++count;
        if (y >= h) sum += at(x, y - h), ++count;
        if (y + h < n) sum += at(x, y + h), ++count;
        at(x, y) = sum / static_cast<float>(count) + amplitude * jitter();
      }
    }
  }
  const int offsets[4][2] = {{0, 0}, {64, 300}, {128, 600}, {32, 960}};
  // Accumulated offsets can carry the field outside the byte range, so values are clamped first;
  // converting an out-of-range float to unsigned char is undefined.
  bytes p(static_cast<std::size_t>(frame_width) * frame_height * 4);
  std::size_t i = 0;
  for (int y = 0; y < frame_height; ++y)
    for (int x = 0; x < frame_width; ++x)
      for (const auto& o : offsets) p[i++] = static_cast<unsigned char>(std::clamp(at(x + o[0], y + o[1]), 0.0f, 255.0f));
  return p;
}

// A gradient under +-8 of sensor noise, as camera footage has.
bytes noisy_gradient_picture() {
  // The buffer starts out as the noise source: each random byte is read once and then replaced by
  // the pixel value computed from it.
  bytes p = random_bytes(static_cast<std::size_t>(frame_width) * frame_height * 4, 99);
  std::size_t i = 0;
  for (int y = 0; y < frame_height; ++y) {
    for (int x = 0; x < frame_width; ++x) {
      const int base[4] = {x * 200 / frame_width + 20, y * 200 / frame_height + 20, (x + y) * 100 / frame_width + 20,
                           235};
      for (const int b : base) {
        // The remainder of 17 minus 8 gives -8 to 8. The bases lie between 20 and 235, so results
        // stay within 12 to 243 and need no clamp.
        p[i] = static_cast<unsigned char>(b + p[i] % 17 - 8);
        ++i;
      }
    }
  }
  return p;
}

class BlockpackSliceStream : public ::testing::Test {
 protected:
  // The pool is shared by the whole library, and a failed ASSERT leaves a test early, so the size
  // is reset here, where it runs after every test either way.
  void TearDown() override { mt_set_threadpool_size(0); }
};

TEST_F(BlockpackSliceStream, EmptyInputIsOneEmptySliceAndTheEndMarker) {
  const bytes with_lz4 = pack({}, lz4);
  // LZ4 packs an empty input to one byte, so the stream is a 16-byte descriptor, that byte and a
  // 16-byte end marker.
  ASSERT_EQ(with_lz4.size(), 33u);
  const descriptor d = descriptor_at(with_lz4, 0);
  EXPECT_EQ(d.source_offset, 0);
  EXPECT_EQ(d.raw_length, 0);
  EXPECT_EQ(d.data_offset, 16);
  EXPECT_EQ(d.packed_length, 1);
  EXPECT_EQ(bytes(with_lz4.begin() + 17, with_lz4.end()), bytes(16, 0));

  // LZF packs nothing to nothing: the empty slice already reads as the end.
  const bytes with_lzf = pack({}, lzf);
  ASSERT_EQ(with_lzf.size(), 32u);
  EXPECT_EQ(descriptor_at(with_lzf, 0).packed_length, 0);
  bytes out(8, 0xAB);
  EXPECT_EQ(unpack(with_lz4, out, lz4), 0);
  EXPECT_EQ(unpack(with_lzf, out, lzf), 0);
  // Both calls returned 0, which is also the failure value, so the untouched filler confirms that
  // nothing was written.
  EXPECT_EQ(out, bytes(8, 0xAB));
}

TEST_F(BlockpackSliceStream, SlicesAreFourMebibytesAndTheLastHoldsTheRest) {
  for (const int mode : {lz4, lzf}) {
    // An exact multiple of the slice size still gets a further, empty slice. Its descriptor stands
    // at 16 + the first packed length, and its data 16 bytes later.
    const bytes exact = text_bytes(mib4);
    const bytes stream = pack(exact, mode);
    ASSERT_FALSE(stream.empty());
    const descriptor first = descriptor_at(stream, 0);
    EXPECT_EQ(first.raw_length, mib4);
    const descriptor second = descriptor_at(stream, 16 + first.packed_length);
    EXPECT_EQ(second.source_offset, mib4);
    EXPECT_EQ(second.raw_length, 0);
    EXPECT_EQ(second.data_offset, 32 + first.packed_length);
    bytes out(exact.size());
    EXPECT_EQ(unpack(stream, out, mode), mib4);
    EXPECT_EQ(out, exact);

    // One byte more turns that empty slice into a slice of one byte, again at destination offset 4
    // MiB.
    const bytes one_more = text_bytes(mib4 + 1);
    const bytes stream2 = pack(one_more, mode);
    const descriptor a = descriptor_at(stream2, 0), b = descriptor_at(stream2, 16 + a.packed_length);
    EXPECT_EQ(a.raw_length, mib4);
    EXPECT_EQ(b.source_offset, mib4);
    EXPECT_EQ(b.raw_length, 1);
    EXPECT_EQ(b.data_offset, a.packed_length + 32);
    // After two headers and two packed slices comes the end marker, recognised by its packed
    // length.
    EXPECT_EQ(descriptor_at(stream2, 32 + a.packed_length + b.packed_length).packed_length, 0);
  }
}

TEST_F(BlockpackSliceStream, EveryBufferRoundTripsByteForByteOnEveryPoolSize) {
  struct buffer_case {
    const char* name;
    bytes data;
  };
  // The first half becomes a run of one letter, so a single slice holds both highly packable and
  // unpackable data, and 17 bytes spill into the second slice.
  bytes mixed = random_bytes(mib4 + 17, 7);
  std::memset(mixed.data(), 'z', mixed.size() / 2);
  const buffer_case cases[] = {
      {"one byte", bytes(1, 42)},
      {"text 100 KiB", text_bytes(100 * 1024)},
      {"noise 1 MiB", random_bytes(1 << 20, 3)},
      {"zeros over three slices", bytes(2 * mib4 + 12345, 0)},
      {"half noise, a byte past a slice", mixed},
  };
  // Size 0 is the setting the fixture restores; 1 and 4 send the same slices through a pool, where
  // they may finish in another order.
  for (const int pool : {0, 1, 4}) {
    mt_set_threadpool_size(pool);
    for (const buffer_case& c : cases) {
      for (const int mode : {lzf, lz4, 2}) {
        const bytes stream = pack(c.data, mode);
        ASSERT_FALSE(stream.empty()) << c.name << " mode " << mode << " pool " << pool;
        // The filler matters for the case of zeros: a destination that was zeroed beforehand would
        // match even if nothing were written.
        bytes out(c.data.size(), 0xEE);
        EXPECT_EQ(unpack(stream, out, mode), static_cast<long>(c.data.size())) << c.name << " mode " << mode;
        EXPECT_TRUE(out == c.data) << c.name << " mode " << mode << " pool " << pool;
      }
    }
  }
}

TEST_F(BlockpackSliceStream, CompressFailsCleanlyWhenTheStreamDoesNotFit) {
  const bytes data = text_bytes(2 * mib4 + 999);
  for (const int pool : {0, 4}) {
    mt_set_threadpool_size(pool);
    for (const int mode : {lz4, lzf}) {
      const bytes fitting = pack(data, mode);
      const long needed = static_cast<long>(fitting.size());
      ASSERT_GT(needed, 0);
      // Exactly the needed capacity must succeed and give the same bytes as the roomy buffer, so
      // the encoder may not insist on the worst-case bound.
      EXPECT_EQ(pack(data, mode, needed), fitting) << "exact capacity, mode " << mode;

      for (const long capacity : {needed - 1, needed / 2, 40L, 16L}) {
        // The 64 bytes after the stated capacity are a guard zone, which shows any write beyond
        // what the caller allowed.
        bytes destination(static_cast<std::size_t>(capacity) + 64, 0x5A);
        EXPECT_EQ(mt_compress(data.data(), static_cast<long>(data.size()), destination.data(), capacity, mode), 0)
            << "capacity " << capacity;
        // A failed call leaves a zeroed first descriptor, so a reader that ignores the return
        // value finds an end marker instead of half a stream.
        EXPECT_EQ(bytes(destination.begin(), destination.begin() + 16), bytes(16, 0)) << "reads as empty";
        EXPECT_EQ(bytes(destination.begin() + capacity, destination.end()), bytes(64, 0x5A)) << "past capacity";
      }
      // Ten bytes cannot hold even one descriptor, so here the zeroing itself has to be left out
      // and the buffer stays as it was.
      bytes tiny(20, 0x5A);
      EXPECT_EQ(mt_compress(data.data(), static_cast<long>(data.size()), tiny.data(), 10, mode), 0);
      EXPECT_EQ(tiny, bytes(20, 0x5A));
    }
  }
}

TEST_F(BlockpackSliceStream, FramesThatDoNotShrinkStillPackIntoTheirBound) {
  struct picture_case {
    const char* name;
    bytes data;
  };
  const picture_case cases[] = {
      {"plasma 1920x1080", plasma_picture()},
      {"gradient with noise 1920x1080", noisy_gradient_picture()},
      {"flat 1920x1080", flat_picture()},
  };
  for (const int pool : {0, 4}) {
    mt_set_threadpool_size(pool);
    for (const picture_case& c : cases) {
      for (const int mode : {lz4, lzf}) {
        // The capacity is the bound itself, with no slack, so any slice that packs larger than the
        // bound assumes would fail the call.
        const long bound = blockpack_compress_bound(static_cast<long>(c.data.size()), mode);
        const bytes stream = pack(c.data, mode, bound);
        if (stream.empty()) {
          ADD_FAILURE() << c.name << " does not pack, mode " << mode << " pool " << pool;
          // Skips the checks below, which would index into an empty stream, but lets the remaining
          // pictures and modes run.
          continue;
        }
        // Slices keep their 4 MiB layout whatever they pack to.
        const descriptor first = descriptor_at(stream, 0);
        EXPECT_EQ(first.raw_length, static_cast<int32_t>(std::min<std::size_t>(c.data.size(), mib4))) << c.name;
        EXPECT_EQ(first.data_offset, 16) << c.name;
        bytes out(c.data.size(), 0xEE);
        EXPECT_EQ(unpack(stream, out, mode), static_cast<long>(c.data.size())) << c.name << " mode " << mode;
        EXPECT_TRUE(out == c.data) << c.name << " mode " << mode << " pool " << pool;
      }
    }
  }
  // The bound is the codec's worst case and little more: noise takes nearly all of it.
  const bytes noise = random_bytes(3 * mib4 + 5, 5);
  for (const int mode : {lz4, lzf}) {
    const long bound = blockpack_compress_bound(static_cast<long>(noise.size()), mode);
    // Requires more than 99.9 percent of the bound to be used, so a bound that grew too generous
    // would fail here.
    EXPECT_GT(static_cast<long>(pack(noise, mode).size()), bound - bound / 1000) << mode;
  }
  EXPECT_EQ(blockpack_compress_bound(-1, lz4), 0);
  // One descriptor, LZ4's worst case of 16 bytes for an empty slice, and the end marker. LZF needs
  // no room for an empty slice, so its bound is the two descriptors.
  EXPECT_EQ(blockpack_compress_bound(0, lz4), 16 + 16 + 16);
  EXPECT_EQ(blockpack_compress_bound(0, lzf), 16 + 16);
}

TEST_F(BlockpackSliceStream, BadArgumentsAreFailures) {
  bytes out(64);
  const bytes data(10, 1);
  // Each call spoils one argument and keeps the others valid, so a 0 can be put down to that
  // argument.
  EXPECT_EQ(mt_compress(nullptr, 10, out.data(), 64, lz4), 0);
  EXPECT_EQ(mt_compress(data.data(), -1, out.data(), 64, lz4), 0);
  EXPECT_EQ(mt_compress(data.data(), 10, nullptr, 64, lz4), 0);
  EXPECT_EQ(mt_compress(data.data(), 10, out.data(), -5, lz4), 0);
  // A sound stream, so that the decompress calls below are refused for their bad argument and not
  // for their data.
  const bytes stream = pack(data, lz4);
  EXPECT_EQ(mt_decompress(nullptr, stream.size(), out.data(), 64, lz4), 0);
  EXPECT_EQ(mt_decompress(stream.data(), stream.size(), nullptr, 64, lz4), 0);
  EXPECT_EQ(mt_decompress(stream.data(), stream.size(), out.data(), -1, lz4), 0);
}

TEST_F(BlockpackSliceStream, SlicesMustCoverTheDestinationOnceInStreamOrder) {
  const bytes small = text_bytes(10), large = text_bytes(5000), empty;
  struct layout_case {
    const char* name;
    std::vector<placed_slice> slices;
    long destination_length;
    long result;  // 0: refused, the destination untouched
  };
  // Each slice must start where the one before it ended, and the first at 0: 10 bytes then offset
  // 10 is accepted, offset 20 is a gap. A longer destination is allowed and the result is the 5010
  // bytes written, but 5009 is one byte too few.
  const layout_case cases[] = {
      {"a later slice longer than the first", {{0, small}, {10, large}}, 5010, 5010},
      {"an empty last slice", {{0, large}, {5000, empty}}, 5000, 5000},
      {"a destination longer than the stream", {{0, small}, {10, large}}, 6000, 5010},
      {"slices out of order", {{5000, small}, {0, large}}, 5010, 0},
      {"a gap between slices", {{0, small}, {20, large}}, 5020, 0},
      {"the first slice not at 0", {{10, large}}, 5010, 0},
      {"overlapping slices", {{0, bytes(100, 'a')}, {50, bytes(100, 'b')}}, 150, 0},
      {"a slice written twice", {{0, bytes(100, 'a')}, {100, bytes(50, 'b')}, {0, bytes(60, 'c')}}, 150, 0},
      {"a slice past the destination", {{0, small}, {10, large}}, 5009, 0},
  };
  for (const int pool : {0, 1, 4}) {
    mt_set_threadpool_size(pool);
    for (const layout_case& c : cases) {
      for (const int mode : {lz4, lzf}) {
        // LZF stores an empty slice as the end of the stream: the case is LZ4's.
        if (mode == lzf && c.slices.back().raw.empty()) continue;
        const bytes stream = make_stream(c.slices, mode);
        // The direct unpack refuses a layout before it writes, as the checked one does.
        for (const auto unpacker : {&mt_decompress, &mt_decompress_direct}) {
          // Besides showing that a refusal wrote nothing, the filler extends 64 bytes past the
          // stated length to catch an overrun.
          bytes out(static_cast<std::size_t>(c.destination_length) + 64, 0x77);
          EXPECT_EQ(unpacker(stream.data(), stream.size(), out.data(), c.destination_length, mode), c.result)
              << c.name << " mode " << mode << " pool " << pool;
          // Starts from the same filler and lays the raw slices over it only for accepted layouts,
          // so one comparison covers the data, the unused tail and the refusals.
          bytes expected(out.size(), 0x77);
          if (c.result > 0) {
            for (const placed_slice& sl : c.slices)
              std::copy(sl.raw.begin(), sl.raw.end(), expected.begin() + sl.source_offset);
          }
          EXPECT_TRUE(out == expected) << c.name << " mode " << mode << " pool " << pool
                                       << (unpacker == &mt_decompress ? "" : " direct");
        }
      }
    }
  }
}

// Without its scratch copy: byte-exact on sound frames of several slices,
// and a slice whose packed bytes do not unpack is still refused.
TEST_F(BlockpackSliceStream, DirectUnpackGivesTheSameFramesAndRefusesDamagedSlices) {
  const bytes frame = random_bytes(9 * 1024 * 1024 + 17, 3);  // three slices
  for (const int pool : {0, 4}) {
    mt_set_threadpool_size(pool);
    for (const int mode : {lz4, lzf}) {
      bytes stream = pack(frame, mode);
      bytes out(frame.size());
      EXPECT_EQ(mt_decompress_direct(stream.data(), stream.size(), out.data(), static_cast<long>(out.size()), mode),
                static_cast<long>(frame.size()))
          << mode;
      EXPECT_TRUE(out == frame) << mode;
      // The middle slice's packed bytes garbled, its descriptor kept.
      const descriptor second = descriptor_at(stream, descriptor_at(stream, 0).packed_length + 16);
      // Only the first half of the packed bytes is overwritten, and the lengths and offsets still
      // agree, so the damage can be found only by unpacking the slice.
      std::fill(stream.begin() + second.data_offset, stream.begin() + second.data_offset + second.packed_length / 2,
                0xFF);
      // For the direct call only the result is checked: nothing is claimed about what out holds
      // after a slice has failed.
      EXPECT_EQ(mt_decompress_direct(stream.data(), stream.size(), out.data(), static_cast<long>(out.size()), mode), 0)
          << mode;
      EXPECT_EQ(unpack(stream, out, mode), 0) << mode;
    }
  }
}

TEST_F(BlockpackSliceStream, MalformedStreamsUnpackNothing) {
  const bytes data = text_bytes(3000);
  // One sound slice of 3000 bytes; every case below changes a single field of its descriptor and
  // leaves the rest valid.
  const bytes good = make_stream({{0, data}}, lz4);
  struct malformed {
    const char* name;
    int field;  // 0 source offset, 1 raw length, 2 data offset, 3 packed length
    int32_t value;
  };
  // Taking the whole stream's size as the packed length overshoots because the data starts at 16,
  // so its end would lie 16 bytes past the stream.
  const malformed cases[] = {
      {"negative source offset", 0, -1},
      {"negative raw length", 1, -3000},
      {"data beyond the stream", 2, 1 << 20},
      {"negative data offset", 2, -16},
      {"packed bytes beyond the stream", 3, static_cast<int32_t>(good.size())},
      {"negative packed length", 3, -1},
  };
  for (const malformed& c : cases) {
    bytes stream = good;
    const int32_t v = c.value;
    // Fields are four bytes each, so field 2, the data offset, occupies bytes 8 to 11, lowest byte
    // first.
    for (int i = 0; i < 4; ++i) stream[4 * c.field + i] = static_cast<unsigned char>(static_cast<uint32_t>(v) >> (8 * i));
    bytes out(4096, 0x33);
    EXPECT_EQ(unpack(stream, out, lz4), 0) << c.name;
    EXPECT_EQ(out, bytes(4096, 0x33)) << c.name;
  }

  // A first descriptor with packed length 0 is an empty stream.
  bytes empty = good;
  // Bytes 12 to 15 are the packed length. The raw length still says 3000, so this shows that the
  // packed length alone decides the end.
  std::memset(&empty[12], 0, 4);
  bytes out(4096, 0x33);
  EXPECT_EQ(unpack(empty, out, lz4), 0);

  // A destination too short for the data gives up before unpacking anything.
  bytes short_out(100, 0x44);
  EXPECT_EQ(unpack(good, short_out, lz4), 0);
  EXPECT_EQ(short_out, bytes(100, 0x44));

  // Packed bytes that do not unpack to their slice's raw length, first or
  // later slice, on one thread or on the pool: nothing reaches the destination.
  const bytes second = text_bytes(700);
  for (const int pool : {0, 4}) {
    mt_set_threadpool_size(pool);
    for (const int mode : {lz4, lzf}) {
      const bytes two = make_stream({{0, data}, {3000, second}}, mode);
      // The offset of the second descriptor; the damages below are placed relative to it.
      const long first_end = 16 + descriptor_at(two, 0).packed_length;
      struct damage {
        const char* name;
        long at;    // stream offset to change
        int field;  // -1: overwrite packed bytes with 0xFF, else a descriptor field
        int32_t value;
      };
      // The second slice really holds 700 bytes. Claiming 701 still fits the 4096-byte
      // destination, so only the mismatch can refuse it. Moving the data offset by one stays
      // inside the stream too, because the end marker follows the packed bytes.
      const damage damages[] = {
          {"garbage in the first slice", 16, -1, 0},
          {"garbage in the second slice", first_end + 16, -1, 0},
          {"second slice claims a byte more", first_end, 1, 701},
          {"second slice claims a byte less", first_end, 1, 699},
          {"packed bytes not right after their descriptor", first_end, 2, static_cast<int32_t>(first_end + 17)},
      };
      for (const damage& d : damages) {
        bytes stream = two;
        if (d.field < 0) {
          // Changes packed bytes only, so both descriptors still describe a valid layout.
          std::memset(&stream[static_cast<std::size_t>(d.at)], 0xFF, 24);
        } else {
          for (int i = 0; i < 4; ++i)
            stream[static_cast<std::size_t>(d.at + 4 * d.field + i)] =
                static_cast<unsigned char>(static_cast<uint32_t>(d.value) >> (8 * i));
        }
        bytes dest(4096, 0x33);
        EXPECT_EQ(unpack(stream, dest, mode), 0) << d.name << " mode " << mode << " pool " << pool;
        // When the second slice is the damaged one, the sound first slice must not show up in the
        // destination either.
        EXPECT_EQ(dest, bytes(4096, 0x33)) << d.name << " mode " << mode << " pool " << pool;
      }
    }
  }

  // A stream cut before its end marker still unpacks what it holds.
  bytes uncapped(good.begin(), good.end() - 16);
  EXPECT_EQ(unpack(uncapped, out, lz4), 3000);
  EXPECT_TRUE(std::equal(data.begin(), data.end(), out.begin()));
}

}  // namespace
