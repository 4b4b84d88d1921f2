#pragma once
#include <cstdint>

namespace zvr_blockpack_test {

// A xorshift step: repeatable noise for test pictures.
inline uint32_t next_random(uint32_t& state) {
  state ^= state << 13;
  state ^= state >> 17;
  state ^= state << 5;
  return state;
}

}  // namespace zvr_blockpack_test
