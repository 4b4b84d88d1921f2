/*
 * Reads an SVG document into shapes made of cubic Bezier paths, in pixels with y pointing down.
 * read_svg_file loads the bytes, parse_svg checks size and nesting and runs TinyXML, and
 * t_svg_parser walks the element tree, multiplying transforms on the way down. Each drawable
 * element gets its own t_path_builder, which turns lines, arcs and quadratics into cubics and
 * applies the transform when a path is committed. One point budget is shared by all builders of a
 * document. On refusal the image is left empty and the reason goes to the caller.
 */
#include "mapping3d/svg_reader.h"

#include <tinyxml.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>

#include "core/xml_nesting.h"

namespace {

// 32 MiB, or 33554432 bytes. The refusal messages spell the figure out, so change them together
// with it.
constexpr std::size_t k_max_file_bytes = std::size_t(32) << 20;
constexpr int k_max_depth = 128;
// 4194304 points for the whole document, control points included. A path of n segments costs 1 +
// 3n of them.
constexpr std::size_t k_max_points = std::size_t(4) << 20;
constexpr float k_kappa = 0.5522847493f;  // quarter circle as one cubic
constexpr double k_dpi = 96.0;

// x' = a x + c y + e, y' = b x + d y + f
struct t_xform {
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
};

// The order matters: with l = translate(10, 0) and r = scale(2), x = 3 becomes 3 * 2 + 10 = 16;
// swapped it would be 26.
t_xform multiply(const t_xform& l, const t_xform& r) {  // l applied after r
  t_xform o;
  o.a = l.a * r.a + l.c * r.b;
  o.b = l.b * r.a + l.d * r.b;
  o.c = l.a * r.c + l.c * r.d;
  o.d = l.b * r.c + l.d * r.d;
  o.e = l.a * r.e + l.c * r.f + l.e;
  o.f = l.b * r.e + l.d * r.f + l.f;
  return o;
}

// A number as SVG writes them, always with a decimal point.
bool parse_number(const char*& s, double& value) {
  // Works on a copy of the pointer, so s stays where it was when no number is found and moves past
  // the number only on success.
  const char* p = s;
  while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == ',') ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  double mantissa = 0.0;
  bool digits = false;
  while (*p >= '0' && *p <= '9') {
    mantissa = mantissa * 10.0 + (*p++ - '0');
    digits = true;
  }
  int exponent = 0;
  if (*p == '.') {
    ++p;
    while (*p >= '0' && *p <= '9') {
      // Each fraction digit enters the mantissa and lowers the exponent by one: ".25" gives 25 and
      // -2. Once the mantissa reaches 1e300, further fraction digits are skipped without touching
      // the exponent, since they could no longer change the value.
      if (mantissa < 1e300) {
        mantissa = mantissa * 10.0 + (*p - '0');
        --exponent;
      }
      ++p;
      digits = true;
    }
  }
  if (!digits) return false;
  // An "e" is an exponent only when a sign or digit follows. In "2em" it is left in place, so that
  // parse_length can still see the unit.
  if ((*p == 'e' || *p == 'E') && (p[1] == '-' || p[1] == '+' || (p[1] >= '0' && p[1] <= '9'))) {
    ++p;
    bool negative_exp = false;
    if (*p == '+' || *p == '-') negative_exp = *p++ == '-';
    int e = 0;
    while (*p >= '0' && *p <= '9') {
      if (e < 10000) e = e * 10 + (*p - '0');
      ++p;
    }
    exponent += negative_exp ? -e : e;
  }
  exponent = std::max(-400, std::min(400, exponent));
  value = mantissa * std::pow(10.0, exponent);
  if (negative) value = -value;
  // An overlong number ends as plus or minus 1e300 instead of infinity or NaN. A coordinate that
  // large is later dropped by commit(), unless a transform shrinks it below 1e30.
  if (!std::isfinite(value)) value = negative ? -1e300 : 1e300;
  s = p;
  return true;
}

// One arc flag: a single 0 or 1, which may touch the next number.
bool parse_flag(const char*& s, double& value) {
  const char* p = s;
  while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == ',') ++p;
  if (*p != '0' && *p != '1') return false;
  value = *p == '1' ? 1.0 : 0.0;
  // Takes exactly one character. In "01.5.5" the flags are 0 and 1, and the coordinates .5 and .5
  // follow; parse_number would have read 01.5 as a single number.
  s = p + 1;
  return true;
}

// A length with its unit, in px at 96 dpi; percentages of the reference.
double parse_length(const char* text, double reference, double fallback) {
  if (!text) return fallback;
  const char* p = text;
  double v = 0;
  if (!parse_number(p, v)) return fallback;
  while (*p == ' ') ++p;
  if (std::strncmp(p, "px", 2) == 0) return v;
  if (std::strncmp(p, "pt", 2) == 0) return v * k_dpi / 72.0;
  if (std::strncmp(p, "pc", 2) == 0) return v * k_dpi / 6.0;
  if (std::strncmp(p, "mm", 2) == 0) return v * k_dpi / 25.4;
  if (std::strncmp(p, "cm", 2) == 0) return v * k_dpi / 2.54;
  if (std::strncmp(p, "in", 2) == 0) return v * k_dpi;
  // No font size is read, so em and ex stand for fixed 16 and 8 px.
  if (std::strncmp(p, "em", 2) == 0) return v * 16.0;
  if (std::strncmp(p, "ex", 2) == 0) return v * 8.0;
  // "50%" with a reference of 200 gives 100. Callers pass the width for x values and the height
  // for y values.
  if (*p == '%') return v / 100.0 * reference;
  // A bare number or an unknown unit counts as px.
  return v;
}

t_xform parse_transform(const char* text) {
  t_xform result;
  if (!text) return result;
  const char* p = text;
  while (*p) {
    while (*p && !std::isalpha(static_cast<unsigned char>(*p))) ++p;
    const char* name = p;
    while (std::isalpha(static_cast<unsigned char>(*p))) ++p;
    const std::string fn(name, static_cast<std::size_t>(p - name));
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r') ++p;
    // Text without an opening bracket ends the list; the functions read before it still count.
    if (*p != '(') break;
    ++p;
    double args[6] = {0, 0, 0, 0, 0, 0};
    int n = 0;
    while (n < 6 && parse_number(p, args[n])) ++n;
    while (*p && *p != ')') ++p;
    if (*p == ')') ++p;
    t_xform t;
    const double deg = 3.14159265358979323846 / 180.0;
    if (fn == "matrix" && n == 6) {
      t = {args[0], args[1], args[2], args[3], args[4], args[5]};
    } else if (fn == "translate" && n >= 1) {
      t.e = args[0];
      t.f = n > 1 ? args[1] : 0.0;
    } else if (fn == "scale" && n >= 1) {
      t.a = args[0];
      t.d = n > 1 ? args[1] : args[0];
    } else if (fn == "rotate" && n >= 1) {
      const double cs = std::cos(args[0] * deg), sn = std::sin(args[0] * deg);
      t_xform r{cs, sn, -sn, cs, 0, 0};
      if (n >= 3) {
        // Rotation about a point moves that point to the origin, turns, and moves it back, so
        // rotate(90, 10, 0) leaves (10, 0) where it is. With only two arguments the turn is about
        // the origin.
        const t_xform to{1, 0, 0, 1, args[1], args[2]}, back{1, 0, 0, 1, -args[1], -args[2]};
        r = multiply(to, multiply(r, back));
      }
      t = r;
    } else if (fn == "skewX" && n >= 1) {
      t.c = std::tan(args[0] * deg);
    } else if (fn == "skewY" && n >= 1) {
      t.b = std::tan(args[0] * deg);
    } else {
      continue;  // an unknown or short function counts as none
    }
    // The function written last is applied to the points first, as SVG requires: "translate(10,0)
    // scale(2)" scales and then shifts.
    result = multiply(result, t);
  }
  return result;
}

// Builds the paths of one element in its own coordinates; points pass the
// element's transform when a path is committed.
class t_path_builder {
 public:
  t_path_builder(const t_xform& xform, std::size_t& budget) : xform_(xform), budget_(budget) {}

  void move_to(double x, double y) {
    // A new start ends the path being built. Without a close() before it, that path is kept as an
    // open one.
    commit(false);
    pts_.assign({x, y});
    cx_ = x;
    cy_ = y;
  }
  void line_to(double x, double y) {
    const double dx = x - cx_, dy = y - cy_;
    // Lines are stored as cubics too, with control points at one and two thirds, so readers of a
    // path meet just one segment kind. From (0,0) to (3,0) the controls are (1,0) and (2,0).
    cubic_to(cx_ + dx / 3.0, cy_ + dy / 3.0, x - dx / 3.0, y - dy / 3.0, x, y);
  }
  void cubic_to(double x1, double y1, double x2, double y2, double x, double y) {
    if (pts_.size() / 2 >= budget_) {  // stops a long path before its commit
      over_budget_ = true;
      return;
    }
    // After close() there is no start point. A segment that follows without a move begins at the
    // current point, which close() has set to the start of the closed path.
    if (pts_.empty()) pts_.assign({cx_, cy_});
    pts_.insert(pts_.end(), {x1, y1, x2, y2, x, y});
    cx_ = x;
    cy_ = y;
  }
  void close() {
    if (!pts_.empty()) {
      // The start is copied first, because commit() empties pts_.
      const double sx = pts_[0], sy = pts_[1];
      commit(true);
      cx_ = sx;
      cy_ = sy;
    }
    pts_.clear();
  }
  // Ends the open path being built; false once the point budget is spent.
  bool finish() {
    commit(false);
    return !over_budget_;
  }
  double cx() const { return cx_; }
  double cy() const { return cy_; }
  bool over_budget() const { return over_budget_; }
  std::vector<t_svg_path>& paths() { return paths_; }

 private:
  // Ends the path in pts_ and stores it transformed, or drops it when it has no segment, breaks
  // the budget or leaves the float range. pts_ is empty afterwards in each case.
  void commit(bool closed) {
    if (pts_.size() >= 2 && closed) {
      // A closed path must end exactly on its start, so a closing line is added when the two
      // differ. The comparison is exact, which is why curves should end on the given coordinates
      // and not on computed ones.
      if (pts_[pts_.size() - 2] != pts_[0] || pts_.back() != pts_[1]) line_to_start();
    }
    // Eight values are four points: the start and one cubic. A lone move, closed or not, yields no
    // path.
    if (pts_.size() < 8) {  // a path needs one segment
      pts_.clear();
      return;
    }
    const std::size_t n = pts_.size() / 2;
    if (n > budget_) {
      over_budget_ = true;
      pts_.clear();
      return;
    }
    budget_ -= n;
    t_svg_path path;
    path.closed = closed;
    path.pts.reserve(pts_.size());
    for (std::size_t i = 0; i + 1 < pts_.size(); i += 2) {
      const double x = xform_.a * pts_[i] + xform_.c * pts_[i + 1] + xform_.e;
      const double y = xform_.b * pts_[i] + xform_.d * pts_[i + 1] + xform_.f;
      // Beyond a float (or not a number) the path is of no use.
      if (!(std::fabs(x) < 1e30) || !(std::fabs(y) < 1e30)) {
        pts_.clear();
        return;
      }
      path.pts.push_back(static_cast<float>(x));
      path.pts.push_back(static_cast<float>(y));
    }
    paths_.push_back(std::move(path));
    pts_.clear();
  }
  void line_to_start() {
    const double sx = pts_[0], sy = pts_[1];
    line_to(sx, sy);
  }

  t_xform xform_;
  // Refers to the parser's counter, so the points of earlier elements count against later ones.
  // The parser must outlive the builder.
  std::size_t& budget_;
  // x and y alternating, in the element's own coordinates: the start, then two controls and an end
  // per segment.
  std::vector<double> pts_;
  std::vector<t_svg_path> paths_;
  double cx_ = 0, cy_ = 0;
  bool over_budget_ = false;
};

// The arc of the path grammar as cubics of at most a quarter turn each.
void arc_to(t_path_builder& b, double rx, double ry, double angle_deg, bool large, bool sweep, double x2,
            double y2) {
  const double x1 = b.cx(), y1 = b.cy();
  rx = std::fabs(rx);
  ry = std::fabs(ry);
  const double dx = x1 - x2, dy = y1 - y2;
  // Coinciding ends or a vanishing radius define no ellipse and would lead to divisions by zero
  // below; a straight line takes the arc's place.
  if (std::hypot(dx, dy) < 1e-6 || rx < 1e-6 || ry < 1e-6) {
    b.line_to(x2, y2);
    return;
  }
  const double pi = 3.14159265358979323846;
  const double rot = angle_deg / 180.0 * pi;
  const double cs = std::cos(rot), sn = std::sin(rot);
  // Half the chord, turned into the ellipse's own axes. There the ellipse equation needs no
  // rotation, and the centre follows from the radii alone.
  const double x1p = cs * dx / 2.0 + sn * dy / 2.0;
  const double y1p = -sn * dx / 2.0 + cs * dy / 2.0;
  double d = (x1p * x1p) / (rx * rx) + (y1p * y1p) / (ry * ry);
  // Radii too small to span the chord are enlarged evenly until they just do. With radii of 1 and
  // a chord of 4, d is 4, its root 2, and both radii become 2.
  if (d > 1.0) {
    d = std::sqrt(d);
    rx *= d;
    ry *= d;
  }
  double sa = rx * rx * ry * ry - rx * rx * y1p * y1p - ry * ry * x1p * x1p;
  const double sb = rx * rx * y1p * y1p + ry * ry * x1p * x1p;
  // Just after such an enlargement the exact result is 0, and rounding can push it slightly below,
  // where the square root would give NaN.
  if (sa < 0.0) sa = 0.0;
  double s = sb > 0.0 ? std::sqrt(sa / sb) : 0.0;
  // Two ellipses pass through both ends, with centres on opposite sides of the chord; the two
  // flags together pick one.
  if (large == sweep) s = -s;
  const double cxp = s * rx * y1p / ry;
  const double cyp = s * -ry * x1p / rx;
  const double cx = (x1 + x2) / 2.0 + cs * cxp - sn * cyp;
  const double cy = (y1 + y2) / 2.0 + sn * cxp + cs * cyp;
  auto angle = [](double ux, double uy, double vx, double vy) {
    return std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
  };
  const double ux = (x1p - cxp) / rx, uy = (y1p - cyp) / ry;
  const double vx = (-x1p - cxp) / rx, vy = (-y1p - cyp) / ry;
  const double a1 = angle(1.0, 0.0, ux, uy);
  double da = angle(ux, uy, vx, vy);
  // atan2 returns the shorter way round. A full turn is added or taken off when that runs against
  // the sweep flag, so the arc goes in the direction asked for.
  if (!sweep && da > 0) da -= 2 * pi;
  else if (sweep && da < 0) da += 2 * pi;
  if (!std::isfinite(a1) || !std::isfinite(da)) {
    b.line_to(x2, y2);
    return;
  }
  // The small allowance keeps rounding noise from adding a segment: a half turn gives exactly 2,
  // not 3. The result is at most 4.
  const int segments = std::max(1, static_cast<int>(std::ceil(std::fabs(da) / (pi / 2.0) - 1e-9)));
  const double step = da / segments;
  // The control point distance that fits a cubic to an arc of this step, relative to the radius.
  // For a quarter turn it is about 0.5523, the same as k_kappa. It is negative for a negative
  // step, which turns the tangents the right way.
  const double kappa = 4.0 / 3.0 * std::tan(step / 4.0);
  double px = 0, py = 0, ptx = 0, pty = 0;
  for (int i = 0; i <= segments; ++i) {
    const double a = a1 + step * i;
    const double ex = std::cos(a) * rx, ey = std::sin(a) * ry;
    const double x = cx + cs * ex - sn * ey, y = cy + sn * ex + cs * ey;
    const double tx = -std::sin(a) * rx * kappa, ty = std::cos(a) * ry * kappa;
    const double tanx = cs * tx - sn * ty, tany = sn * tx + cs * ty;
    // Round 0 only records the start and its tangent. The last segment ends on x2, y2 as given, so
    // rounding does not accumulate from one arc to the next.
    if (i > 0) b.cubic_to(px + ptx, py + pty, x - tanx, y - tany, i == segments ? x2 : x, i == segments ? y2 : y);
    px = x;
    py = y;
    ptx = tanx;
    pty = tany;
  }
}

// Feeds the path grammar to the builder, one segment per round. A command letter stays in force
// while more numbers follow. Bad or missing arguments end the reading, but the segments added
// before them are kept, and the caller's finish() commits the path still open.
void parse_path_data(t_path_builder& b, const char* d) {
  if (!d) return;
  const char* p = d;
  char command = 0;
  double last_cx = 0, last_cy = 0;  // the last control point, for S and T
  char last_kind = 0;               // 'C' or 'Q' when it applies
  while (*p && !b.over_budget()) {
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == ',') ++p;
    if (!*p) break;
    if (std::isalpha(static_cast<unsigned char>(*p)) && *p != 'e' && *p != 'E') {
      command = *p++;
      if (command == 'Z' || command == 'z') {
        b.close();
        last_kind = 0;
        // Closing takes no numbers, so it cannot be repeated by them: numbers straight after Z end
        // the data.
        command = 0;
        continue;
      }
    } else if (!command) {
      return;  // numbers before any command
    }
    const bool rel = std::islower(static_cast<unsigned char>(command)) != 0;
    // Relative coordinates start from the current point as it was before this segment, for the
    // control points as well as the end.
    const double ox = rel ? b.cx() : 0.0, oy = rel ? b.cy() : 0.0;
    double v[7];
    auto numbers = [&](int n) {
      for (int i = 0; i < n; ++i)
        if (!parse_number(p, v[i])) return false;
      return true;
    };
    switch (command) {
      case 'M':
      case 'm':
        if (!numbers(2)) return;
        b.move_to(ox + v[0], oy + v[1]);
        command = rel ? 'l' : 'L';  // further pairs are lines
        last_kind = 0;
        break;
      case 'L':
      case 'l':
        if (!numbers(2)) return;
        b.line_to(ox + v[0], oy + v[1]);
        last_kind = 0;
        break;
      case 'H':
      case 'h':
        if (!numbers(1)) return;
        b.line_to(ox + v[0], b.cy());
        last_kind = 0;
        break;
      case 'V':
      case 'v':
        if (!numbers(1)) return;
        b.line_to(b.cx(), oy + v[0]);
        last_kind = 0;
        break;
      case 'C':
      case 'c':
        if (!numbers(6)) return;
        b.cubic_to(ox + v[0], oy + v[1], ox + v[2], oy + v[3], ox + v[4], oy + v[5]);
        last_cx = ox + v[2];
        last_cy = oy + v[3];
        last_kind = 'C';
        break;
      case 'S':
      case 's': {
        if (!numbers(4)) return;
        // The first control mirrors the previous one about the current point: with the point at
        // (10,0) and the last control at (8,-2) it is (12,2). If the previous segment was not a
        // cubic, the current point itself is used.
        const double x1 = last_kind == 'C' ? 2 * b.cx() - last_cx : b.cx();
        const double y1 = last_kind == 'C' ? 2 * b.cy() - last_cy : b.cy();
        b.cubic_to(x1, y1, ox + v[0], oy + v[1], ox + v[2], oy + v[3]);
        last_cx = ox + v[0];
        last_cy = oy + v[1];
        last_kind = 'C';
        break;
      }
      case 'Q':
      case 'q':
      case 'T':
      case 't': {
        const bool smooth = command == 'T' || command == 't';
        if (!numbers(smooth ? 2 : 4)) return;
        double qx, qy, x, y;
        if (smooth) {
          qx = last_kind == 'Q' ? 2 * b.cx() - last_cx : b.cx();
          qy = last_kind == 'Q' ? 2 * b.cy() - last_cy : b.cy();
          x = ox + v[0];
          y = oy + v[1];
        } else {
          qx = ox + v[0];
          qy = oy + v[1];
          x = ox + v[2];
          y = oy + v[3];
        }
        const double sx = b.cx(), sy = b.cy();
        // A quadratic is an exact cubic whose controls lie two thirds of the way from each end to
        // its own control. From (0,0) over (3,3) to (6,0) they are (2,2) and (4,2).
        b.cubic_to(sx + 2.0 / 3.0 * (qx - sx), sy + 2.0 / 3.0 * (qy - sy), x + 2.0 / 3.0 * (qx - x),
                   y + 2.0 / 3.0 * (qy - y), x, y);
        // Keeps the quadratic's own control point, not the converted ones, because a following T
        // mirrors that.
        last_cx = qx;
        last_cy = qy;
        last_kind = 'Q';
        break;
      }
      case 'A':
      case 'a': {
        if (!parse_number(p, v[0]) || !parse_number(p, v[1]) || !parse_number(p, v[2]) || !parse_flag(p, v[3]) ||
            !parse_flag(p, v[4]) || !parse_number(p, v[5]) || !parse_number(p, v[6]))
          return;
        arc_to(b, v[0], v[1], v[2], v[3] != 0.0, v[4] != 0.0, ox + v[5], oy + v[6]);
        last_kind = 0;
        break;
      }
      default:
        return;  // an unknown command ends the data, as renderers do
    }
  }
}

std::vector<double> number_list(const char* text) {
  std::vector<double> out;
  if (!text) return out;
  const char* p = text;
  double v = 0;
  while (parse_number(p, v)) out.push_back(v);
  return out;
}

double attribute(const TiXmlElement* e, const char* name, double reference = 0.0, double fallback = 0.0) {
  return parse_length(e->Attribute(name), reference, fallback);
}

// Tight bounds of one cubic: its ends and the extremes inside it.
void cubic_bounds(const float* p, double bounds[4]) {
  for (int axis = 0; axis < 2; ++axis) {
    const double p0 = p[axis], p1 = p[2 + axis], p2 = p[4 + axis], p3 = p[6 + axis];
    double lo = std::min(p0, p3), hi = std::max(p0, p3);
    // Coefficients of the derivative divided by 3, as a t^2 + b t + c; its roots are where the
    // curve turns. For the values 0, 1, 1, 0 they are 0, -2 and 1, so t = 0.5 and the extreme is
    // 0.75, while the control points reach 1.
    const double a = -p0 + 3 * p1 - 3 * p2 + p3, b = 2 * (p0 - 2 * p1 + p2), c = p1 - p0;
    double roots[2];
    int n = 0;
    // With a near zero the equation is linear and the quadratic formula would divide by almost
    // nothing. If b vanishes too, the ends alone set the bounds.
    if (std::fabs(a) < 1e-12) {
      if (std::fabs(b) > 1e-12) roots[n++] = -c / b;
    } else {
      const double disc = b * b - 4 * a * c;
      if (disc >= 0) {
        const double s = std::sqrt(disc);
        roots[n++] = (-b + s) / (2 * a);
        roots[n++] = (-b - s) / (2 * a);
      }
    }
    for (int i = 0; i < n; ++i) {
      const double t = roots[i];
      if (!(t > 0.0 && t < 1.0)) continue;
      const double u = 1 - t;
      const double v = u * u * u * p0 + 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t * p3;
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
    bounds[axis] = std::min(bounds[axis], lo);
    bounds[axis + 2] = std::max(bounds[axis + 2], hi);
  }
}

// Walks the tree once and appends to the caller's image as it goes. Budget and failure state are
// not reset, so each document needs a new parser.
class t_svg_parser {
 public:
  explicit t_svg_parser(t_svg_image& image) : image_(image) {}

  void element(const TiXmlElement* e, const t_xform& parent, int depth) {
    if (depth > k_max_depth) {
      failed_ = true;
      failure_ = "its elements nest deeper than " + std::to_string(k_max_depth);
      return;
    }
    const std::string name = e->ValueStr();
    // These subtrees hold definitions or text, which are not drawn where they stand, so shapes
    // inside them are skipped too.
    if (name == "defs" || name == "symbol" || name == "clipPath" || name == "mask" || name == "pattern" ||
        name == "marker" || name == "style" || name == "text" || name == "linearGradient" ||
        name == "radialGradient" || name == "title" || name == "desc" || name == "metadata")
      return;
    const t_xform xform = multiply(parent, parse_transform(e->Attribute("transform")));
    if (name == "g" || name == "a" || name == "switch" || (name == "svg" && depth > 0)) {
      // failed_ stops the loop at every level, so a refusal deep in the tree ends the whole walk
      // at once.
      for (const TiXmlElement* c = e->FirstChildElement(); c && !failed_; c = c->NextSiblingElement())
        element(c, xform, depth + 1);
      return;
    }
    t_path_builder b(xform, budget_);
    if (name == "path") {
      parse_path_data(b, e->Attribute("d"));
    } else if (name == "rect") {
      rect(b, e);
    } else if (name == "circle" || name == "ellipse") {
      const double cx = attribute(e, "cx", width_), cy = attribute(e, "cy", height_);
      double rx, ry;
      if (name == "circle") {
        // A percentage of r refers to the diagonal divided by the root of 2: for 300 by 400 that
        // is 500 / 1.414, about 353.6.
        rx = ry = attribute(e, "r", std::hypot(width_, height_) / std::sqrt(2.0));
      } else {
        rx = attribute(e, "rx", width_);
        ry = attribute(e, "ry", height_);
      }
      if (rx > 0 && ry > 0) {
        const double k = k_kappa;
        b.move_to(cx + rx, cy);
        b.cubic_to(cx + rx, cy + ry * k, cx + rx * k, cy + ry, cx, cy + ry);
        b.cubic_to(cx - rx * k, cy + ry, cx - rx, cy + ry * k, cx - rx, cy);
        b.cubic_to(cx - rx, cy - ry * k, cx - rx * k, cy - ry, cx, cy - ry);
        b.cubic_to(cx + rx * k, cy - ry, cx + rx, cy - ry * k, cx + rx, cy);
        b.close();
      }
    } else if (name == "line") {
      b.move_to(attribute(e, "x1", width_), attribute(e, "y1", height_));
      b.line_to(attribute(e, "x2", width_), attribute(e, "y2", height_));
    } else if (name == "polyline" || name == "polygon") {
      const std::vector<double> v = number_list(e->Attribute("points"));
      // Coordinates are taken in pairs, and an odd last number is ignored. A polyline stays open
      // even if its last point meets its first.
      for (std::size_t i = 0; i + 1 < v.size(); i += 2) {
        if (i == 0) b.move_to(v[0], v[1]);
        else b.line_to(v[i], v[i + 1]);
      }
      if (name == "polygon") b.close();
    } else {
      return;
    }
    if (!b.finish()) {
      failed_ = true;
      failure_ = "it has more than " + std::to_string(k_max_points) + " points";
      return;
    }
    if (b.paths().empty()) return;
    t_svg_shape shape;
    double bounds[4] = {1e300, 1e300, -1e300, -1e300};
    for (const t_svg_path& path : b.paths())
      for (std::size_t i = 0; i + 7 < path.pts.size(); i += 6) cubic_bounds(&path.pts[i], bounds);
    for (int i = 0; i < 4; ++i) shape.bounds[i] = static_cast<float>(bounds[i]);
    shape.paths = std::move(b.paths());
    image_.shapes.push_back(std::move(shape));
  }

  void rect(t_path_builder& b, const TiXmlElement* e) {
    const double x = attribute(e, "x", width_), y = attribute(e, "y", height_);
    const double w = attribute(e, "width", width_), h = attribute(e, "height", height_);
    // -1 marks a missing radius, which then takes the other one's value. With only rx = 10 on a
    // rectangle 12 wide and 40 high, both become 10, and rx is then cut to 6.
    double rx = attribute(e, "rx", width_, -1.0), ry = attribute(e, "ry", height_, -1.0);
    if (rx < 0 && ry > 0) rx = ry;
    if (ry < 0 && rx > 0) ry = rx;
    if (rx < 0) rx = 0;
    if (ry < 0) ry = 0;
    rx = std::min(rx, w / 2);
    ry = std::min(ry, h / 2);
    if (!(w > 0 && h > 0)) return;
    if (rx < 1e-5 || ry < 1e-5) {
      b.move_to(x, y);
      b.line_to(x + w, y);
      b.line_to(x + w, y + h);
      b.line_to(x, y + h);
    } else {
      // Measured from the corner, not from the arc's centre, hence the complement of k_kappa.
      const double k = 1.0 - k_kappa;
      b.move_to(x + rx, y);
      b.line_to(x + w - rx, y);
      b.cubic_to(x + w - rx * k, y, x + w, y + ry * k, x + w, y + ry);
      b.line_to(x + w, y + h - ry);
      b.cubic_to(x + w, y + h - ry * k, x + w - rx * k, y + h, x + w - rx, y + h);
      b.line_to(x + rx, y + h);
      b.cubic_to(x + rx * k, y + h, x, y + h - ry * k, x, y + h - ry);
      b.line_to(x, y + ry);
      b.cubic_to(x, y + ry * k, x + rx * k, y, x + rx, y);
    }
    // For sharp corners this also adds the fourth side, back to x, y.
    b.close();
  }

  bool run(const TiXmlElement* root) {
    if (!root || root->ValueStr() != "svg") {
      failure_ = "it is no svg document";
      return false;
    }
    double vb[4] = {0, 0, 0, 0};
    const std::vector<double> box = number_list(root->Attribute("viewBox"));
    // A viewBox counts only with four numbers and a positive size, which also keeps the divisions
    // below away from zero.
    const bool has_box = box.size() == 4 && box[2] > 0 && box[3] > 0;
    if (has_box) std::copy(box.begin(), box.end(), vb);
    double w = parse_length(root->Attribute("width"), vb[2], 0.0);
    double h = parse_length(root->Attribute("height"), vb[3], 0.0);
    if (w <= 0) w = has_box ? vb[2] : 0.0;
    if (h <= 0) h = has_box ? vb[3] : 0.0;
    // Percentages inside the drawing refer to the viewBox size when there is one, not to the outer
    // width and height.
    width_ = has_box ? vb[2] : w;
    height_ = has_box ? vb[3] : h;
    t_xform view;
    if (has_box && w > 0 && h > 0) {
      // preserveAspectRatio: "none" stretches; otherwise meet, centred.
      const char* par = root->Attribute("preserveAspectRatio");
      double sx = w / vb[2], sy = h / vb[3];
      double tx = 0, ty = 0;
      if (!(par && std::strncmp(par, "none", 4) == 0)) {
        // The smaller scale fits the whole box, and the spare room is split evenly. A 100 by 100
        // box in a 200 by 100 drawing gets scale 1 and a shift of 50 in x.
        const double s = std::min(sx, sy);
        tx = (w - vb[2] * s) / 2;
        ty = (h - vb[3] * s) / 2;
        sx = sy = s;
      }
      view = {sx, 0, 0, sy, tx - vb[0] * sx, ty - vb[1] * sy};
    }
    for (const TiXmlElement* c = root->FirstChildElement(); c && !failed_; c = c->NextSiblingElement())
      element(c, view, 1);
    if (failed_) return false;
    if (w <= 0 || h <= 0) {
      // No size given: the drawing's own extent.
      double maxx = 0, maxy = 0;
      for (const t_svg_shape& s : image_.shapes) {
        maxx = std::max(maxx, static_cast<double>(s.bounds[2]));
        maxy = std::max(maxy, static_cast<double>(s.bounds[3]));
      }
      if (w <= 0) w = maxx;
      if (h <= 0) h = maxy;
    }
    // The cap keeps the conversion within the range of a float.
    image_.width = static_cast<float>(std::min(w, 1e30));
    image_.height = static_cast<float>(std::min(h, 1e30));
    return true;
  }
  const std::string& failure() const { return failure_; }

 private:
  t_svg_image& image_;
  std::size_t budget_ = k_max_points;
  double width_ = 0, height_ = 0;  // the user space, for percentages
  bool failed_ = false;
  std::string failure_;  // why run() refused, for the caller's message
};

}  // namespace

bool parse_svg(const char* data, std::size_t size, t_svg_image& image, std::string* why) {
  image = t_svg_image();
  const auto refuse = [why](const std::string& reason) {
    if (why) *why = reason;
    return false;
  };
  if (!data || size == 0) return refuse("it is empty");
  if (size > k_max_file_bytes) return refuse("it is larger than 32 MiB");
  // TinyXML reads up to the first zero byte, so the text is cut there and the nesting check sees
  // the same text as the parser.
  std::string text(data, strnlen(data, size));
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
  // TinyXML parses recursively: a text nested deeper is not handed over.
  if (xml_nesting_depth(text.c_str(), true, 4 * k_max_depth) > 4 * k_max_depth)
    return refuse("its elements nest too deep");
  TiXmlDocument document;
  // Byte by byte: TinyXML's UTF-8 mode takes a lead byte's length on trust
  // and reads past the end of a text cut inside a character. The geometry
  // is ASCII anyway.
  document.Parse(text.c_str(), nullptr, TIXML_ENCODING_LEGACY);
  if (document.Error()) return refuse(std::string("it is not readable XML: ") + document.ErrorDesc());
  t_svg_parser parser(image);
  if (!parser.run(document.RootElement())) {
    // The parser has written straight into the image, so the shapes gathered before the failure
    // are removed.
    image = t_svg_image();
    return refuse(parser.failure());
  }
  return true;
}

bool read_svg_file(const std::string& path, t_svg_image& image, std::string* why) {
  image = t_svg_image();
  const auto refuse = [why](const std::string& reason) {
    if (why) *why = reason;
    return false;
  };
  std::ifstream in(path, std::ios::binary);
  if (!in) return refuse("it cannot be read");
  in.seekg(0, std::ios::end);
  // The length is known before memory is reserved, so an oversized file is refused unread. A
  // failed tellg gives -1 and falls under the check below.
  const std::streamoff length = in.tellg();
  if (length <= 0) return refuse("it is empty or cannot be read");
  if (static_cast<std::uint64_t>(length) > k_max_file_bytes) return refuse("it is larger than 32 MiB");
  in.seekg(0, std::ios::beg);
  std::string bytes(static_cast<std::size_t>(length), '\0');
  // A short read also sets the stream's fail state, so a file that shrank meanwhile is refused and
  // not parsed with zero bytes at its end.
  if (!in.read(&bytes[0], length)) return refuse("it cannot be read");
  return parse_svg(bytes.data(), bytes.size(), image, why);
}
