#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>
#include <wx/string.h>

#include "gl/glsl_proxy.h"

// One program of the process-wide program cache. The sources are the UTF-8
// texts handed to GL; the binary is what the driver gave back after linking
// (empty when it gives none), kept so the next run can skip compiling.
struct t_cached_program {
  uint32_t key = 0;
  zvr_gl_program program{nullptr};
  std::string vertex;
  std::string fragment;
  uint32_t binary_format = 0;
  std::vector<uint8_t> binary;
};

// 32-bit MurmurHash2.
uint32_t murmur_hash2(const void* data, std::size_t length, uint32_t seed);
// Key of a pair of sources: the hashes (seed 0) of both texts XORed, so a
// swapped or doubled pair shares a key with others; entries are matched by
// their sources as well.
uint32_t shader_cache_key(const std::string& vertex, const std::string& fragment);

// The program stored for exactly these sources, 0 when there is none.
unsigned int find_cached_program(uint32_t key, const std::string& vertex,
                                 const std::string& fragment);
// Enters a linked program, keeping earlier entries that share its key.
void enter_cached_program(t_cached_program entry);
// Number of programs in the cache.
std::size_t cached_program_count();

// The folder of the cache files, without a trailing separator.
wxString shader_cache_dir();
// Enters every stored program that is not in memory yet: from the driver's
// binary when it takes it, else compiled from the stored sources. A file
// whose key does not match its sources, or that is cut short, is reported
// and skipped; a file of another build is skipped quietly.
void load_shader_cache();
// Writes one file per key (the first program entered for it).
void save_shader_cache();
// Forgets every entry and deletes its program, for when the context that
// owns them goes; proxies still holding one must compile again.
void drop_shader_cache();
