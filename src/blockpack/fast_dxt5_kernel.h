// The fast DXT5 encoder's block code, written once against the lane types
// of one instruction set (vi, vf, lanes and their operations) and included
// once per set, inside that set's namespace, by fast_dxt5_encoder.cpp.
// BLOCKPACK_TARGET is that set's function target (empty where the build's
// own instructions suffice) and BLOCKPACK_INLINE the same for the helpers,
// which must always inline there: GCC 12 clears the upper half of a 256-bit
// value returned from a function whose target differs from the file's.
// Every lane is one block and lanes never mix, so every set writes the same
// bytes. No include guard on purpose.

// Least-squares passes after the first fit: with inset endpoints one does
// nearly all a second would.
constexpr int refinements = 1;
// The first endpoints sit this far out along the axis, as a share of the
// way from the mean to the outermost pixel: the outermost pixels alone are
// a poor fit for the rest.
constexpr float inset = 0.85f;
// Blocks whose squared distances from their mean sum to less than this also
// try the single-colour mix (about 2 units per channel and pixel).
constexpr float flat_spread = 200.0f;

// Sixteen pixels of one block per lane.
struct quad_pixels {
  vi raw[16];                   // RGBA as read
  vf r[16], g[16], b[16];       // colour channels
};

// Colour endpoints in 5:6:5 units.
struct endpoints {
  vi r0, g0, b0, r1, g1, b1;
};

struct weight_sums {
  vf w, ww, wr, wg, wb;  // sums of w, w^2 and w times each channel, w the share of endpoint 1
};

BLOCKPACK_INLINE void load_pixels(const unsigned char* pixels, std::size_t stride, quad_pixels& q) {
  const vi byte = splat_i(0xFF);
  for (int row = 0; row < 4; ++row) {
    const unsigned char* p = pixels + row * stride;
    // Groups run left to right along four rows: the next groups' pixels are
    // asked for now, as the hardware prefetcher misses rows this far apart.
    __builtin_prefetch(p + 4 * 4 * lanes * 4);
    // Loaded and transposed in registers: a value stored in halves and read
    // back whole stalls store forwarding.
    vi a = load(p), b = load(p + lanes * 4), c = load(p + 2 * lanes * 4), d = load(p + 3 * lanes * 4);
    transpose(a, b, c, d);  // pixel i of this row in each block
    vi* px = &q.raw[row * 4];
    px[0] = a;
    px[1] = b;
    px[2] = c;
    px[3] = d;
  }
  for (int k = 0; k < 16; ++k) {
    q.r[k] = to_float(q.raw[k] & byte);
    q.g[k] = to_float(shr<8>(q.raw[k]) & byte);
    q.b[k] = to_float(shr<16>(q.raw[k]) & byte);
  }
}

BLOCKPACK_INLINE vi quantize(vf x, float top) { return to_int(clamp(x, 0.0f, 255.0f) * splat(top / 255.0f)); }
BLOCKPACK_INLINE vf widened5(vi v) { return to_float(shl<3>(v) | shr<2>(v)); }
BLOCKPACK_INLINE vf widened6(vi v) { return to_float(shl<2>(v) | shr<4>(v)); }

BLOCKPACK_INLINE endpoints quantize(vf r0, vf g0, vf b0, vf r1, vf g1, vf b1) {
  return {quantize(r0, 31), quantize(g0, 63), quantize(b0, 31), quantize(r1, 31), quantize(g1, 63), quantize(b1, 31)};
}

// The block's sums a match needs to price its choice.
struct block_moments {
  vf sr, sg, sb;    // sums of each channel
  vf mr, mg, mb;    // means
  vf spread;        // sum of squared distances from the mean
};

// The mix decoders make of two widened endpoint values: (2a + b) / 3,
// truncated. Exact in float: 2a + b <= 765 and 1/3 is rounded up.
BLOCKPACK_INLINE vf mix(vf a, vf b) { return to_float(to_int_truncated((a + a + b) * splat(1.0f / 3.0f))); }

// Picks each pixel's palette entry by projecting it onto the line between the
// widened endpoints and taking the nearest of the four decoded entries'
// projections. Returns the 2-bit codes (pixel 0 lowest) and the squared
// error of that choice against exact thirds (close to the decoded one, good
// for choosing); fills sums for the refinement when asked.
BLOCKPACK_INLINE vi match(const quad_pixels& q, const block_moments& m, const endpoints& e, weight_sums* sums,
                          vf* error) {
  const vf r0 = widened5(e.r0), g0 = widened6(e.g0), b0 = widened5(e.b0);
  const vf r1 = widened5(e.r1), g1 = widened6(e.g1), b1 = widened5(e.b1);
  const vf dr = r1 - r0, dg = g1 - g0, db = b1 - b0;
  const vf length2 = dr * dr + dg * dg + db * db;
  const vf base = r0 * dr + g0 * dg + b0 * db;
  // Projections of the two mixes; steps change halfway between neighbours.
  const vf near0 = mix(r0, r1) * dr + mix(g0, g1) * dg + mix(b0, b1) * db - base;
  const vf near1 = mix(r1, r0) * dr + mix(g1, g0) * dg + mix(b1, b0) * db - base;
  const vf half = splat(0.5f);
  const vf edge1 = near0 * half, edge2 = (near0 + near1) * half, edge3 = (near1 + length2) * half;
  const vi high_bit = splat_i(static_cast<int32_t>(0x80000000u)), low_bit = splat_i(0x40000000), none = splat_i(0);
  vi codes = splat_i(0);
  // Sums in whole steps (exact in float), turned into weights of a third at the end.
  vf steps = splat(0), step_squares = splat(0), step_projection = splat(0), sr = splat(0), sg = splat(0), sb = splat(0);
  for (int k = 0; k < 16; ++k) {
    const vf projection = q.r[k] * dr + q.g[k] * dg + q.b[k] * db - base;
    const vi past1 = cmpgt(projection, edge1), past2 = cmpgt(projection, edge2), past3 = cmpgt(projection, edge3);
    const vi step = none - past1 - past2 - past3;  // 0 at endpoint 0 .. 3 at endpoint 1 (masks are -1)
    // Steps 0, 1, 2, 3 are codes 0, 2, 3, 1: the high bit for steps 1 and 2,
    // the low one from step 2 on. Pixel 0 ends in the lowest bits.
    codes = shr<2>(codes) | (andnot(past3, past1) & high_bit) | (past2 & low_bit);
    const vf fstep = to_float(step);
    step_squares += fstep * fstep;
    if (error) step_projection += fstep * projection;
    if (sums) {
      steps += fstep;
      sr += fstep * q.r[k];
      sg += fstep * q.g[k];
      sb += fstep * q.b[k];
    }
  }
  if (sums) {
    const vf third = splat(1.0f / 3.0f);
    *sums = {steps * third, step_squares * splat(1.0f / 9.0f), sr * third, sg * third, sb * third};
  }
  // |p - (c0 + s d / 3)|^2 summed: the spread about c0, less the steps'
  // share of the projections, plus their share of the length.
  if (!error) return codes;
  const vf er = m.mr - r0, eg = m.mg - g0, eb = m.mb - b0;
  *error = m.spread + splat(16.0f) * (er * er + eg * eg + eb * eb) - splat(2.0f / 3.0f) * step_projection +
          length2 * splat(1.0f / 9.0f) * step_squares;
  return codes;
}

struct colour_result {
  vi c0, c1, codes;
};

BLOCKPACK_INLINE endpoints select(vi mask, const endpoints& yes, const endpoints& no) {
  return {select(mask, yes.r0, no.r0), select(mask, yes.g0, no.g0), select(mask, yes.b0, no.b0),
          select(mask, yes.r1, no.r1), select(mask, yes.g1, no.g1), select(mask, yes.b1, no.b1)};
}

// The endpoints that fit the steps behind `s` best in the least-squares
// sense, quantized; `e` where the steps leave that undetermined.
BLOCKPACK_INLINE endpoints refine(const block_moments& m, const weight_sums& s, const endpoints& e) {
  const vf a = splat(16.0f) - splat(2.0f) * s.w + s.ww;  // sum of (1 - w)^2
  const vf b = s.w - s.ww;                              // sum of w (1 - w)
  const vf d = s.ww;                                    // sum of w^2
  const vf det = a * d - b * b;
  const vi solvable = cmpgt(det, splat(1e-3f));
  const vf inv_det = splat(1.0f) / select(solvable, det, splat(1.0f));
  const vf xr = m.sr - s.wr, xg = m.sg - s.wg, xb = m.sb - s.wb;  // sums of (1 - w) times each channel
  const endpoints refined =
      quantize((d * xr - b * s.wr) * inv_det, (d * xg - b * s.wg) * inv_det, (d * xb - b * s.wb) * inv_det,
               (a * s.wr - b * xr) * inv_det, (a * s.wg - b * xg) * inv_det, (a * s.wb - b * xb) * inv_det);
  return select(solvable, refined, e);
}

BLOCKPACK_INLINE colour_result encode_colour(const quad_pixels& q) {
  // Sums and sums of products in one pass. All are whole numbers below 2^24,
  // so float holds them exactly and so the centred moments below.
  vf sr = splat(0), sg = splat(0), sb = splat(0);
  vf crr = splat(0), crg = splat(0), crb = splat(0), cgg = splat(0), cgb = splat(0), cbb = splat(0);
  for (int k = 0; k < 16; ++k) {
    const vf r = q.r[k], g = q.g[k], b = q.b[k];
    sr += r;
    sg += g;
    sb += b;
    crr += r * r;
    crg += r * g;
    crb += r * b;
    cgg += g * g;
    cgb += g * b;
    cbb += b * b;
  }
  const vf sixteenth = splat(1.0f / 16.0f);
  const vf mr = sr * sixteenth, mg = sg * sixteenth, mb = sb * sixteenth;
  crr = crr - sr * mr;
  crg = crg - sr * mg;
  crb = crb - sr * mb;
  cgg = cgg - sg * mg;
  cgb = cgb - sg * mb;
  cbb = cbb - sb * mb;
  const vf trace = crr + cgg + cbb;
  const block_moments moments{sr, sg, sb, mr, mg, mb, trace};
  // Scale the covariance to unit trace so the power iteration stays in range.
  const vf inv_trace = splat(1.0f) / vmax(trace, splat(1e-6f));
  crr = crr * inv_trace; crg = crg * inv_trace; crb = crb * inv_trace;
  cgg = cgg * inv_trace; cgb = cgb * inv_trace; cbb = cbb * inv_trace;

  // Principal axis by power iteration, from the column of the largest variance.
  vf vx = crr, vy = crg, vz = crb, largest = crr;
  vi pick = cmpgt(cgg, largest);
  vx = select(pick, crg, vx); vy = select(pick, cgg, vy); vz = select(pick, cgb, vz);
  largest = vmax(largest, cgg);
  pick = cmpgt(cbb, largest);
  vx = select(pick, crb, vx); vy = select(pick, cgb, vy); vz = select(pick, cbb, vz);
  for (int i = 0; i < 4; ++i) {
    const vf nx = crr * vx + crg * vy + crb * vz;
    const vf ny = crg * vx + cgg * vy + cgb * vz;
    const vf nz = crb * vx + cgb * vy + cbb * vz;
    vx = nx; vy = ny; vz = nz;
  }
  const vf length2 = vx * vx + vy * vy + vz * vz;
  const vi flat = cmpgt(splat(1e-12f), length2);
  const vf inv_length = splat(1.0f) / vsqrt(vmax(length2, splat(1e-12f)));
  vx = select(flat, splat(0.57735f), vx * inv_length);
  vy = select(flat, splat(0.57735f), vy * inv_length);
  vz = select(flat, splat(0.57735f), vz * inv_length);

  // Endpoints a little inside where the axis leaves the block's pixels.
  vf tmin = splat(1e30f), tmax = splat(-1e30f);
  for (int k = 0; k < 16; ++k) {
    const vf t = q.r[k] * vx + q.g[k] * vy + q.b[k] * vz;
    tmin = vmin(tmin, t);
    tmax = vmax(tmax, t);
  }
  const vf tmean = mr * vx + mg * vy + mb * vz;
  const vf hi = (tmax - tmean) * splat(inset), lo = (tmin - tmean) * splat(inset);
  endpoints e = quantize(mr + hi * vx, mg + hi * vy, mb + hi * vz, mr + lo * vx, mg + lo * vy, mb + lo * vz);

  // One least-squares pass: the endpoints that best fit the steps of the
  // first match.
  weight_sums s;
  match(q, moments, e, &s, nullptr);
  endpoints best = refine(moments, s, e);
  vf best_error;
  vi best_codes = match(q, moments, best, nullptr, &best_error);

  // Nearly flat blocks: every pixel on the 2/3 : 1/3 mix of the pair that
  // comes closest to the mean reaches values that one endpoint cannot. Its
  // error is exact: the spread plus the mean's distance to the mix.
  const vi near_flat = cmpgt(splat(flat_spread), moments.spread);
  if (any_lane(near_flat)) {
    int32_t mean[3][lanes], pair[6][lanes];
    store(mean[0], to_int(clamp(moments.mr, 0.0f, 255.0f)));
    store(mean[1], to_int(clamp(moments.mg, 0.0f, 255.0f)));
    store(mean[2], to_int(clamp(moments.mb, 0.0f, 255.0f)));
    const single_colour_table& t = single_colours();
    for (int lane = 0; lane < lanes; ++lane) {
      for (int end = 0; end < 2; ++end) {
        pair[3 * end][lane] = t.five[mean[0][lane]][end];
        pair[3 * end + 1][lane] = t.six[mean[1][lane]][end];
        pair[3 * end + 2][lane] = t.five[mean[2][lane]][end];
      }
    }
    const endpoints flat{load(pair[0]), load(pair[1]), load(pair[2]), load(pair[3]), load(pair[4]), load(pair[5])};
    const vf er = moments.mr - mix(widened5(flat.r0), widened5(flat.r1));
    const vf eg = moments.mg - mix(widened6(flat.g0), widened6(flat.g1));
    const vf eb = moments.mb - mix(widened5(flat.b0), widened5(flat.b1));
    const vf flat_error = moments.spread + splat(16.0f) * (er * er + eg * eg + eb * eb);
    const vi take = andnot(cmpgt(flat_error, best_error), near_flat);
    best = select(take, flat, best);
    best_codes = select(take, splat_i(static_cast<int32_t>(0xAAAAAAAAu)), best_codes);  // all on code 2
  }

  colour_result out;
  out.codes = best_codes;
  out.c0 = shl<11>(best.r0) | shl<5>(best.g0) | best.b0;
  out.c1 = shl<11>(best.r1) | shl<5>(best.g1) | best.b1;

  // Four-colour mode needs c0 > c1: swap endpoints (and codes 0<->1, 2<->3) where needed.
  const vi swap = cmpgt(out.c1, out.c0);
  const vi same = cmpeq(out.c0, out.c1);
  const vi c0 = select(swap, out.c1, out.c0);
  const vi c1 = select(swap, out.c0, out.c1);
  out.codes = select(swap, out.codes ^ splat_i(0x55555555), out.codes);
  out.codes = select(same, splat_i(0), out.codes);
  out.c0 = c0;
  out.c1 = c1;
  return out;
}

struct alpha_result {
  vi a0, a1, low, high;  // low: codes of pixels 0-7, high: 8-15, 3 bits each
};

// Each instruction set's own: a0 the maximum, a1 the minimum, and each
// pixel's code for the decoded level nearest to it.
BLOCKPACK_INLINE alpha_result encode_alpha(const quad_pixels& q);

// Encodes `count` blocks of the (lanes x 4) x 4 pixels at `pixels`.
BLOCKPACK_TARGET void encode_group(const unsigned char* pixels, std::size_t stride, unsigned char* out, int count) {
  quad_pixels q;
  load_pixels(pixels, stride, q);
  const alpha_result alpha = encode_alpha(q);
  const colour_result colour = encode_colour(q);
  const vi low16 = splat_i(0xFFFF);
  vi w0 = alpha.a0 | shl<8>(alpha.a1) | shl<16>(alpha.low & low16);
  vi w1 = shr<16>(alpha.low) | shl<8>(alpha.high);
  vi w2 = colour.c0 | shl<16>(colour.c1);
  vi w3 = colour.codes;
  transpose(w0, w1, w2, w3);  // one block per 128 bits, in block order
  constexpr int bytes = lanes * 4;
  if (count >= lanes) {
    store(out, w0);
    store(out + bytes, w1);
    store(out + 2 * bytes, w2);
    store(out + 3 * bytes, w3);
    return;
  }
  unsigned char blocks[4 * bytes];
  store(blocks, w0);
  store(blocks + bytes, w1);
  store(blocks + 2 * bytes, w2);
  store(blocks + 3 * bytes, w3);
  std::memcpy(out, blocks, static_cast<std::size_t>(count > 0 ? count : 0) * 16);
}
