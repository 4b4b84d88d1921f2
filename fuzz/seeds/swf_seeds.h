#pragma once
// The SWF player's seeds: movies of the tests' writer with each kind of
// content the player reads, and a few that push its bounds.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zvr_fuzz_seeds {

// Hands each seed's file name and bytes to `put`.
void write_swf_seeds(const std::function<void(const std::string&, const std::vector<uint8_t>&)>& put);

}  // namespace zvr_fuzz_seeds
