// mt_compress / mt_decompress: the slice stream's layout, byte-exact round
// trips on every pool size, the destination's capacity, and streams whose
// descriptors claim what they like.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "blockpack.h"

namespace {

constexpr long mib4 = 4194304;
constexpr int lz4 = 1, lzf = 0;

using bytes = std::vector<unsigned char>;

struct descriptor {
  int32_t source_offset, raw_length, data_offset, packed_length;
};

int32_t le32(const unsigned char* p) {
  return static_cast<int32_t>(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

descriptor descriptor_at(const bytes& stream, long offset) {
  const unsigned char* p = &stream[static_cast<std::size_t>(offset)];
  return {le32(p), le32(p + 4), le32(p + 8), le32(p + 12)};
}

void put_descriptor(bytes& stream, const descriptor& d) {
  for (const int32_t v : {d.source_offset, d.raw_length, d.data_offset, d.packed_length})
    for (int i = 0; i < 4; ++i) stream.push_back(static_cast<unsigned char>(static_cast<uint32_t>(v) >> (8 * i)));
}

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

bytes text_bytes(std::size_t n) {
  const std::string line = "the quick brown fox jumps over the lazy dog 0123456789\n";
  bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<unsigned char>(line[i % line.size()] + (i / 4096) % 3);
  return b;
}

long room_for(std::size_t n) { return static_cast<long>(n + n / 16 + 1024); }

bytes pack(const bytes& data, int mode, long capacity = -1) {
  bytes stream(static_cast<std::size_t>(capacity < 0 ? room_for(data.size()) : capacity));
  const long n = mt_compress(data.data(), static_cast<long>(data.size()), stream.data(), static_cast<long>(stream.size()), mode);
  stream.resize(static_cast<std::size_t>(n));
  return stream;
}

// Packed bytes of one slice, as mt_compress makes them.
bytes packed_slice(const bytes& raw, int mode) {
  const bytes stream = pack(raw, mode);
  const descriptor d = descriptor_at(stream, 0);
  return bytes(stream.begin() + 16, stream.begin() + 16 + d.packed_length);
}

struct placed_slice {
  int32_t source_offset;
  bytes raw;
};

// A stream assembled by hand from slices placed wherever the case wants them.
bytes make_stream(const std::vector<placed_slice>& slices, int mode) {
  bytes stream;
  for (const placed_slice& s : slices) {
    const bytes packed = packed_slice(s.raw, mode);
    const int32_t at = static_cast<int32_t>(stream.size());
    put_descriptor(stream, {s.source_offset, static_cast<int32_t>(s.raw.size()), at + 16,
                            static_cast<int32_t>(packed.size())});
    stream.insert(stream.end(), packed.begin(), packed.end());
  }
  put_descriptor(stream, {0, 0, 0, 0});
  return stream;
}

long unpack(const bytes& stream, bytes& destination, int mode) {
  return mt_decompress(stream.data(), stream.size(), destination.data(), static_cast<long>(destination.size()), mode);
}

class BlockpackSliceStream : public ::testing::Test {
 protected:
  void TearDown() override { mt_set_threadpool_size(0); }
};

TEST_F(BlockpackSliceStream, EmptyInputIsOneEmptySliceAndTheEndMarker) {
  const bytes with_lz4 = pack({}, lz4);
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
  EXPECT_EQ(out, bytes(8, 0xAB));
}

TEST_F(BlockpackSliceStream, SlicesAreFourMebibytesAndTheLastHoldsTheRest) {
  for (const int mode : {lz4, lzf}) {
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

    const bytes one_more = text_bytes(mib4 + 1);
    const bytes stream2 = pack(one_more, mode);
    const descriptor a = descriptor_at(stream2, 0), b = descriptor_at(stream2, 16 + a.packed_length);
    EXPECT_EQ(a.raw_length, mib4);
    EXPECT_EQ(b.source_offset, mib4);
    EXPECT_EQ(b.raw_length, 1);
    EXPECT_EQ(b.data_offset, a.packed_length + 32);
    EXPECT_EQ(descriptor_at(stream2, 32 + a.packed_length + b.packed_length).packed_length, 0);
  }
}

TEST_F(BlockpackSliceStream, EveryBufferRoundTripsByteForByteOnEveryPoolSize) {
  struct buffer_case {
    const char* name;
    bytes data;
  };
  bytes mixed = random_bytes(mib4 + 17, 7);
  std::memset(mixed.data(), 'z', mixed.size() / 2);
  const buffer_case cases[] = {
      {"one byte", bytes(1, 42)},
      {"text 100 KiB", text_bytes(100 * 1024)},
      {"noise 1 MiB", random_bytes(1 << 20, 3)},
      {"zeros over three slices", bytes(2 * mib4 + 12345, 0)},
      {"half noise, a byte past a slice", mixed},
  };
  for (const int pool : {0, 1, 4}) {
    mt_set_threadpool_size(pool);
    for (const buffer_case& c : cases) {
      for (const int mode : {lzf, lz4, 2}) {
        const bytes stream = pack(c.data, mode);
        ASSERT_FALSE(stream.empty()) << c.name << " mode " << mode << " pool " << pool;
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
      EXPECT_EQ(pack(data, mode, needed), fitting) << "exact capacity, mode " << mode;

      for (const long capacity : {needed - 1, needed / 2, 40L, 16L}) {
        bytes destination(static_cast<std::size_t>(capacity) + 64, 0x5A);
        EXPECT_EQ(mt_compress(data.data(), static_cast<long>(data.size()), destination.data(), capacity, mode), 0)
            << "capacity " << capacity;
        EXPECT_EQ(bytes(destination.begin(), destination.begin() + 16), bytes(16, 0)) << "reads as empty";
        EXPECT_EQ(bytes(destination.begin() + capacity, destination.end()), bytes(64, 0x5A)) << "past capacity";
      }
      bytes tiny(20, 0x5A);
      EXPECT_EQ(mt_compress(data.data(), static_cast<long>(data.size()), tiny.data(), 10, mode), 0);
      EXPECT_EQ(tiny, bytes(20, 0x5A));
    }
  }
}

TEST_F(BlockpackSliceStream, ASliceThatDoesNotPackIntoFourMebibytesIsAFailure) {
  const bytes noise = random_bytes(mib4 + 100, 11);
  for (const int pool : {0, 4}) {
    mt_set_threadpool_size(pool);
    for (const int mode : {lz4, lzf}) {
      bytes destination(noise.size() * 2);
      EXPECT_EQ(mt_compress(noise.data(), static_cast<long>(noise.size()), destination.data(),
                            static_cast<long>(destination.size()), mode),
                0)
          << "mode " << mode << " pool " << pool;
    }
  }
}

TEST_F(BlockpackSliceStream, BadArgumentsAreFailures) {
  bytes out(64);
  const bytes data(10, 1);
  EXPECT_EQ(mt_compress(nullptr, 10, out.data(), 64, lz4), 0);
  EXPECT_EQ(mt_compress(data.data(), -1, out.data(), 64, lz4), 0);
  EXPECT_EQ(mt_compress(data.data(), 10, nullptr, 64, lz4), 0);
  EXPECT_EQ(mt_compress(data.data(), 10, out.data(), -5, lz4), 0);
  const bytes stream = pack(data, lz4);
  EXPECT_EQ(mt_decompress(nullptr, stream.size(), out.data(), 64, lz4), 0);
  EXPECT_EQ(mt_decompress(stream.data(), stream.size(), nullptr, 64, lz4), 0);
  EXPECT_EQ(mt_decompress(stream.data(), stream.size(), out.data(), -1, lz4), 0);
}

TEST_F(BlockpackSliceStream, DecompressTakesTheSlicesAtTheirWord) {
  const bytes small = text_bytes(10), large = text_bytes(5000);
  for (const int pool : {0, 1, 4}) {
    mt_set_threadpool_size(pool);
    // A later slice longer than the first one.
    {
      const bytes stream = make_stream({{0, small}, {10, large}}, lz4);
      bytes out(5010);
      EXPECT_EQ(unpack(stream, out, lz4), 5010);
      EXPECT_TRUE(std::equal(small.begin(), small.end(), out.begin()));
      EXPECT_TRUE(std::equal(large.begin(), large.end(), out.begin() + 10));
    }
    // Slices in any order, each to its own place.
    {
      const bytes stream = make_stream({{5000, small}, {0, large}}, lzf);
      bytes out(5010);
      EXPECT_EQ(unpack(stream, out, lzf), 5010);
      EXPECT_TRUE(std::equal(large.begin(), large.end(), out.begin()));
      EXPECT_TRUE(std::equal(small.begin(), small.end(), out.begin() + 5000));
    }
    // Overlapping slices land in stream order.
    {
      const bytes stream = make_stream({{0, bytes(100, 'a')}, {50, bytes(100, 'b')}, {0, bytes(60, 'c')}}, lz4);
      bytes out(150);
      EXPECT_EQ(unpack(stream, out, lz4), 260);
      EXPECT_EQ(bytes(out.begin(), out.begin() + 60), bytes(60, 'c'));
      EXPECT_EQ(bytes(out.begin() + 60, out.end()), bytes(90, 'b'));
    }
    // A slice that would land past the destination refuses the whole stream.
    for (const int32_t offset : {6000, 1999, 0}) {
      const bytes stream = make_stream({{0, small}, {offset, large}, {10, small}}, lz4);
      bytes out(6000 + 5000, 0x77);
      EXPECT_EQ(mt_decompress(stream.data(), stream.size(), out.data(), 2000, lz4), 0) << offset;
      EXPECT_EQ(out, bytes(11000, 0x77)) << offset;
    }
  }
}

TEST_F(BlockpackSliceStream, MalformedStreamsUnpackNothing) {
  const bytes data = text_bytes(3000);
  const bytes good = make_stream({{0, data}}, lz4);
  struct malformed {
    const char* name;
    int field;  // 0 source offset, 1 raw length, 2 data offset, 3 packed length
    int32_t value;
  };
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
    for (int i = 0; i < 4; ++i) stream[4 * c.field + i] = static_cast<unsigned char>(static_cast<uint32_t>(v) >> (8 * i));
    bytes out(4096, 0x33);
    EXPECT_EQ(unpack(stream, out, lz4), 0) << c.name;
    EXPECT_EQ(out, bytes(4096, 0x33)) << c.name;
  }

  // A first descriptor with packed length 0 is an empty stream.
  bytes empty = good;
  std::memset(&empty[12], 0, 4);
  bytes out(4096, 0x33);
  EXPECT_EQ(unpack(empty, out, lz4), 0);

  // A destination too short for the data gives up before unpacking anything.
  bytes short_out(100, 0x44);
  EXPECT_EQ(unpack(good, short_out, lz4), 0);
  EXPECT_EQ(short_out, bytes(100, 0x44));

  // Garbage in the packed bytes shows in the result.
  bytes corrupt = good;
  std::memset(&corrupt[16], 0xFF, corrupt.size() - 32);
  EXPECT_NE(unpack(corrupt, out, lz4), 3000);

  // A stream cut before its end marker still unpacks what it holds.
  bytes uncapped(good.begin(), good.end() - 16);
  EXPECT_EQ(unpack(uncapped, out, lz4), 3000);
  EXPECT_TRUE(std::equal(data.begin(), data.end(), out.begin()));
}

}  // namespace
