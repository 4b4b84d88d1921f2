// Four-lane float and int vectors for the fast DXT5 encoder, each lane one
// block, so the encoder reads like scalar code while doing four blocks at a
// time. scalar_lanes is plain arrays and always built: it is the reference
// the vector paths must match bit for bit. sse2_lanes is SSE2 on x86-64.
// Both round to nearest, and neither fuses multiplies with adds.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
// Where this stays undefined, the #if further down reads it as 0 and sse2_lanes is left out.
#define BLOCKPACK_SSE2 1
#endif

namespace blockpack {

namespace scalar_lanes {

constexpr int lanes = 4;

// Holds integers or a mask. A true lane is -1, all bits set, and a false one 0, so the bitwise
// operators also work as logic on masks.
struct vi {
  int32_t v[4];
};
struct vf {
  float v[4];
};

// Expects a result named r in the calling function, and expr picks its lane with the loop's own i.
#define BLOCKPACK_LANES(expr) \
  for (int i = 0; i < 4; ++i) r.v[i] = (expr)

inline vf splat(float x) { return {{x, x, x, x}}; }
inline vi splat_i(int32_t x) { return {{x, x, x, x}}; }
inline vf operator+(vf a, vf b) { vf r; BLOCKPACK_LANES(a.v[i] + b.v[i]); return r; }
inline vf operator-(vf a, vf b) { vf r; BLOCKPACK_LANES(a.v[i] - b.v[i]); return r; }
inline vf operator*(vf a, vf b) { vf r; BLOCKPACK_LANES(a.v[i] * b.v[i]); return r; }
inline vf operator/(vf a, vf b) { vf r; BLOCKPACK_LANES(a.v[i] / b.v[i]); return r; }
inline vf& operator+=(vf& a, vf b) { a = a + b; return a; }
// As minps and maxps, signed zeros included.
inline vf vmin(vf a, vf b) { vf r; BLOCKPACK_LANES(a.v[i] < b.v[i] ? a.v[i] : b.v[i]); return r; }
// The comparison is false for equal values and for NaN, and then b is the result. So operand order
// matters: vmax(NaN, 1) is 1, but vmax(1, NaN) is NaN.
inline vf vmax(vf a, vf b) { vf r; BLOCKPACK_LANES(a.v[i] > b.v[i] ? a.v[i] : b.v[i]); return r; }
inline vf vsqrt(vf a) { vf r; BLOCKPACK_LANES(std::sqrt(a.v[i])); return r; }
// With a as the first operand of vmax, a NaN lane comes out as lo. Swapping the operands would let
// the NaN through to vmin, which would then give hi.
inline vf clamp(vf a, float lo, float hi) { return vmin(vmax(a, splat(lo)), splat(hi)); }

// A lane with NaN on either side compares false, here and in cmpeq.
inline vi cmpgt(vf a, vf b) { vi r; BLOCKPACK_LANES(a.v[i] > b.v[i] ? -1 : 0); return r; }
inline vi cmpeq(vf a, vf b) { vi r; BLOCKPACK_LANES(a.v[i] == b.v[i] ? -1 : 0); return r; }
// Tests the lane as a whole, while the SSE2 form mixes bit by bit. The two agree for masks of 0
// and -1, but not for a lane holding 1, say.
inline vf select(vi m, vf yes, vf no) { vf r; BLOCKPACK_LANES(m.v[i] ? yes.v[i] : no.v[i]); return r; }
inline vi select(vi m, vi yes, vi no) { vi r; BLOCKPACK_LANES(m.v[i] ? yes.v[i] : no.v[i]); return r; }
// Returns one bit per lane rather than a plain yes or no: lanes 0 and 2 set give 5.
inline int any_lane(vi m) {
  int bits = 0;
  for (int i = 0; i < 4; ++i) bits |= (m.v[i] ? 1 : 0) << i;
  return bits;
}

inline vi operator&(vi a, vi b) { vi r; BLOCKPACK_LANES(a.v[i] & b.v[i]); return r; }
inline vi operator|(vi a, vi b) { vi r; BLOCKPACK_LANES(a.v[i] | b.v[i]); return r; }
inline vi operator^(vi a, vi b) { vi r; BLOCKPACK_LANES(a.v[i] ^ b.v[i]); return r; }
inline vi andnot(vi a, vi b) { vi r; BLOCKPACK_LANES(~a.v[i] & b.v[i]); return r; }  // b without a
// Sums must stay inside int32_t: signed overflow is undefined here, while the SSE2 addition wraps
// around. The same holds for the subtraction.
inline vi operator+(vi a, vi b) { vi r; BLOCKPACK_LANES(a.v[i] + b.v[i]); return r; }
inline vi operator-(vi a, vi b) { vi r; BLOCKPACK_LANES(a.v[i] - b.v[i]); return r; }
inline vi& operator|=(vi& a, vi b) { a = a | b; return a; }
inline vi cmpgt(vi a, vi b) { vi r; BLOCKPACK_LANES(a.v[i] > b.v[i] ? -1 : 0); return r; }
inline vi cmpeq(vi a, vi b) { vi r; BLOCKPACK_LANES(a.v[i] == b.v[i] ? -1 : 0); return r; }
// Shifts as unsigned, so that bits can move into or out of the sign position. N must lie between 0
// and 31.
template <int N> inline vi shl(vi a) {
  vi r; BLOCKPACK_LANES(static_cast<int32_t>(static_cast<uint32_t>(a.v[i]) << N)); return r;
}
// Fills with zeros even for negative lanes, as psrld does: shr<28> of -1 gives 15, not -1.
template <int N> inline vi shr(vi a) {
  vi r; BLOCKPACK_LANES(static_cast<int32_t>(static_cast<uint32_t>(a.v[i]) >> N)); return r;
}

inline vi to_int(vf a) { vi r; BLOCKPACK_LANES(static_cast<int32_t>(std::nearbyint(a.v[i]))); return r; }
// Drops the fraction toward zero whatever the rounding mode: 2.7 gives 2 and -2.7 gives -2.
inline vi to_int_truncated(vf a) { vi r; BLOCKPACK_LANES(static_cast<int32_t>(a.v[i])); return r; }
inline vf to_float(vi a) { vf r; BLOCKPACK_LANES(static_cast<float>(a.v[i])); return r; }

// memcpy puts no alignment demand on p, but 16 bytes must be readable there.
inline vi load(const void* p) { vi r; std::memcpy(r.v, p, 16); return r; }
inline void store(void* p, vi a) { std::memcpy(p, a.v, 16); }
inline void store(float* p, vf a) { std::memcpy(p, a.v, 16); }

inline void transpose(vi& a, vi& b, vi& c, vi& d) {
  vi* rows[4] = {&a, &b, &c, &d};
  // Visits just the pairs above the diagonal. Running j from 0 would swap each pair twice and
  // leave the rows unchanged.
  for (int i = 0; i < 4; ++i)
    for (int j = i + 1; j < 4; ++j) {
      const int32_t t = rows[i]->v[j];
      rows[i]->v[j] = rows[j]->v[i];
      rows[j]->v[i] = t;
    }
}


#undef BLOCKPACK_LANES

}  // namespace scalar_lanes

#if BLOCKPACK_SSE2

namespace sse2_lanes {

constexpr int lanes = 4;

struct vi {
  __m128i v;
};
struct vf {
  __m128 v;
};

inline vf splat(float x) { return {_mm_set1_ps(x)}; }
inline vi splat_i(int32_t x) { return {_mm_set1_epi32(x)}; }
inline vf operator+(vf a, vf b) { return {_mm_add_ps(a.v, b.v)}; }
inline vf operator-(vf a, vf b) { return {_mm_sub_ps(a.v, b.v)}; }
inline vf operator*(vf a, vf b) { return {_mm_mul_ps(a.v, b.v)}; }
inline vf operator/(vf a, vf b) { return {_mm_div_ps(a.v, b.v)}; }
inline vf& operator+=(vf& a, vf b) { a.v = _mm_add_ps(a.v, b.v); return a; }
inline vf vmin(vf a, vf b) { return {_mm_min_ps(a.v, b.v)}; }
inline vf vmax(vf a, vf b) { return {_mm_max_ps(a.v, b.v)}; }
inline vf vsqrt(vf a) { return {_mm_sqrt_ps(a.v)}; }
inline vf clamp(vf a, float lo, float hi) { return vmin(vmax(a, splat(lo)), splat(hi)); }

// Masks: all bits set in a lane for true.
inline vi cmpgt(vf a, vf b) { return {_mm_castps_si128(_mm_cmpgt_ps(a.v, b.v))}; }
inline vi cmpeq(vf a, vf b) { return {_mm_castps_si128(_mm_cmpeq_ps(a.v, b.v))}; }
inline vf select(vi mask, vf yes, vf no) {
  const __m128 m = _mm_castsi128_ps(mask.v);
  // Takes yes where mask bits are set and no elsewhere, built from and, andnot and or because SSE2
  // has no blend instruction.
  return {_mm_or_ps(_mm_and_ps(m, yes.v), _mm_andnot_ps(m, no.v))};
}
inline vi select(vi mask, vi yes, vi no) {
  return {_mm_or_si128(_mm_and_si128(mask.v, yes.v), _mm_andnot_si128(mask.v, no.v))};
}
// Collects the sign bit of each lane, lane 0 in bit 0. That equals the scalar result for 0 and -1
// masks, but a positive nonzero lane would read as false here.
inline int any_lane(vi mask) { return _mm_movemask_ps(_mm_castsi128_ps(mask.v)); }

inline vi operator&(vi a, vi b) { return {_mm_and_si128(a.v, b.v)}; }
inline vi operator|(vi a, vi b) { return {_mm_or_si128(a.v, b.v)}; }
inline vi operator^(vi a, vi b) { return {_mm_xor_si128(a.v, b.v)}; }
inline vi andnot(vi a, vi b) { return {_mm_andnot_si128(a.v, b.v)}; }  // b without a
inline vi operator+(vi a, vi b) { return {_mm_add_epi32(a.v, b.v)}; }
inline vi operator-(vi a, vi b) { return {_mm_sub_epi32(a.v, b.v)}; }
inline vi& operator|=(vi& a, vi b) { a.v = _mm_or_si128(a.v, b.v); return a; }
inline vi cmpgt(vi a, vi b) { return {_mm_cmpgt_epi32(a.v, b.v)}; }
inline vi cmpeq(vi a, vi b) { return {_mm_cmpeq_epi32(a.v, b.v)}; }
template <int N> inline vi shl(vi a) { return {_mm_slli_epi32(a.v, N)}; }
template <int N> inline vi shr(vi a) { return {_mm_srli_epi32(a.v, N)}; }

// Round to nearest (the default MXCSR mode) and convert.
inline vi to_int(vf a) { return {_mm_cvtps_epi32(a.v)}; }
inline vi to_int_truncated(vf a) { return {_mm_cvttps_epi32(a.v)}; }
inline vf to_float(vi a) { return {_mm_cvtepi32_ps(a.v)}; }

// The unaligned forms of load and store let callers pass pointers at any byte offset.
inline vi load(const void* p) { return {_mm_loadu_si128(static_cast<const __m128i*>(p))}; }
inline void store(void* p, vi a) { _mm_storeu_si128(static_cast<__m128i*>(p), a.v); }
inline void store(float* p, vf a) { _mm_storeu_ps(p, a.v); }

// Transposes four rows of four 32-bit values.
inline void transpose(vi& a, vi& b, vi& c, vi& d) {
  // All four interleaved halves are formed before any row is overwritten, since the arguments are
  // references. t0 holds a0 b0 a1 b1 and t1 holds c0 d0 c1 d1.
  const __m128i t0 = _mm_unpacklo_epi32(a.v, b.v);
  const __m128i t1 = _mm_unpacklo_epi32(c.v, d.v);
  const __m128i t2 = _mm_unpackhi_epi32(a.v, b.v);
  const __m128i t3 = _mm_unpackhi_epi32(c.v, d.v);
  // Joining the low halves of t0 and t1 gives a0 b0 c0 d0, the first column; the high halves give
  // the second. t2 and t3 supply the last two columns in the same way.
  a.v = _mm_unpacklo_epi64(t0, t1);
  b.v = _mm_unpackhi_epi64(t0, t1);
  c.v = _mm_unpacklo_epi64(t2, t3);
  d.v = _mm_unpackhi_epi64(t2, t3);
}

}  // namespace sse2_lanes

#endif

}  // namespace blockpack
