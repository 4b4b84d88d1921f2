/*
 * Checks that bytes written into an XML attribute by write_packed_blob_attribute come back
 * unchanged through read_packed_blob_attribute. The reader is given the exact size it expects,
 * since a blob that is longer or shorter than the buffer is an error. Failed reads are checked
 * three ways: by the return value, by the untouched buffer and by the logged message.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <tinyxml.h>
#include <vector>

#include "core/packed_blob.h"
#include "guarded_bytes.h"
#include "log_capture.h"
#include "test_environment.h"

namespace {

// A xorshift generator: the same seed gives the same bytes on each run, so a failure can be
// repeated. The seed must not be 0, because shifts and xors keep 0 at 0 and the data would then
// compress well.
std::vector<unsigned char> pseudo_random_bytes(size_t n, uint32_t seed) {
  std::vector<unsigned char> out(n);
  uint32_t x = seed;
  for (auto& b : out) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b = static_cast<unsigned char>(x >> 24);
  }
  return out;
}

// Empty text passes, so the caller tests the length separately. The place of '=' is not checked.
bool only_base64_alphabet(const char* text) {
  for (const char* p = text; *p; ++p) {
    const char c = *p;
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                    c == '+' || c == '/' || c == '=';
    if (!ok) return false;
  }
  return true;
}

class PackedBlob : public ::testing::Test {
 protected:
  void SetUp() override { zvr_test::remove_config_files(); }
  void TearDown() override { zvr_test::remove_config_files(); }
  TiXmlElement element_{"mask"};
};

TEST_F(PackedBlob, DataRoundTrips) {
  struct {
    const char* what;
    std::vector<unsigned char> data;
  } const cases[] = {
      {"1000 zero bytes", std::vector<unsigned char>(1000, 0)},
      {"small incompressible", pseudo_random_bytes(100, 7)},
      // Too big for the packed form's margin: kept whole, not dropped.
      {"large incompressible", pseudo_random_bytes(300 * 1024, 11)},
      {"one byte", std::vector<unsigned char>(1, 0x5a)},
  };
  for (const auto& c : cases) {
    write_packed_blob_attribute(c.data.data(), c.data.size(), "data", &element_);
    const char* text = element_.Attribute("data");
    ASSERT_NE(text, nullptr) << c.what;
    EXPECT_GT(std::strlen(text), 0u) << c.what;
    EXPECT_TRUE(only_base64_alphabet(text)) << c.what;
    // Filled with 0xab so that a read that returns true without writing fails the comparison; a
    // zeroed buffer would hide that for the 1000 zero bytes.
    std::vector<unsigned char> back(c.data.size(), 0xab);
    EXPECT_TRUE(read_packed_blob_attribute(back.data(), back.size(), "data", &element_)) << c.what;
    EXPECT_EQ(back, c.data) << c.what;
  }
  write_packed_blob_attribute(nullptr, 0, "empty", &element_);
  ASSERT_NE(element_.Attribute("empty"), nullptr);
  EXPECT_TRUE(read_packed_blob_attribute(nullptr, 0, "empty", &element_));
}

TEST_F(PackedBlob, ShortDataIsReadOnlyToItsEnd) {
  // The data ends at an inaccessible page: a read past it faults.
  for (const size_t length : {size_t{1}, size_t{2}, size_t{3}}) {
    zvr_test::guarded_bytes data(length);
    for (size_t i = 0; i < length; ++i) data.data()[i] = static_cast<unsigned char>(0xa0 + i);
    write_packed_blob_attribute(data.data(), length, "data", &element_);
    // The target is guarded too, so a write past its end faults as well.
    zvr_test::guarded_bytes back(length);
    EXPECT_TRUE(read_packed_blob_attribute(back.data(), length, "data", &element_)) << length;
    EXPECT_EQ(back.copy(), data.copy()) << length;
  }
}

TEST_F(PackedBlob, ReadsBlobsStoredEarlier) {
  // 20 times "zorvander mask ", packed by liblzf and Base64-encoded.
  element_.SetAttribute("data", "D3pvcnZhbmRlciBtYXNrIHrg/w7hCg0AIA==");
  std::string expected;
  // 15 characters times 20 make 300 bytes, the exact size the reader is given.
  for (int i = 0; i < 20; ++i) expected += "zorvander mask ";
  std::string back(expected.size(), '\0');
  ASSERT_TRUE(read_packed_blob_attribute(back.data(), back.size(), "data", &element_));
  EXPECT_EQ(back, expected);
}

TEST_F(PackedBlob, UnreadableAttributesAreReportedAndLeaveTheBuffer) {
  const std::vector<unsigned char> data(600, 0x11);
  write_packed_blob_attribute(data.data(), data.size(), "good", &element_);
  const std::string good = element_.Attribute("good");
  // Four characters are one Base64 group, so the text cut short can still decode and has to fail
  // at a later step. The good blob holds 600 bytes, so capacities 599 and 601 miss it by one on
  // either side. An empty detail leaves the reason open.
  struct {
    const char* what;
    std::string text;  // empty name below means: attribute missing
    size_t capacity;
    const char* detail;
  } const cases[] = {
      {"missing", "", 600, "missing"},
      {"not Base64", "@@@@", 600, "not Base64"},
      {"white space inside", good.substr(0, 4) + " " + good.substr(4), 600, "not Base64"},
      {"cut short", good.substr(0, good.size() - 4), 600, ""},
      {"empty text", "=", 600, ""},
      {"more data than the buffer", good, 599, "longer than expected"},
      {"less data than the buffer", good, 601, "shorter than expected"},
      {"data for no buffer", good, 0, "longer than expected"},
      {"garbage that decodes", "AAAA////", 600, ""},
  };
  for (const auto& c : cases) {
    TiXmlElement element("mask");
    if (std::string(c.what) != "missing") element.SetAttribute("data", c.text);
    std::vector<unsigned char> buffer(c.capacity, 0xcd);
    const std::vector<unsigned char> before = buffer;
    zvr_test::log_capture log;
    EXPECT_FALSE(read_packed_blob_attribute(buffer.data(), buffer.size(), "data", &element)) << c.what;
    EXPECT_EQ(buffer, before) << c.what;
    EXPECT_TRUE(log.contains("LS005: Cannot read packed data attribute \"data\"")) << c.what;
    EXPECT_TRUE(log.contains(c.detail)) << c.what;
  }
}

TEST_F(PackedBlob, BadWriteArgumentsStoreNothing) {
  zvr_test::log_capture log;
  // Null is refused here because the length is not 0; null with length 0 is a valid empty blob and
  // does store an attribute.
  write_packed_blob_attribute(nullptr, 10, "data", &element_);
  EXPECT_EQ(element_.Attribute("data"), nullptr);
  EXPECT_TRUE(log.contains("S018"));
}

}  // namespace
