#include "fast_dxt5_encoder.h"

#include "simd4.h"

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

// Sixteen pixels of four blocks: lane b is block b.
struct quad_pixels {
  v4i raw[16];                   // RGBA as read
  v4f r[16], g[16], b[16];       // colour channels
};

// Colour endpoints in 5:6:5 units.
struct endpoints {
  v4i r0, g0, b0, r1, g1, b1;
};

struct weight_sums {
  v4f w, ww, wr, wg, wb;  // sums of w, w^2 and w times each channel, w the share of endpoint 1
};

void load(const unsigned char* pixels, std::size_t stride, quad_pixels& q) {
  const v4i byte = splat_i(0xFF);
  for (int row = 0; row < 4; ++row) {
    const unsigned char* p = pixels + row * stride;
    v4i* px = &q.raw[row * 4];
    px[0] = load4(p);
    px[1] = load4(p + 16);
    px[2] = load4(p + 32);
    px[3] = load4(p + 48);
    transpose(px[0], px[1], px[2], px[3]);  // px[i]: pixel i of this row in each block
  }
  for (int k = 0; k < 16; ++k) {
    q.r[k] = to_float(q.raw[k] & byte);
    q.g[k] = to_float(shr<8>(q.raw[k]) & byte);
    q.b[k] = to_float(shr<16>(q.raw[k]) & byte);
  }
}

v4i quantize(v4f x, float top) { return to_int(clamp(x, 0.0f, 255.0f) * splat(top / 255.0f)); }
v4f widened5(v4i v) { return to_float(shl<3>(v) | shr<2>(v)); }
v4f widened6(v4i v) { return to_float(shl<2>(v) | shr<4>(v)); }

endpoints quantize(v4f r0, v4f g0, v4f b0, v4f r1, v4f g1, v4f b1) {
  return {quantize(r0, 31), quantize(g0, 63), quantize(b0, 31), quantize(r1, 31), quantize(g1, 63), quantize(b1, 31)};
}

// Picks each pixel's palette entry by projecting it onto the line between the
// widened endpoints. Returns the 2-bit codes (pixel 0 lowest); fills sums
// for the refinement when asked.
v4i match(const quad_pixels& q, const endpoints& e, weight_sums* sums) {
  const v4f r0 = widened5(e.r0), g0 = widened6(e.g0), b0 = widened5(e.b0);
  const v4f dr = widened5(e.r1) - r0, dg = widened6(e.g1) - g0, db = widened5(e.b1) - b0;
  const v4f length2 = dr * dr + dg * dg + db * db;
  const v4f scale = select(cmpgt(length2, splat(0.0f)), splat(3.0f) / vmax(length2, splat(1.0f)), splat(0.0f));
  const v4f base = r0 * dr + g0 * dg + b0 * db;
  const v4i one = splat_i(1), three = splat_i(3);
  v4i codes = splat_i(0);
  v4f sw = splat(0), sww = splat(0), swr = splat(0), swg = splat(0), swb = splat(0);
  for (int k = 0; k < 16; ++k) {
    const v4f t = clamp((q.r[k] * dr + q.g[k] * dg + q.b[k] * db - base) * scale, 0.0f, 3.0f);
    const v4i step = to_int(t);  // 0 at endpoint 0 .. 3 at endpoint 1
    // Steps 0, 1, 2, 3 are codes 0, 2, 3, 1.
    const v4i code = ((step + one) & three) ^ (one ^ ((step ^ shr<1>(step)) & one));
    codes = shr<2>(codes) | shl<30>(code);
    if (sums) {
      const v4f w = to_float(step) * splat(1.0f / 3.0f);
      sw += w;
      sww += w * w;
      swr += w * q.r[k];
      swg += w * q.g[k];
      swb += w * q.b[k];
    }
  }
  if (sums) *sums = {sw, sww, swr, swg, swb};
  return codes;
}

struct colour_result {
  v4i c0, c1, codes;
};

colour_result encode_colour(const quad_pixels& q) {
  v4f sr = splat(0), sg = splat(0), sb = splat(0);
  for (int k = 0; k < 16; ++k) {
    sr += q.r[k];
    sg += q.g[k];
    sb += q.b[k];
  }
  const v4f sixteenth = splat(1.0f / 16.0f);
  const v4f mr = sr * sixteenth, mg = sg * sixteenth, mb = sb * sixteenth;

  v4f crr = splat(0), crg = splat(0), crb = splat(0), cgg = splat(0), cgb = splat(0), cbb = splat(0);
  for (int k = 0; k < 16; ++k) {
    const v4f dr = q.r[k] - mr, dg = q.g[k] - mg, db = q.b[k] - mb;
    crr += dr * dr;
    crg += dr * dg;
    crb += dr * db;
    cgg += dg * dg;
    cgb += dg * db;
    cbb += db * db;
  }
  const v4f trace = crr + cgg + cbb;
  const v4i solid = cmpeq(trace, splat(0.0f));
  // Scale the covariance to unit trace so the power iteration stays in range.
  const v4f inv_trace = splat(1.0f) / vmax(trace, splat(1e-6f));
  crr = crr * inv_trace; crg = crg * inv_trace; crb = crb * inv_trace;
  cgg = cgg * inv_trace; cgb = cgb * inv_trace; cbb = cbb * inv_trace;

  // Principal axis by power iteration, from the column of the largest variance.
  v4f vx = crr, vy = crg, vz = crb, largest = crr;
  v4i pick = cmpgt(cgg, largest);
  vx = select(pick, crg, vx); vy = select(pick, cgg, vy); vz = select(pick, cgb, vz);
  largest = vmax(largest, cgg);
  pick = cmpgt(cbb, largest);
  vx = select(pick, crb, vx); vy = select(pick, cgb, vy); vz = select(pick, cbb, vz);
  for (int i = 0; i < 4; ++i) {
    const v4f nx = crr * vx + crg * vy + crb * vz;
    const v4f ny = crg * vx + cgg * vy + cgb * vz;
    const v4f nz = crb * vx + cgb * vy + cbb * vz;
    vx = nx; vy = ny; vz = nz;
  }
  const v4f length2 = vx * vx + vy * vy + vz * vz;
  const v4i flat = cmpgt(splat(1e-12f), length2);
  const v4f inv_length = splat(1.0f) / vsqrt(vmax(length2, splat(1e-12f)));
  vx = select(flat, splat(0.57735f), vx * inv_length);
  vy = select(flat, splat(0.57735f), vy * inv_length);
  vz = select(flat, splat(0.57735f), vz * inv_length);

  // Endpoints where the axis leaves the block's pixels.
  v4f tmin = splat(1e30f), tmax = splat(-1e30f);
  for (int k = 0; k < 16; ++k) {
    const v4f t = q.r[k] * vx + q.g[k] * vy + q.b[k] * vz;
    tmin = vmin(tmin, t);
    tmax = vmax(tmax, t);
  }
  const v4f tmean = mr * vx + mg * vy + mb * vz;
  const v4f hi = tmax - tmean, lo = tmin - tmean;
  endpoints e = quantize(mr + hi * vx, mg + hi * vy, mb + hi * vz, mr + lo * vx, mg + lo * vy, mb + lo * vz);

  // One least-squares pass: the endpoints that best fit the chosen steps.
  weight_sums s;
  match(q, e, &s);
  const v4f a = splat(16.0f) - splat(2.0f) * s.w + s.ww;  // sum of (1 - w)^2
  const v4f b = s.w - s.ww;                              // sum of w (1 - w)
  const v4f d = s.ww;                                    // sum of w^2
  const v4f det = a * d - b * b;
  const v4i solvable = cmpgt(det, splat(1e-3f));
  const v4f inv_det = splat(1.0f) / select(solvable, det, splat(1.0f));
  const v4f xr = sr - s.wr, xg = sg - s.wg, xb = sb - s.wb;  // sums of (1 - w) times each channel
  const endpoints refined =
      quantize((d * xr - b * s.wr) * inv_det, (d * xg - b * s.wg) * inv_det, (d * xb - b * s.wb) * inv_det,
               (a * s.wr - b * xr) * inv_det, (a * s.wg - b * xg) * inv_det, (a * s.wb - b * xb) * inv_det);
  e.r0 = select(solvable, refined.r0, e.r0);
  e.g0 = select(solvable, refined.g0, e.g0);
  e.b0 = select(solvable, refined.b0, e.b0);
  e.r1 = select(solvable, refined.r1, e.r1);
  e.g1 = select(solvable, refined.g1, e.g1);
  e.b1 = select(solvable, refined.b1, e.b1);

  colour_result out;
  out.codes = match(q, e, nullptr);
  out.c0 = shl<11>(e.r0) | shl<5>(e.g0) | e.b0;
  out.c1 = shl<11>(e.r1) | shl<5>(e.g1) | e.b1;

  if (any_lane(solid)) {
    alignas(16) int32_t c0[4], c1[4], codes[4], is_solid[4];
    alignas(16) float r[4], g[4], bl[4];
    store4(c0, out.c0); store4(c1, out.c1); store4(codes, out.codes); store4(is_solid, solid);
    std::memcpy(r, &q.r[0], 16); std::memcpy(g, &q.g[0], 16); std::memcpy(bl, &q.b[0], 16);
    const single_colour_table& t = single_colours();
    for (int lane = 0; lane < 4; ++lane) {
      if (!is_solid[lane]) continue;
      const int ri = static_cast<int>(r[lane]), gi = static_cast<int>(g[lane]), bi = static_cast<int>(bl[lane]);
      c0[lane] = t.five[ri][0] << 11 | t.six[gi][0] << 5 | t.five[bi][0];
      c1[lane] = t.five[ri][1] << 11 | t.six[gi][1] << 5 | t.five[bi][1];
      codes[lane] = static_cast<int32_t>(0xAAAAAAAAu);  // every pixel on the 2/3 : 1/3 mix
    }
    out.c0 = load4(c0); out.c1 = load4(c1); out.codes = load4(codes);
  }

  // Four-colour mode needs c0 > c1: swap endpoints (and codes 0<->1, 2<->3) where needed.
  const v4i swap = cmpgt(out.c1, out.c0);
  const v4i same = cmpeq(out.c0, out.c1);
  const v4i c0 = select(swap, out.c1, out.c0);
  const v4i c1 = select(swap, out.c0, out.c1);
  out.codes = select(swap, out.codes ^ splat_i(0x55555555), out.codes);
  out.codes = select(same, splat_i(0), out.codes);
  out.c0 = c0;
  out.c1 = c1;
  return out;
}

struct alpha_result {
  v4i a0, a1, low, high;  // low: codes of pixels 0-7, high: 8-15, 3 bits each
};

#if BLOCKPACK_SSE2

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
  const v4i amin{_mm_unpacklo_epi16(_mm_unpacklo_epi8(lo, zero), zero)};
  const v4i amax{_mm_unpacklo_epi16(_mm_unpacklo_epi8(hi, zero), zero)};

  // Levels in float are exact here: t x range <= 1785 and the quotient by 7 is never rounded up.
  const v4f range = to_float(amax - amin);
  __m128i thresholds[7];
  v4i below = amin;
  for (int t = 1; t < 8; ++t) {
    const v4i level = amin + to_int_truncated(range * splat(float(t)) / splat(7.0f));
    const v4i threshold = shr<1>(below + level);
    const __m128i words = _mm_packs_epi32(threshold.v, threshold.v);
    thresholds[t - 1] = _mm_packus_epi16(words, words);  // blocks 0-3 repeated for each pixel
    below = level;
  }
  const __m128i one = _mm_set1_epi8(1), seven = _mm_set1_epi8(7);
  v4i codes[16];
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
  v4i low = splat_i(0), high = splat_i(0);
  for (int k = 0; k < 8; ++k) low = shr<3>(low) | shl<21>(codes[k]);
  for (int k = 8; k < 16; ++k) high = shr<3>(high) | shl<21>(codes[k]);
  return {amax, amin, low, high};
}

#else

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
  for (int lane = 0; lane < 4; ++lane) {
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

#endif

}  // namespace

void fast_dxt5_quad(const unsigned char* pixels, std::size_t stride, unsigned char* out, int count) {
  quad_pixels q;
  load(pixels, stride, q);
  const alpha_result alpha = encode_alpha(q);
  const colour_result colour = encode_colour(q);
  const v4i low16 = splat_i(0xFFFF);
  v4i w0 = alpha.a0 | shl<8>(alpha.a1) | shl<16>(alpha.low & low16);
  v4i w1 = shr<16>(alpha.low) | shl<8>(alpha.high);
  v4i w2 = colour.c0 | shl<16>(colour.c1);
  v4i w3 = colour.codes;
  transpose(w0, w1, w2, w3);  // now one block per register
  if (count >= 4) {
    store4(out, w0);
    store4(out + 16, w1);
    store4(out + 32, w2);
    store4(out + 48, w3);
    return;
  }
  alignas(16) unsigned char blocks[64];
  store4(blocks, w0);
  store4(blocks + 16, w1);
  store4(blocks + 32, w2);
  store4(blocks + 48, w3);
  std::memcpy(out, blocks, static_cast<std::size_t>(count > 0 ? count : 0) * 16);
}

}  // namespace blockpack
