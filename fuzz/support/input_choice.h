#pragma once
#include <cstddef>
#include <cstdint>

namespace zvr_fuzz {

// The entry of a table an input byte chooses.
template <typename T, std::size_t N>
const T& pick(const T (&table)[N], uint8_t byte) {
  return table[byte % N];
}

}  // namespace zvr_fuzz
