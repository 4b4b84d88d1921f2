// From edges to triangles: curve flattening, slab filling and line quads.
#include "platform/swf_player_tessellate.h"

#include <algorithm>
#include <cmath>

namespace zvr_platform {
namespace swf {

namespace {

// Groups a shape's edges by the fill or line they bound, cuts them into straight segments and
// turns each style's segments into triangles. tessellate drives the work: flatten feeds fill_slabs
// for a fill, with paint_of settling how it is coloured, and feeds stroke for a line. The fills of
// one shape draw on a single work budget in style order, so a costly early fill leaves less for
// later ones; lines do not spend it. Lengths are in twips, 20 to the pixel.
constexpr float k_tolerance_twips = 5.0f;  // a quarter pixel
constexpr int k_max_curve_steps = 64;
constexpr float k_hairline_twips = 20.0f;
// Edge crossings all the fills of one shape may look at; what is left of
// the shape past it is not filled.
constexpr std::size_t k_work_budget = 1u << 21;

// The direction from a to b matters to fill_slabs, which takes the winding from it; stroke gives
// the same outline either way.
struct segment {
  point a, b;
};

// Appends the edge as straight segments from its start to its end.
void flatten(const edge& e, std::vector<segment>& out) {
  if (!e.curved) {
    out.push_back({e.from, e.to});
    return;
  }
  // The second difference of the control points: zero when the control point lies midway between
  // the ends, and larger the more the curve bends.
  const float ddx = e.from.x - 2.0f * e.control.x + e.to.x;
  const float ddy = e.from.y - 2.0f * e.control.y + e.to.y;
  const float bend = std::sqrt(ddx * ddx + ddy * ddy);
  // A uniform split into n steps strays at most bend / (4 n²).
  const float wanted = std::ceil(std::sqrt(bend / (4.0f * k_tolerance_twips)));
  // A bend of 2000 twips gives sqrt(2000 / 20) = 10 steps, and 64 steps keep the tolerance up to a
  // bend of 81920. The value is limited before the cast because converting an out-of-range float
  // to int is undefined; a non-finite bend falls back to one step.
  const int steps = std::isfinite(wanted) ? std::clamp(static_cast<int>(std::min(wanted, 1e6f)), 1, k_max_curve_steps) : 1;
  point previous = e.from;
  for (int i = 1; i <= steps; ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(steps);
    const float u = 1.0f - t;
    const point p{u * u * e.from.x + 2.0f * u * t * e.control.x + t * t * e.to.x,
                  u * u * e.from.y + 2.0f * u * t * e.control.y + t * t * e.to.y};
    // Each piece starts at the very point where the last one ended, so rounding opens no gap along
    // the curve.
    out.push_back({previous, p});
    previous = p;
  }
}

float x_at(const segment& s, float y) {
  const float dy = s.b.y - s.a.y;
  // A level segment has no slope to divide by, so its start stands for all of it.
  if (dy == 0.0f) return s.a.x;
  return s.a.x + (s.b.x - s.a.x) * (y - s.a.y) / dy;
}

void add_quad(std::vector<point>& out, point p0, point p1, point p2, point p3) {
  // The corners must come in order round the outline, since the two triangles share the diagonal
  // from p0 to p2.
  out.insert(out.end(), {p0, p1, p2, p0, p2, p3});
}

// Fills the area the directed segments enclose by the non-zero rule.
void fill_slabs(const std::vector<segment>& segments, std::vector<point>& out, std::size_t& budget) {
  struct sloped {
    segment s;
    float top, bottom;  // y range, top < bottom
    int winding;
  };
  std::vector<sloped> edges;
  std::vector<float> ys;
  for (const segment& s : segments) {
    // Level segments cross no slab and add nothing to the winding. Non-finite ones must go too, as
    // a NaN would break the ordering that the sorts below rely on.
    if (!(s.a.y != s.b.y) || !std::isfinite(s.a.x + s.a.y + s.b.x + s.b.y)) continue;
    const bool down = s.b.y > s.a.y;
    edges.push_back({s, std::min(s.a.y, s.b.y), std::max(s.a.y, s.b.y), down ? 1 : -1});
    ys.push_back(s.a.y);
    ys.push_back(s.b.y);
  }
  if (edges.empty()) return;
  std::sort(ys.begin(), ys.end());
  // Every segment end is now a slab boundary, so no segment starts or stops inside a slab, and
  // equal heights make no empty slabs.
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
  std::sort(edges.begin(), edges.end(), [](const sloped& l, const sloped& r) { return l.top < r.top; });

  // These point into edges, which must not grow or be reordered from here on.
  std::vector<const sloped*> active;
  struct crossing {
    float x_top, x_bottom, x_mid;
    int winding;
  };
  std::vector<crossing> row;
  std::size_t next = 0;
  for (std::size_t i = 0; i + 1 < ys.size(); ++i) {
    const float y0 = ys[i], y1 = ys[i + 1];
    while (next < edges.size() && edges[next].top <= y0) active.push_back(&edges[next++]);
    // What stays active starts at or above y0 and ends below it, hence reaches at least y1 and
    // spans the whole slab.
    active.erase(std::remove_if(active.begin(), active.end(), [y0](const sloped* e) { return e->bottom <= y0; }),
                 active.end());
    // Running out of budget keeps the triangles of the slabs already done.
    if (active.size() > budget) return;
    budget -= active.size();
    row.clear();
    // Segments that meet at a corner share their x at the top or bottom of the slab, so the order
    // from left to right is taken halfway down.
    const float mid = 0.5f * (y0 + y1);
    for (const sloped* e : active)
      row.push_back({x_at(e->s, y0), x_at(e->s, y1), x_at(e->s, mid), e->winding});
    std::sort(row.begin(), row.end(), [](const crossing& l, const crossing& r) { return l.x_mid < r.x_mid; });
    int winding = 0;
    for (std::size_t k = 0; k + 1 < row.size(); ++k) {
      // Directions +1, +1, -1, -1 give totals 1, 2, 1, 0: the three gaps between them are filled,
      // the area after the last is not.
      winding += row[k].winding;
      if (winding == 0) continue;
      const crossing& l = row[k];
      const crossing& r = row[k + 1];
      add_quad(out, {l.x_top, y0}, {r.x_top, y0}, {r.x_bottom, y1}, {l.x_bottom, y1});
    }
  }
}

void stroke(const std::vector<segment>& segments, float width, std::vector<point>& out) {
  // Anything thinner than 20 twips, a hairline of width 0 included, is drawn 20 twips wide.
  const float half = 0.5f * std::max(width, k_hairline_twips);
  for (const segment& s : segments) {
    const float dx = s.b.x - s.a.x, dy = s.b.y - s.a.y;
    const float length = std::sqrt(dx * dx + dy * dy);
    // A segment without length has no direction to widen across; the negated test also catches
    // NaN.
    if (!(length > 0.0f) || !std::isfinite(length)) continue;
    const float ux = dx / length * half, uy = dy / length * half;  // along, half a width
    const float nx = -uy, ny = ux;                                 // across
    // The overlap at the ends covers the joints between segments. With width 40, a segment from
    // (0, 0) to (100, 0) becomes a quad from x -20 to 120 and y -20 to 20.
    const point a{s.a.x - ux, s.a.y - uy}, b{s.b.x + ux, s.b.y + uy};
    add_quad(out, {a.x + nx, a.y + ny}, {b.x + nx, b.y + ny}, {b.x - nx, b.y - ny}, {a.x - nx, a.y - ny});
  }
}

// The paint of a fill; false when it cannot be drawn.
bool paint_of(const fill_style& style, const bitmap_table* bitmaps, paint& out) {
  out.type = style.type;
  out.colour = style.colour;
  if (style.type == fill_style::kind::solid) return true;
  matrix inverse;
  if (style.type == fill_style::kind::bitmap) {
    if (!bitmaps) return false;
    const auto found = bitmaps->find(style.bitmap);
    if (found == bitmaps->end() || !found->second || !style.placement.invert(inverse)) return false;
    const bitmap& image = *found->second;
    matrix to_unit;
    to_unit.a = 1.0f / static_cast<float>(image.width);
    to_unit.d = 1.0f / static_cast<float>(image.height);
    // The right-hand matrix applies first: a point of the shape goes back to bitmap pixels, then
    // to 0..1. In a bitmap 64 pixels wide, pixel 32 lands at 0.5.
    out.to_paint = to_unit * inverse;
    // The paint shares ownership, so the bitmap lives as long as the mesh even if the table is
    // dropped.
    out.image = found->second;
    out.repeat = style.repeat;
    out.smooth = style.smooth;
    return true;
  }
  // A gradient squeezed to nothing shows its last colour.
  if (!style.placement.invert(inverse)) {
    out.type = fill_style::kind::solid;
    return true;
  }
  matrix to_unit;
  to_unit.a = to_unit.d = 1.0f / 16384.0f;
  out.to_paint = to_unit * inverse;
  out.image = gradient_ramp(style.stops);
  out.spread = style.spread;
  return true;
}

}  // namespace

std::shared_ptr<const bitmap> gradient_ramp(const std::vector<gradient_stop>& stops) {
  auto ramp = std::make_shared<bitmap>();
  ramp->width = 256;
  ramp->height = 1;
  // Four bytes a pixel in the order r, g, b, a; without stops the ramp stays all zero, which is
  // fully transparent.
  ramp->rgba.assign(256 * 4, 0);
  if (stops.empty()) return ramp;
  for (int i = 0; i < 256; ++i) {
    // The stop at or after i, and the one before it.
    std::size_t next = 0;
    while (next < stops.size() && stops[next].ratio < i) ++next;
    rgba c;
    if (next == 0) {
      c = stops.front().colour;
    } else if (next == stops.size()) {
      c = stops.back().colour;
    } else {
      // Between ratios 0 and 200, entry 50 has t = 0.25, so a channel going from 0 to 100 becomes
      // 25. Two stops at the same ratio make a hard edge: the entry at that ratio takes the first
      // one's colour and the next entry starts from the last one's.
      const gradient_stop& l = stops[next - 1];
      const gradient_stop& r = stops[next];
      const int span = r.ratio - l.ratio;
      const float t = span > 0 ? static_cast<float>(i - l.ratio) / static_cast<float>(span) : 1.0f;
      const auto mix = [t](uint8_t a, uint8_t b) {
        return static_cast<uint8_t>(std::lround(static_cast<float>(a) + (static_cast<float>(b) - a) * t));
      };
      c = {mix(l.colour.r, r.colour.r), mix(l.colour.g, r.colour.g), mix(l.colour.b, r.colour.b),
           mix(l.colour.a, r.colour.a)};
    }
    ramp->rgba[i * 4 + 0] = c.r;
    ramp->rgba[i * 4 + 1] = c.g;
    ramp->rgba[i * 4 + 2] = c.b;
    ramp->rgba[i * 4 + 3] = c.a;
  }
  return ramp;
}

shape_meshes tessellate(const shape& source, const bitmap_table* bitmaps) {
  shape_meshes result;
  // Edges by the fill and the line they bound: one pass over the edges, not
  // one per style. A negative entry is an edge with the fill on its left.
  std::vector<std::vector<long>> by_fill(source.fills.size() + 1);
  // Slot 0 gathers the edges without a style, and the loops below start at 1 to pass over it.
  std::vector<std::vector<long>> by_line(source.lines.size() + 1);
  for (std::size_t i = 0; i < source.edges.size(); ++i) {
    const edge& e = source.edges[i];
    // Counting from 1 lets the first edge carry a sign too, as 0 could not be negated.
    const long index = static_cast<long>(i) + 1;
    // An edge with the fill on both sides bounds nothing of it.
    if (e.fill0 != e.fill1) {
      if (e.fill1 < by_fill.size()) by_fill[e.fill1].push_back(index);
      if (e.fill0 < by_fill.size()) by_fill[e.fill0].push_back(-index);
    }
    if (e.line < by_line.size()) by_line[e.line].push_back(index);
  }
  std::size_t budget = k_work_budget;
  std::vector<segment> segments;
  for (std::size_t f = 1; f < by_fill.size(); ++f) {
    if (!source.fills[f - 1].drawn || by_fill[f].empty()) continue;
    segments.clear();
    for (const long index : by_fill[f]) {
      const std::size_t first = segments.size();
      flatten(source.edges[static_cast<std::size_t>(std::labs(index)) - 1], segments);
      // Swapping the ends puts the fill on the right of all its segments, so the winding returns
      // to 0 outside it. Left as stored, two sides running the same way would add up and fill gaps
      // between separate parts.
      if (index < 0) {
        std::reverse(segments.begin() + static_cast<std::ptrdiff_t>(first), segments.end());
        for (std::size_t i = first; i < segments.size(); ++i) std::swap(segments[i].a, segments[i].b);
      }
      if (segments.size() > max_fill_segments) break;
    }
    // A fill over the limit is left out whole, since a boundary missing some edges would fill the
    // wrong area.
    if (segments.size() > max_fill_segments) continue;
    mesh m;
    m.colour = source.fills[f - 1].colour;
    if (!paint_of(source.fills[f - 1], bitmaps, m.fill)) continue;
    fill_slabs(segments, m.triangles, budget);
    // Styles that give no triangles leave no mesh, so a position in the result is not a style
    // index, though the style order is kept.
    if (!m.triangles.empty()) result.fills.push_back(std::move(m));
  }
  for (std::size_t l = 1; l < by_line.size(); ++l) {
    if (by_line[l].empty()) continue;
    segments.clear();
    for (const long index : by_line[l]) {
      flatten(source.edges[static_cast<std::size_t>(index) - 1], segments);
      if (segments.size() > max_fill_segments) break;
    }
    if (segments.size() > max_fill_segments) continue;
    mesh m;
    m.colour = source.lines[l - 1].colour;
    // The paint keeps its default solid type, so it needs just the colour.
    m.fill.colour = m.colour;
    stroke(segments, static_cast<float>(source.lines[l - 1].width), m.triangles);
    if (!m.triangles.empty()) result.lines.push_back(std::move(m));
  }
  return result;
}

}  // namespace swf
}  // namespace zvr_platform
