// Eight-lane float and int vectors for the fast DXT5 encoder on AVX2, with
// the same operations as simd4.h. Built without a global -mavx2: every
// function carries the target itself, so only code chosen at run time on a
// processor that has AVX2 ever executes it. No FMA: results must stay those
// of the four-lane paths bit for bit.
#pragma once

#include <cstdint>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define BLOCKPACK_AVX2_BUILT 1
#define BLOCKPACK_AVX2 __attribute__((target("avx2")))
#define BLOCKPACK_AVX2_INLINE inline __attribute__((target("avx2"), always_inline))
#endif

#if BLOCKPACK_AVX2_BUILT

namespace blockpack {
namespace avx2_lanes {

constexpr int lanes = 8;

struct vi {
  __m256i v;
};
struct vf {
  __m256 v;
};

BLOCKPACK_AVX2_INLINE vf splat(float x) { return {_mm256_set1_ps(x)}; }
BLOCKPACK_AVX2_INLINE vi splat_i(int32_t x) { return {_mm256_set1_epi32(x)}; }
BLOCKPACK_AVX2_INLINE vf operator+(vf a, vf b) { return {_mm256_add_ps(a.v, b.v)}; }
BLOCKPACK_AVX2_INLINE vf operator-(vf a, vf b) { return {_mm256_sub_ps(a.v, b.v)}; }
BLOCKPACK_AVX2_INLINE vf operator*(vf a, vf b) { return {_mm256_mul_ps(a.v, b.v)}; }
BLOCKPACK_AVX2_INLINE vf operator/(vf a, vf b) { return {_mm256_div_ps(a.v, b.v)}; }
BLOCKPACK_AVX2_INLINE vf& operator+=(vf& a, vf b) { a.v = _mm256_add_ps(a.v, b.v); return a; }
BLOCKPACK_AVX2_INLINE vf vmin(vf a, vf b) { return {_mm256_min_ps(a.v, b.v)}; }
BLOCKPACK_AVX2_INLINE vf vmax(vf a, vf b) { return {_mm256_max_ps(a.v, b.v)}; }
BLOCKPACK_AVX2_INLINE vf vsqrt(vf a) { return {_mm256_sqrt_ps(a.v)}; }
BLOCKPACK_AVX2_INLINE vf clamp(vf a, float lo, float hi) { return vmin(vmax(a, splat(lo)), splat(hi)); }

// Masks: all bits set in a lane for true; ordered, quiet compares as SSE2's.
BLOCKPACK_AVX2_INLINE vi cmpgt(vf a, vf b) { return {_mm256_castps_si256(_mm256_cmp_ps(a.v, b.v, _CMP_GT_OQ))}; }
BLOCKPACK_AVX2_INLINE vi cmpeq(vf a, vf b) { return {_mm256_castps_si256(_mm256_cmp_ps(a.v, b.v, _CMP_EQ_OQ))}; }
BLOCKPACK_AVX2_INLINE vf select(vi mask, vf yes, vf no) {
  return {_mm256_blendv_ps(no.v, yes.v, _mm256_castsi256_ps(mask.v))};
}
BLOCKPACK_AVX2_INLINE vi select(vi mask, vi yes, vi no) { return {_mm256_blendv_epi8(no.v, yes.v, mask.v)}; }
BLOCKPACK_AVX2_INLINE int any_lane(vi mask) { return _mm256_movemask_ps(_mm256_castsi256_ps(mask.v)); }

BLOCKPACK_AVX2_INLINE vi operator&(vi a, vi b) { return {_mm256_and_si256(a.v, b.v)}; }
BLOCKPACK_AVX2_INLINE vi operator|(vi a, vi b) { return {_mm256_or_si256(a.v, b.v)}; }
BLOCKPACK_AVX2_INLINE vi operator^(vi a, vi b) { return {_mm256_xor_si256(a.v, b.v)}; }
BLOCKPACK_AVX2_INLINE vi andnot(vi a, vi b) { return {_mm256_andnot_si256(a.v, b.v)}; }  // b without a
BLOCKPACK_AVX2_INLINE vi operator+(vi a, vi b) { return {_mm256_add_epi32(a.v, b.v)}; }
BLOCKPACK_AVX2_INLINE vi operator-(vi a, vi b) { return {_mm256_sub_epi32(a.v, b.v)}; }
BLOCKPACK_AVX2_INLINE vi& operator|=(vi& a, vi b) { a.v = _mm256_or_si256(a.v, b.v); return a; }
BLOCKPACK_AVX2_INLINE vi cmpgt(vi a, vi b) { return {_mm256_cmpgt_epi32(a.v, b.v)}; }
BLOCKPACK_AVX2_INLINE vi cmpeq(vi a, vi b) { return {_mm256_cmpeq_epi32(a.v, b.v)}; }
template <int N> BLOCKPACK_AVX2_INLINE vi shl(vi a) { return {_mm256_slli_epi32(a.v, N)}; }
template <int N> BLOCKPACK_AVX2_INLINE vi shr(vi a) { return {_mm256_srli_epi32(a.v, N)}; }

BLOCKPACK_AVX2_INLINE vi to_int(vf a) { return {_mm256_cvtps_epi32(a.v)}; }
BLOCKPACK_AVX2_INLINE vi to_int_truncated(vf a) { return {_mm256_cvttps_epi32(a.v)}; }
BLOCKPACK_AVX2_INLINE vf to_float(vi a) { return {_mm256_cvtepi32_ps(a.v)}; }

BLOCKPACK_AVX2_INLINE vi load(const void* p) { return {_mm256_loadu_si256(static_cast<const __m256i*>(p))}; }
BLOCKPACK_AVX2_INLINE void store(void* p, vi a) { _mm256_storeu_si256(static_cast<__m256i*>(p), a.v); }
BLOCKPACK_AVX2_INLINE void store(float* p, vf a) { _mm256_storeu_ps(p, a.v); }

// Transposes four rows of four 32-bit values in each 128-bit half on its
// own. Loading 32 bytes (two blocks' pixels) per row and transposing so puts
// blocks 0, 2, 4, 6 in the low half and 1, 3, 5, 7 in the high one; the same
// transpose on the way out restores the order, so only lanes see the shuffle.
BLOCKPACK_AVX2_INLINE void transpose(vi& a, vi& b, vi& c, vi& d) {
  const __m256i t0 = _mm256_unpacklo_epi32(a.v, b.v);
  const __m256i t1 = _mm256_unpacklo_epi32(c.v, d.v);
  const __m256i t2 = _mm256_unpackhi_epi32(a.v, b.v);
  const __m256i t3 = _mm256_unpackhi_epi32(c.v, d.v);
  a.v = _mm256_unpacklo_epi64(t0, t1);
  b.v = _mm256_unpackhi_epi64(t0, t1);
  c.v = _mm256_unpacklo_epi64(t2, t3);
  d.v = _mm256_unpackhi_epi64(t2, t3);
}

}  // namespace avx2_lanes
}  // namespace blockpack

#endif
