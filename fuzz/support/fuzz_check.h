#pragma once
#include <string>

namespace zvr_fuzz {

// Reports a broken invariant and aborts, so that libFuzzer keeps the input.
[[noreturn]] void fail(const std::string& what);

}  // namespace zvr_fuzz

// Checks an invariant of the code under test, in every build type.
#define ZVR_FUZZ_CHECK(condition)                                                             \
  do {                                                                                        \
    if (!(condition)) ::zvr_fuzz::fail(std::string(__FILE__ ": ") + "invariant " #condition); \
  } while (0)
