// Four-lane float and int vectors for the fast DXT5 encoder: SSE2 on x86-64,
// plain arrays elsewhere. Each lane carries one block, so the encoder reads
// like scalar code while doing four blocks at a time.
#pragma once

#include <cstdint>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define BLOCKPACK_SSE2 1
#endif

namespace blockpack {

#if BLOCKPACK_SSE2

struct v4i {
  __m128i v;
};
struct v4f {
  __m128 v;
};

inline v4f splat(float x) { return {_mm_set1_ps(x)}; }
inline v4i splat_i(int32_t x) { return {_mm_set1_epi32(x)}; }
inline v4f operator+(v4f a, v4f b) { return {_mm_add_ps(a.v, b.v)}; }
inline v4f operator-(v4f a, v4f b) { return {_mm_sub_ps(a.v, b.v)}; }
inline v4f operator*(v4f a, v4f b) { return {_mm_mul_ps(a.v, b.v)}; }
inline v4f operator/(v4f a, v4f b) { return {_mm_div_ps(a.v, b.v)}; }
inline v4f& operator+=(v4f& a, v4f b) { a.v = _mm_add_ps(a.v, b.v); return a; }
inline v4f vmin(v4f a, v4f b) { return {_mm_min_ps(a.v, b.v)}; }
inline v4f vmax(v4f a, v4f b) { return {_mm_max_ps(a.v, b.v)}; }
inline v4f vsqrt(v4f a) { return {_mm_sqrt_ps(a.v)}; }
inline v4f clamp(v4f a, float lo, float hi) { return vmin(vmax(a, splat(lo)), splat(hi)); }

// Masks: all bits set in a lane for true.
inline v4i cmpgt(v4f a, v4f b) { return {_mm_castps_si128(_mm_cmpgt_ps(a.v, b.v))}; }
inline v4i cmpeq(v4f a, v4f b) { return {_mm_castps_si128(_mm_cmpeq_ps(a.v, b.v))}; }
inline v4f select(v4i mask, v4f yes, v4f no) {
  const __m128 m = _mm_castsi128_ps(mask.v);
  return {_mm_or_ps(_mm_and_ps(m, yes.v), _mm_andnot_ps(m, no.v))};
}
inline v4i select(v4i mask, v4i yes, v4i no) {
  return {_mm_or_si128(_mm_and_si128(mask.v, yes.v), _mm_andnot_si128(mask.v, no.v))};
}
inline int any_lane(v4i mask) { return _mm_movemask_ps(_mm_castsi128_ps(mask.v)); }

inline v4i operator&(v4i a, v4i b) { return {_mm_and_si128(a.v, b.v)}; }
inline v4i operator|(v4i a, v4i b) { return {_mm_or_si128(a.v, b.v)}; }
inline v4i operator^(v4i a, v4i b) { return {_mm_xor_si128(a.v, b.v)}; }
inline v4i operator+(v4i a, v4i b) { return {_mm_add_epi32(a.v, b.v)}; }
inline v4i operator-(v4i a, v4i b) { return {_mm_sub_epi32(a.v, b.v)}; }
inline v4i& operator|=(v4i& a, v4i b) { a.v = _mm_or_si128(a.v, b.v); return a; }
inline v4i cmpgt(v4i a, v4i b) { return {_mm_cmpgt_epi32(a.v, b.v)}; }
inline v4i cmpeq(v4i a, v4i b) { return {_mm_cmpeq_epi32(a.v, b.v)}; }
template <int N> inline v4i shl(v4i a) { return {_mm_slli_epi32(a.v, N)}; }
template <int N> inline v4i shr(v4i a) { return {_mm_srli_epi32(a.v, N)}; }

// Round to nearest (the default MXCSR mode) and convert.
inline v4i to_int(v4f a) { return {_mm_cvtps_epi32(a.v)}; }
inline v4i to_int_truncated(v4f a) { return {_mm_cvttps_epi32(a.v)}; }
inline v4f to_float(v4i a) { return {_mm_cvtepi32_ps(a.v)}; }

inline v4i load4(const void* p) { return {_mm_loadu_si128(static_cast<const __m128i*>(p))}; }
inline void store4(void* p, v4i a) { _mm_storeu_si128(static_cast<__m128i*>(p), a.v); }

// Transposes four rows of four 32-bit values.
inline void transpose(v4i& a, v4i& b, v4i& c, v4i& d) {
  const __m128i t0 = _mm_unpacklo_epi32(a.v, b.v);
  const __m128i t1 = _mm_unpacklo_epi32(c.v, d.v);
  const __m128i t2 = _mm_unpackhi_epi32(a.v, b.v);
  const __m128i t3 = _mm_unpackhi_epi32(c.v, d.v);
  a.v = _mm_unpacklo_epi64(t0, t1);
  b.v = _mm_unpackhi_epi64(t0, t1);
  c.v = _mm_unpacklo_epi64(t2, t3);
  d.v = _mm_unpackhi_epi64(t2, t3);
}

#else  // portable fallback with the same semantics

}  // namespace blockpack
#include <cmath>
#include <cstring>
namespace blockpack {

struct v4i {
  int32_t v[4];
};
struct v4f {
  float v[4];
};

#define BLOCKPACK_LANES(expr) \
  for (int i = 0; i < 4; ++i) r.v[i] = (expr)

inline v4f splat(float x) { return {{x, x, x, x}}; }
inline v4i splat_i(int32_t x) { return {{x, x, x, x}}; }
inline v4f operator+(v4f a, v4f b) { v4f r; BLOCKPACK_LANES(a.v[i] + b.v[i]); return r; }
inline v4f operator-(v4f a, v4f b) { v4f r; BLOCKPACK_LANES(a.v[i] - b.v[i]); return r; }
inline v4f operator*(v4f a, v4f b) { v4f r; BLOCKPACK_LANES(a.v[i] * b.v[i]); return r; }
inline v4f operator/(v4f a, v4f b) { v4f r; BLOCKPACK_LANES(a.v[i] / b.v[i]); return r; }
inline v4f& operator+=(v4f& a, v4f b) { a = a + b; return a; }
inline v4f vmin(v4f a, v4f b) { v4f r; BLOCKPACK_LANES(b.v[i] < a.v[i] ? b.v[i] : a.v[i]); return r; }
inline v4f vmax(v4f a, v4f b) { v4f r; BLOCKPACK_LANES(b.v[i] > a.v[i] ? b.v[i] : a.v[i]); return r; }
inline v4f vsqrt(v4f a) { v4f r; BLOCKPACK_LANES(std::sqrt(a.v[i])); return r; }
inline v4f clamp(v4f a, float lo, float hi) { return vmin(vmax(a, splat(lo)), splat(hi)); }

inline v4i cmpgt(v4f a, v4f b) { v4i r; BLOCKPACK_LANES(a.v[i] > b.v[i] ? -1 : 0); return r; }
inline v4i cmpeq(v4f a, v4f b) { v4i r; BLOCKPACK_LANES(a.v[i] == b.v[i] ? -1 : 0); return r; }
inline v4f select(v4i m, v4f yes, v4f no) { v4f r; BLOCKPACK_LANES(m.v[i] ? yes.v[i] : no.v[i]); return r; }
inline v4i select(v4i m, v4i yes, v4i no) { v4i r; BLOCKPACK_LANES(m.v[i] ? yes.v[i] : no.v[i]); return r; }
inline int any_lane(v4i m) {
  int bits = 0;
  for (int i = 0; i < 4; ++i) bits |= (m.v[i] ? 1 : 0) << i;
  return bits;
}

inline v4i operator&(v4i a, v4i b) { v4i r; BLOCKPACK_LANES(a.v[i] & b.v[i]); return r; }
inline v4i operator|(v4i a, v4i b) { v4i r; BLOCKPACK_LANES(a.v[i] | b.v[i]); return r; }
inline v4i operator^(v4i a, v4i b) { v4i r; BLOCKPACK_LANES(a.v[i] ^ b.v[i]); return r; }
inline v4i operator+(v4i a, v4i b) { v4i r; BLOCKPACK_LANES(a.v[i] + b.v[i]); return r; }
inline v4i operator-(v4i a, v4i b) { v4i r; BLOCKPACK_LANES(a.v[i] - b.v[i]); return r; }
inline v4i& operator|=(v4i& a, v4i b) { a = a | b; return a; }
inline v4i cmpgt(v4i a, v4i b) { v4i r; BLOCKPACK_LANES(a.v[i] > b.v[i] ? -1 : 0); return r; }
inline v4i cmpeq(v4i a, v4i b) { v4i r; BLOCKPACK_LANES(a.v[i] == b.v[i] ? -1 : 0); return r; }
template <int N> inline v4i shl(v4i a) {
  v4i r; BLOCKPACK_LANES(static_cast<int32_t>(static_cast<uint32_t>(a.v[i]) << N)); return r;
}
template <int N> inline v4i shr(v4i a) {
  v4i r; BLOCKPACK_LANES(static_cast<int32_t>(static_cast<uint32_t>(a.v[i]) >> N)); return r;
}

inline v4i to_int(v4f a) { v4i r; BLOCKPACK_LANES(static_cast<int32_t>(std::nearbyint(a.v[i]))); return r; }
inline v4i to_int_truncated(v4f a) { v4i r; BLOCKPACK_LANES(static_cast<int32_t>(a.v[i])); return r; }
inline v4f to_float(v4i a) { v4f r; BLOCKPACK_LANES(static_cast<float>(a.v[i])); return r; }

inline v4i load4(const void* p) { v4i r; std::memcpy(r.v, p, 16); return r; }
inline void store4(void* p, v4i a) { std::memcpy(p, a.v, 16); }

inline void transpose(v4i& a, v4i& b, v4i& c, v4i& d) {
  v4i* rows[4] = {&a, &b, &c, &d};
  for (int i = 0; i < 4; ++i)
    for (int j = i + 1; j < 4; ++j) {
      const int32_t t = rows[i]->v[j];
      rows[i]->v[j] = rows[j]->v[i];
      rows[j]->v[i] = t;
    }
}

#undef BLOCKPACK_LANES

#endif

}  // namespace blockpack
