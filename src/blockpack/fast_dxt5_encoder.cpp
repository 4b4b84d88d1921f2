#include "fast_dxt5_encoder.h"

#include "simd4.h"
#include "simd8.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace blockpack {

namespace {

// 5- and 6-bit endpoint values as a decoder widens them to 8 bits.
int widen5(int v) { return (v << 3) | (v >> 2); }
int widen6(int v) { return (v << 2) | (v >> 4); }

// For a single-colour block every pixel uses the 2/3 : 1/3 mix of the two
// endpoints, which reaches 8-bit values that one 5- or 6-bit endpoint cannot.
struct single_colour_table {
  uint8_t five[256][2];
  uint8_t six[256][2];

  single_colour_table() {
    fill(five, 31, widen5);
    fill(six, 63, widen6);
  }

  static void fill(uint8_t (&table)[256][2], int top, int (*widen)(int)) {
    for (int value = 0; value < 256; ++value) {
      int best_error = 1 << 30;
      for (int a = 0; a <= top; ++a) {
        for (int b = 0; b <= top; ++b) {
          const int wa = widen(a), wb = widen(b);
          // Small spreads first: decoders round the mix differently.
          const int error = std::abs((2 * wa + wb) / 3 - value) * 1024 + std::abs(wa - wb);
          if (error < best_error) {
            best_error = error;
            table[value][0] = static_cast<uint8_t>(a);
            table[value][1] = static_cast<uint8_t>(b);
          }
        }
      }
    }
  }
};

const single_colour_table& single_colours() {
  static const single_colour_table table;
  return table;
}


}  // namespace

// Each instruction set's copy of the block code, with its own alpha.

namespace scalar_lanes {
namespace {
#define BLOCKPACK_TARGET
#define BLOCKPACK_INLINE inline
#include "fast_dxt5_kernel.h"
#undef BLOCKPACK_INLINE
#undef BLOCKPACK_TARGET

// Alpha thresholds of one block: pixels above thresholds[j] are nearer to
// decoded level j + 1 than to level j (levels from the minimum up, mixes
// truncated as decoders compute them).
void alpha_thresholds(int amin, int amax, int (&thresholds)[7]) {
  int below = amin;
  for (int t = 1; t < 8; ++t) {
    const int level = amin + t * (amax - amin) / 7;
    thresholds[t - 1] = (below + level) / 2;
    below = level;
  }
}

// a0 is the maximum (code 0), a1 the minimum (code 1); codes 2-7 step down
// from a0. `not_above` counts the thresholds a pixel does not exceed.
int alpha_code(int not_above) { return ((1 + not_above) & 7) ^ (not_above == 0 || not_above == 7 ? 1 : 0); }

alpha_result encode_alpha(const quad_pixels& q) {
  alpha_result out;
  for (int lane = 0; lane < lanes; ++lane) {
    int a[16], amin = 255, amax = 0;
    for (int k = 0; k < 16; ++k) {
      a[k] = static_cast<int>(static_cast<uint32_t>(q.raw[k].v[lane]) >> 24);
      amin = a[k] < amin ? a[k] : amin;
      amax = a[k] > amax ? a[k] : amax;
    }
    int thresholds[7];
    alpha_thresholds(amin, amax, thresholds);
    uint32_t bits[2] = {0, 0};
    for (int k = 0; k < 16; ++k) {
      int not_above = 0;
      for (int j = 0; j < 7; ++j) not_above += a[k] <= thresholds[j] ? 1 : 0;
      bits[k / 8] |= static_cast<uint32_t>(alpha_code(not_above)) << (3 * (k % 8));
    }
    out.a0.v[lane] = amax;
    out.a1.v[lane] = amin;
    out.low.v[lane] = static_cast<int32_t>(bits[0]);
    out.high.v[lane] = static_cast<int32_t>(bits[1]);
  }
  return out;
}

}  // namespace
}  // namespace scalar_lanes

#if BLOCKPACK_SSE2
namespace sse2_lanes {
namespace {
#define BLOCKPACK_TARGET
#define BLOCKPACK_INLINE inline
#include "fast_dxt5_kernel.h"
#undef BLOCKPACK_INLINE
#undef BLOCKPACK_TARGET

// Eight 3-bit codes of 1 (the minimum), as the thresholds give them when a
// block's alpha is all one value.
inline vi uniform_codes() { return splat_i(0x249249); }

// Each pixel takes the decoded level nearest to it (levels from the minimum
// up, mixes truncated as decoders compute them): its step is the number of
// midpoints between neighbouring levels that it exceeds. Sixteen alpha values
// per register: register r holds pixels 4r..4r+3, four bytes (blocks 0-3) each.
alpha_result encode_alpha(const quad_pixels& q) {
  const __m128i zero = _mm_setzero_si128();
  __m128i alpha[4];
  for (int r = 0; r < 4; ++r) {
    const __m128i* px = &q.raw[4 * r].v;
    alpha[r] = _mm_packus_epi16(_mm_packs_epi32(_mm_srli_epi32(px[0], 24), _mm_srli_epi32(px[1], 24)),
                                _mm_packs_epi32(_mm_srli_epi32(px[2], 24), _mm_srli_epi32(px[3], 24)));
  }
  __m128i lo = _mm_min_epu8(_mm_min_epu8(alpha[0], alpha[1]), _mm_min_epu8(alpha[2], alpha[3]));
  __m128i hi = _mm_max_epu8(_mm_max_epu8(alpha[0], alpha[1]), _mm_max_epu8(alpha[2], alpha[3]));
  lo = _mm_min_epu8(lo, _mm_srli_si128(lo, 8));
  lo = _mm_min_epu8(lo, _mm_srli_si128(lo, 4));
  hi = _mm_max_epu8(hi, _mm_srli_si128(hi, 8));
  hi = _mm_max_epu8(hi, _mm_srli_si128(hi, 4));
  const vi amin{_mm_unpacklo_epi16(_mm_unpacklo_epi8(lo, zero), zero)};
  const vi amax{_mm_unpacklo_epi16(_mm_unpacklo_epi8(hi, zero), zero)};
  // Blocks of one alpha each (opaque video): every pixel on a1, code 1.
  if ((_mm_movemask_epi8(_mm_cmpeq_epi8(lo, hi)) & 0xF) == 0xF) return {amax, amin, uniform_codes(), uniform_codes()};

  // Levels in float are exact here: t x range <= 1785 and the quotient by 7 is never rounded up.
  const vf range = to_float(amax - amin);
  __m128i thresholds[7];
  vi below = amin;
  for (int t = 1; t < 8; ++t) {
    const vi level = amin + to_int_truncated(range * splat(float(t)) / splat(7.0f));
    const vi threshold = shr<1>(below + level);
    const __m128i words = _mm_packs_epi32(threshold.v, threshold.v);
    thresholds[t - 1] = _mm_packus_epi16(words, words);  // blocks 0-3 repeated for each pixel
    below = level;
  }
  const __m128i one = _mm_set1_epi8(1), seven = _mm_set1_epi8(7);
  vi codes[16];
  for (int r = 0; r < 4; ++r) {
    __m128i not_above = zero;  // minus the count, from the all-ones compare masks
    for (int j = 0; j < 7; ++j)
      not_above = _mm_add_epi8(not_above, _mm_cmpeq_epi8(_mm_max_epu8(alpha[r], thresholds[j]), thresholds[j]));
    not_above = _mm_sub_epi8(zero, not_above);
    const __m128i ends = _mm_or_si128(_mm_cmpeq_epi8(not_above, zero), _mm_cmpeq_epi8(not_above, seven));
    const __m128i code =
        _mm_xor_si128(_mm_and_si128(_mm_add_epi8(not_above, one), seven), _mm_and_si128(ends, one));
    const __m128i first = _mm_unpacklo_epi8(code, zero), second = _mm_unpackhi_epi8(code, zero);
    codes[4 * r].v = _mm_unpacklo_epi16(first, zero);
    codes[4 * r + 1].v = _mm_unpackhi_epi16(first, zero);
    codes[4 * r + 2].v = _mm_unpacklo_epi16(second, zero);
    codes[4 * r + 3].v = _mm_unpackhi_epi16(second, zero);
  }
  vi low = splat_i(0), high = splat_i(0);
  for (int k = 0; k < 8; ++k) low = shr<3>(low) | shl<21>(codes[k]);
  for (int k = 8; k < 16; ++k) high = shr<3>(high) | shl<21>(codes[k]);
  return {amax, amin, low, high};
}


}  // namespace
}  // namespace sse2_lanes
#endif

#if BLOCKPACK_AVX2_BUILT
namespace avx2_lanes {
namespace {
#define BLOCKPACK_TARGET BLOCKPACK_AVX2
#define BLOCKPACK_INLINE BLOCKPACK_AVX2_INLINE
#include "fast_dxt5_kernel.h"
#undef BLOCKPACK_INLINE
#undef BLOCKPACK_TARGET

BLOCKPACK_AVX2_INLINE vi uniform_codes() { return splat_i(0x249249); }

// As the SSE2 alpha, 32 bytes per register: every instruction works on the
// two 128-bit halves apart, and each half holds four blocks' pixels.
BLOCKPACK_AVX2_INLINE alpha_result encode_alpha(const quad_pixels& q) {
  const __m256i zero = _mm256_setzero_si256();
  __m256i alpha[4];
  for (int r = 0; r < 4; ++r) {
    const __m256i* px = &q.raw[4 * r].v;
    alpha[r] = _mm256_packus_epi16(_mm256_packs_epi32(_mm256_srli_epi32(px[0], 24), _mm256_srli_epi32(px[1], 24)),
                                   _mm256_packs_epi32(_mm256_srli_epi32(px[2], 24), _mm256_srli_epi32(px[3], 24)));
  }
  __m256i lo = _mm256_min_epu8(_mm256_min_epu8(alpha[0], alpha[1]), _mm256_min_epu8(alpha[2], alpha[3]));
  __m256i hi = _mm256_max_epu8(_mm256_max_epu8(alpha[0], alpha[1]), _mm256_max_epu8(alpha[2], alpha[3]));
  lo = _mm256_min_epu8(lo, _mm256_srli_si256(lo, 8));
  lo = _mm256_min_epu8(lo, _mm256_srli_si256(lo, 4));
  hi = _mm256_max_epu8(hi, _mm256_srli_si256(hi, 8));
  hi = _mm256_max_epu8(hi, _mm256_srli_si256(hi, 4));
  const vi amin{_mm256_unpacklo_epi16(_mm256_unpacklo_epi8(lo, zero), zero)};
  const vi amax{_mm256_unpacklo_epi16(_mm256_unpacklo_epi8(hi, zero), zero)};
  // Blocks of one alpha each (opaque video): every pixel on a1, code 1.
  constexpr int first_four = 0x000F000F;  // each half's blocks
  if ((_mm256_movemask_epi8(_mm256_cmpeq_epi8(lo, hi)) & first_four) == first_four)
    return {amax, amin, uniform_codes(), uniform_codes()};

  // Levels in float are exact here: t x range <= 1785 and the quotient by 7 is never rounded up.
  const vf range = to_float(amax - amin);
  __m256i thresholds[7];
  vi below = amin;
  for (int t = 1; t < 8; ++t) {
    const vi level = amin + to_int_truncated(range * splat(float(t)) / splat(7.0f));
    const vi threshold = shr<1>(below + level);
    const __m256i words = _mm256_packs_epi32(threshold.v, threshold.v);
    thresholds[t - 1] = _mm256_packus_epi16(words, words);  // blocks 0-3 repeated for each pixel
    below = level;
  }
  const __m256i one = _mm256_set1_epi8(1), seven = _mm256_set1_epi8(7);
  vi codes[16];
  for (int r = 0; r < 4; ++r) {
    __m256i not_above = zero;  // minus the count, from the all-ones compare masks
    for (int j = 0; j < 7; ++j) {
      const __m256i at_most = _mm256_cmpeq_epi8(_mm256_max_epu8(alpha[r], thresholds[j]), thresholds[j]);
      not_above = _mm256_add_epi8(not_above, at_most);
    }
    not_above = _mm256_sub_epi8(zero, not_above);
    const __m256i ends = _mm256_or_si256(_mm256_cmpeq_epi8(not_above, zero), _mm256_cmpeq_epi8(not_above, seven));
    const __m256i code =
        _mm256_xor_si256(_mm256_and_si256(_mm256_add_epi8(not_above, one), seven), _mm256_and_si256(ends, one));
    const __m256i first = _mm256_unpacklo_epi8(code, zero), second = _mm256_unpackhi_epi8(code, zero);
    codes[4 * r].v = _mm256_unpacklo_epi16(first, zero);
    codes[4 * r + 1].v = _mm256_unpackhi_epi16(first, zero);
    codes[4 * r + 2].v = _mm256_unpacklo_epi16(second, zero);
    codes[4 * r + 3].v = _mm256_unpackhi_epi16(second, zero);
  }
  vi low = splat_i(0), high = splat_i(0);
  for (int k = 0; k < 8; ++k) low = shr<3>(low) | shl<21>(codes[k]);
  for (int k = 8; k < 16; ++k) high = shr<3>(high) | shl<21>(codes[k]);
  return {amax, amin, low, high};
}

}  // namespace
}  // namespace avx2_lanes
#endif

void fast_dxt5_quad_scalar(const unsigned char* pixels, std::size_t stride, unsigned char* out, int count) {
  scalar_lanes::encode_group(pixels, stride, out, count);
}

void fast_dxt5_quad(const unsigned char* pixels, std::size_t stride, unsigned char* out, int count) {
#if BLOCKPACK_SSE2
  sse2_lanes::encode_group(pixels, stride, out, count);
#else
  scalar_lanes::encode_group(pixels, stride, out, count);
#endif
}

bool fast_dxt5_avx2_available() {
#if BLOCKPACK_AVX2_BUILT
  static const bool available = [] {
    __builtin_cpu_init();  // may run before libgcc's own constructor has
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return available;
#else
  return false;
#endif
}

void fast_dxt5_octet_avx2(const unsigned char* pixels, std::size_t stride, unsigned char* out, int count) {
#if BLOCKPACK_AVX2_BUILT
  if (fast_dxt5_avx2_available()) {
    avx2_lanes::encode_group(pixels, stride, out, count);
    return;
  }
#endif
  // Two quads: the same bytes on a processor without AVX2.
  fast_dxt5_quad(pixels, stride, out, count < 4 ? count : 4);
  if (count > 4) fast_dxt5_quad(pixels + 64, stride, out + 64, count - 4);
}

group_encoder fast_dxt5_encoder() {
  if (fast_dxt5_avx2_available()) return {fast_dxt5_octet_avx2, 8};
  return {fast_dxt5_quad, 4};
}

}  // namespace blockpack
