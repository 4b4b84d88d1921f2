// The free memory read from the kernel is what /proc/meminfo calls MemFree.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>

#include "platform/system_memory.h"

namespace {

// A /proc/meminfo field in bytes, -1 when missing.
int64_t meminfo_bytes(const std::string& field) {
  std::ifstream in("/proc/meminfo");
  std::string name;
  int64_t kib = 0;
  std::string unit;
  while (in >> name >> kib) {
    std::getline(in, unit);
    if (name == field + ":") return kib * 1024;
  }
  return -1;
}

TEST(SystemMemory, FreeMemoryIsTheKernelsMemFree) {
  const int64_t before = meminfo_bytes("MemFree");
  const int64_t total = meminfo_bytes("MemTotal");
  const int64_t read = zvr_platform::free_memory_bytes();
  const int64_t after = meminfo_bytes("MemFree");
  ASSERT_GT(before, 0);
  // Other processes allocate and free between the readings: a margin of 2 %
  // of the memory tells MemFree from MemAvailable or the cache.
  const int64_t margin = total / 50;
  EXPECT_GE(read, std::min(before, after) - margin);
  EXPECT_LE(read, std::max(before, after) + margin);
  EXPECT_LE(read, total);
}

}  // namespace
