/*
 * Computes the texture matrix and wrap modes that place a layer's medium on the render area.
 * layer_texture_transform() chains small matrix steps, and because each multiplies from the right,
 * the step written last acts first on a coordinate. Position presets are parsed from text, limited
 * to ranges derived from the media and render sizes, and then handled like a pixelwise position.
 */
#include "show/layer_texture_transform.h"

#include <GL/glew.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

using t_mat4 = std::array<float, 16>;  // column-major: element (row r, column c) at c * 4 + r

t_mat4 identity() {
  t_mat4 m{};
  m[0] = m[5] = m[10] = m[15] = 1.0f;
  return m;
}

// Every step multiplies from the right, M = M x X.
void scale(t_mat4& m, double p, double q) {
  const float fp = static_cast<float>(p), fq = static_cast<float>(q);
  for (int r = 0; r < 4; ++r) {
    m[0 * 4 + r] *= fp;
    m[1 * 4 + r] *= fq;
  }
}

void translate(t_mat4& m, double p, double q) {
  const float fp = static_cast<float>(p), fq = static_cast<float>(q);
  // The offset is measured in the axes built up so far, so earlier scales and rotations apply to
  // it.
  for (int r = 0; r < 4; ++r) m[3 * 4 + r] += m[0 * 4 + r] * fp + m[1 * 4 + r] * fq;
}

void rotate_z(t_mat4& m, float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  for (int r = 0; r < 4; ++r) {
    // Both old columns are read before either is written; the second result still needs the first
    // column's old value.
    const float c0 = m[0 * 4 + r], c1 = m[1 * 4 + r];
    m[0 * 4 + r] = c * c0 + s * c1;
    m[1 * 4 + r] = -s * c0 + c * c1;
  }
}

void set_wrap_modes(int tiling, t_layer_transform& out) {
  switch (tiling) {
    case 0: out.wrap_s = GL_CLAMP_TO_BORDER; out.wrap_t = GL_CLAMP_TO_BORDER; break;
    case 1: out.wrap_s = GL_REPEAT; out.wrap_t = GL_CLAMP_TO_BORDER; break;
    case 2: out.wrap_s = GL_CLAMP_TO_BORDER; out.wrap_t = GL_REPEAT; break;
    case 3: out.wrap_s = GL_REPEAT; out.wrap_t = GL_REPEAT; break;
    default: break;  // other indexes leave the texture's modes alone
  }
}

// A whole base-10 integer, leading blanks allowed, nothing after it.
bool read_whole_integer(const std::string& piece, long long& value) {
  const char* begin = piece.c_str();
  char* end = nullptr;
  errno = 0;
  value = std::strtoll(begin, &end, 10);
  // A piece of blanks alone converts nothing and leaves end at begin.
  return end != begin && *end == '\0' && errno != ERANGE;
}

int clamp_to(long long v, long long lo, long long hi) { return static_cast<int>(std::clamp(v, lo, hi)); }

}  // namespace

std::optional<t_layer_position> parse_position_preset(const std::string& text) {
  std::string numbers = text;
  const std::size_t slash = numbers.find('/');
  if (slash != std::string::npos) {
    // Text after the slash is dropped together with the blanks before it. In "1,2,3,4 / a" the
    // last piece would otherwise be "4 ", which read_whole_integer() refuses, leaving three
    // values.
    numbers.erase(slash);
    while (!numbers.empty() && (numbers.back() == ' ' || numbers.back() == '\t')) numbers.pop_back();
  }
  std::vector<long long> values;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = numbers.find(',', start);
    const std::string piece = numbers.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    long long v = 0;
    // An unreadable piece is skipped instead of ending the parse; what counts at the end is that
    // exactly four numbers were read.
    if (read_whole_integer(piece, v)) values.push_back(v);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  if (values.size() != 4) return std::nullopt;
  // Ranges are applied by the caller; here only what fits an int.
  constexpr long long lo = -2147483647LL - 1, hi = 2147483647LL;
  return t_layer_position{clamp_to(values[0], lo, hi), clamp_to(values[1], lo, hi), clamp_to(values[2], lo, hi),
                          clamp_to(values[3], lo, hi)};
}

// A 1920x1080 medium on a 1280x720 render area gives x up to 1920 and a width up to 7680, as the
// larger size of each axis is used.
t_layer_position_ranges layer_position_ranges(double media_width, double media_height, int render_width,
                                              int render_height) {
  const double w = std::max(media_width, static_cast<double>(render_width));
  const double h = std::max(media_height, static_cast<double>(render_height));
  t_layer_position_ranges r;
  r.x_max = static_cast<int>(w);
  r.y_max = static_cast<int>(h);
  r.width_max = static_cast<int>(4 * w);
  r.height_max = static_cast<int>(4 * h);
  return r;
}

// Position may be negative, size may not. std::clamp needs its lower bound not above the upper, so
// the ranges must not be negative.
t_layer_position clamp_layer_position(const t_layer_position& p, const t_layer_position_ranges& r) {
  return {std::clamp(p.x, -r.x_max, r.x_max), std::clamp(p.y, -r.y_max, r.y_max), std::clamp(p.width, 0, r.width_max),
          std::clamp(p.height, 0, r.height_max)};
}

// Doubles until the width divided by d is at most 512: 1920 gives 4, so 480; 512 and less give 1.
int preload_reference_divisor(int render_width) {
  int d = 1;
  while (render_width > 512 * d) d *= 2;
  return d;
}

t_layer_transform layer_texture_transform(const t_layer_transform_input& in) {
  t_layer_transform out;
  out.matrix = identity();
  set_wrap_modes(in.tiling, out);

  const double Rw = in.render_width, Rh = in.render_height;
  const double Wm = in.media_width, Hm = in.media_height;
  // Without a size on either side there is nothing to map; the identity
  // stands in, as for a layer without a medium.
  if (Rw <= 0 || Rh <= 0 || Wm <= 0 || Hm <= 0) return out;

  const int d = in.reduced_reference ? preload_reference_divisor(in.render_width) : 1;
  const double c = Rw / d, a = Rh / d;

  int mode = in.aspect_mode;
  t_layer_position pos = in.position;
  // A readable preset turns into mode 3 with its own position, which is also reported back. An
  // unreadable one falls back to 1:1.
  if (mode >= 4) {
    if (const std::optional<t_layer_position> preset = parse_position_preset(in.preset)) {
      pos = clamp_layer_position(*preset, layer_position_ranges(Wm, Hm, in.render_width, in.render_height));
      out.preset_position = pos;
      mode = 3;
    } else {
      mode = 2;
    }
  }
  if (mode == 3 && (pos.width == 0 || pos.height == 0)) {
    // Pixelwise onto nothing would divide by zero: sample the border instead.
    out.draws_nothing = true;
    // With all scales zero, each coordinate lands on (-1, -1), outside the texture, where the
    // border wrap modes set below take effect.
    out.matrix = t_mat4{};
    out.matrix[12] = -1.0f;
    out.matrix[13] = -1.0f;
    out.matrix[15] = 1.0f;
    out.wrap_s = GL_CLAMP_TO_BORDER;
    out.wrap_t = GL_CLAMP_TO_BORDER;
    return out;
  }

  t_mat4& m = out.matrix;
  // Together these two steps map 0 to 0.5, the texture's centre, so the scales and rotation below
  // work around the middle of the picture.
  scale(m, c / Wm, a / Hm);
  translate(m, 0.5 * Wm / c, 0.5 * Hm / a);

  // 0.5 gives k = 1 and changes nothing; 1 gives k = 2, a picture twice as wide and half as high.
  // The floor keeps 1 / k finite.
  const double k = in.scale_xy < 1e-7f ? 2e-7 : 2.0 * in.scale_xy;
  scale(m, 1.0 / k, k);

  // A scale of 0.2 is neutral. 0.4 gives z = 2 and f = 0.5, and halved texture coordinates show
  // the picture twice as large.
  const double z = 5.0 * in.scale;
  const double f = z < 1e-7 ? 1e7 : 1.0 / z;
  // The a / c here and the c / a after the rotation cancel out without rotation. Between them both
  // axes have the same unit, so turning does not skew the picture.
  scale(m, (a / c) * f, f);
  // 0.5 means no rotation, 0 and 1 are half turns, and 0.75 is 90 degrees.
  rotate_z(m, (in.rotation * 360.0f - 180.0f) * 0.017453292f);
  scale(m, c / a, 1.0);

  switch (mode) {
    case 0:
      scale(m, Wm / c, Hm / a);
      break;
    case 1: {
      // Against the full render size, also for layers in preload places.
      const float output_aspect = static_cast<float>(Rw) / static_cast<float>(Rh);
      const float media_aspect = static_cast<float>(Wm) / static_cast<float>(Hm);
      // An output wider than the medium fits the height. For 1024x768 on 1920x1080, x runs over
      // 1.333 texture widths and y over exactly one, so the picture fills three quarters of the
      // width.
      if (output_aspect / media_aspect > 1.0f)
        scale(m, Hm / a, Hm / a);
      else
        scale(m, Wm / c, Wm / c);
      break;
    }
    case 3:
      scale(m, Wm / pos.width, Hm / pos.height);
      break;
    default:  // 1:1
      break;
  }
  translate(m, -0.5 * Wm / c, -0.5 * Hm / a);

  // Maps 0..1 to -1..1, so 0.5 leaves the picture in place.
  const float tx = 2.0f * in.translate_x - 1.0f, ty = 2.0f * in.translate_y - 1.0f;
  const double zp = z < 1e-7 ? 1e-7 : z;
  std::array<double, 2> vw{1.0, 1.0};
  // The arguments are the total horizontal and vertical magnification. Without a function both
  // factors stay 1.
  if (in.translation_factors) vw = in.translation_factors(k * zp, zp / k);
  translate(m, vw[0] * tx, vw[1] * ty);

  // With neutral scales, rotation and translation, mode 3 gives (u * c - x) / width. For c = 1920,
  // x = 100 and width 960, pixel 100 maps to 0 and pixel 1060 to 1. In the other modes this shift
  // and the one before the translation add up to -0.5, which centres the picture.
  if (mode == 3)
    translate(m, ((Wm - pos.width) / 2.0 - pos.x) / c, ((Hm - pos.height) / 2.0 - pos.y) / a);
  else
    translate(m, (Wm - c) / (2.0 * c), (Hm - a) / (2.0 * a));
  return out;
}
