/*
 * Builds a keystone element's square grid of pivots and scales or turns it in place. create_pivots
 * first fills a plain table, evenly spaced or resampled from the old grid, and only then replaces
 * the old pivots, since resampling still reads them. apply_scale and apply_rotation move the
 * pivots by the change since the value last applied and record the new one, so a repeated call
 * with the same value moves nothing. Whichever changes the pivots sets mesh_dirty.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "gl/render_output.h"
#include "core/float_compare.h"
#include "core/logging.h"
#include "keystone/keystone_element.h"

namespace {

struct t_grid_point {
  double x = 0.0, y = 0.0, u = 0.0, v = 0.0;
};

double lerp(double p, double q, double f) { return p + (q - p) * f; }

}  // namespace

void zvr_keystone2element::create_pivots(bool reset) {
  int32_t& n = base.inumpivots;
  if (n < keystone_min_pivots || n > keystone_max_pivots) {
    const int32_t asked = n;
    // Written back into the element through the reference. With at least two pivots per side, the
    // divisions by n - 1 below never meet zero.
    n = std::clamp(n, keystone_min_pivots, keystone_max_pivots);
    log_error("K010: Keystone element pivots per side " + std::to_string(asked) + " outside 2 to 8, using " +
              std::to_string(n));
  }
  const auto un = static_cast<std::size_t>(n);
  const auto [x1, y1, x2, y2] = base.position_rect;
  const auto [u1, v1, u2, v2] = base.texture_rect;
  const float overlap_u = base.overlap * (u2 - u1);

  // Stored column after column: point (i, j) sits at i * n + j, the order in which the pivots are
  // added below and which old_at relies on.
  std::vector<t_grid_point> table(un * un);
  for (int32_t i = 0; i < n; ++i) {
    const float fi = static_cast<float>(i) / static_cast<float>(n - 1);
    for (int32_t j = 0; j < n; ++j) {
      const float fj = static_cast<float>(j) / static_cast<float>(n - 1);
      t_grid_point& g = table[static_cast<std::size_t>(i) * un + static_cast<std::size_t>(j)];
      g.x = x1 + fi * (x2 - x1);
      g.y = y1 + fj * (y2 - y1);
      g.u = u1 + fi * (u2 - u1);
      // Only the outermost columns reach beyond the rectangle: n = 3, u from 0 to 1 and an overlap
      // of 0.1 on both sides give -0.1, 0.5, 1.1.
      if (i == 0 && (type == keystone_warp_overlap_left || type == keystone_warp_overlap_both)) g.u -= overlap_u;
      if (i == n - 1 && (type == keystone_warp_overlap_right || type == keystone_warp_overlap_both))
        g.u += overlap_u;
      g.v = v1 + fj * (v2 - v1);
    }
  }

  if (!reset && !base.pivots.empty()) {
    // The old grid resampled: a refined or coarsened grid keeps its warp.
    const auto m = static_cast<int32_t>(std::sqrt(static_cast<double>(base.pivots.size())));
    if (m >= 1 && static_cast<std::size_t>(m) * static_cast<std::size_t>(m) <= base.pivots.size()) {
      // Maps a new index onto the old grid: from m = 3 to n = 5, r is 0.5, so t = 3 gives a = 1.5,
      // halfway between old columns 1 and 2. At the far edge c2 is held at m - 1, so no column
      // past the end is read.
      const float r = static_cast<float>(m - 1) / static_cast<float>(n - 1);
      const auto old_at = [&](int32_t c, int32_t d) -> const zvr_keystone2pivot& {
        return *base.pivots[static_cast<std::size_t>(c) * static_cast<std::size_t>(m) + static_cast<std::size_t>(d)];
      };
      for (int32_t t = 0; t < n; ++t) {
        const float a = static_cast<float>(t) * r;
        const auto c = static_cast<int32_t>(a);
        const double fc = a - static_cast<float>(c);
        const int32_t c2 = std::min(c + 1, m - 1);
        for (int32_t s = 0; s < n; ++s) {
          const float b = static_cast<float>(s) * r;
          const auto d = static_cast<int32_t>(b);
          const double fd = b - static_cast<float>(d);
          const int32_t d2 = std::min(d + 1, m - 1);
          const zvr_keystone2pivot& A = old_at(c, d);
          const zvr_keystone2pivot& B = old_at(c2, d);
          const zvr_keystone2pivot& C = old_at(c, d2);
          const zvr_keystone2pivot& D = old_at(c2, d2);
          const auto mix = [&](double a0, double b0, double c0, double d0) {
            return lerp(lerp(a0, b0, fc), lerp(c0, d0, fc), fd);
          };
          // Replaces the evenly spaced values, overlap included. Tints are not taken over; the new
          // pivots start white.
          t_grid_point& g = table[static_cast<std::size_t>(t) * un + static_cast<std::size_t>(s)];
          g.x = mix(A.transX, B.transX, C.transX, D.transX);
          g.y = mix(A.transY, B.transY, C.transY, D.transY);
          g.u = mix(A.u_coord, B.u_coord, C.u_coord, D.u_coord);
          g.v = mix(A.v_coord, B.v_coord, C.v_coord, D.v_coord);
        }
      }
    }
  }

  // The old pivots leave the element; undo snapshots that name them keep them.
  base.pivots.clear();
  base.pivots.cursor = 0;
  // The element's pivot list holds weak pointers, so these shared ones keep the new pivots alive
  // until the finished list replaces pivot_owners.
  std::vector<std::shared_ptr<zvr_keystone2pivot>> owners;
  owners.reserve(un * un);
  const zvr_wptr<zvr_widget> self(this);
  for (int32_t i = 0; i < n; ++i) {
    for (int32_t j = 0; j < n; ++j) {
      const t_grid_point& g = table[static_cast<std::size_t>(i) * un + static_cast<std::size_t>(j)];
      auto pivot = std::make_shared<zvr_keystone2pivot>(this);
      pivot->set_label(wxString::Format("%d", i * n + j + 1));
      pivot->set_link(self);
      pivot->colour[0] = pivot->colour[1] = pivot->colour[2] = pivot->colour[3] = 1.0f;
      pivot->set_parent(self, (i + 1) + (j + 1));
      pivot->set_box(-0.013f, -0.02f, 0.013f, 0.02f);
      pivot->u_coord = g.u;
      pivot->v_coord = g.v;
      pivot->transX = static_cast<float>(g.x);
      pivot->transY = static_cast<float>(g.y);
      pivot->store_undo_checkpoint(ignore_lock);
      pivot->grid_s = static_cast<double>(static_cast<float>(i) / static_cast<float>(n - 1));
      pivot->grid_t = static_cast<double>(static_cast<float>(j) / static_cast<float>(n - 1));
      base.pivots.push_back(zvr_wptr<zvr_keystone2pivot>(pivot.get()));
      owners.push_back(std::move(pivot));
    }
  }
  pivot_owners = std::move(owners);
  mesh_dirty = true;
}

void zvr_keystone2element::apply_scale() {
  if (base.iscale <= 0 || base.applied_scale <= 0) {
    log_error("K012: Keystone element scale " + std::to_string(base.iscale) + "% refused (from " +
              std::to_string(base.applied_scale) + "%)");
    if (base.applied_scale <= 0) base.applied_scale = 100;
    base.iscale = base.applied_scale;
    return;
  }
  // Percentages work on the present positions: 100 to 200 doubles them, then 200 to 50 multiplies
  // by 0.25, which leaves half the original.
  const float factor = static_cast<float>(base.iscale) / static_cast<float>(base.applied_scale);
  base.applied_scale = base.iscale;
  for (const zvr_wptr<zvr_keystone2pivot>& p : base.pivots) {
    p->transX = static_cast<float>(static_cast<double>(p->transX) * factor);
    p->transY = static_cast<float>(static_cast<double>(p->transY) * factor);
  }
  mesh_dirty = true;
}

void zvr_keystone2element::apply_rotation() {
  // The factor is pi / 18000, so a change of 9000 is a quarter turn.
  const double delta = (base.frotation - base.applied_rotation) * 0.00017453292519943296;
  if (!std::isfinite(delta)) {
    log_error("K013: Keystone element rotation is no number, kept at " + std::to_string(base.applied_rotation));
    base.frotation = base.applied_rotation;
    return;
  }
  // A change this small leaves applied_rotation as it was, so small steps add up until they count.
  if (fp_eq(delta, 0.0)) return;
  base.applied_rotation = base.frotation;
  int w = 1, h = 1;
  zvr_get_render_size(w, h);
  const float ratio = static_cast<float>(std::max(h, 1)) / static_cast<float>(std::max(w, 1));
  for (const zvr_wptr<zvr_keystone2pivot>& p : base.pivots) {
    // Positions are fractions of width and height, so x is brought to units of height before
    // turning. At 1920 x 1080 a quarter turn takes (0, 0.5) to (0.28125, 0), 540 pixels from the
    // origin both times. The angle is measured from the y axis, hence sine for x and cosine for y.
    const double x = static_cast<double>(p->transX) / ratio;
    const double y = p->transY;
    const double radius = std::sqrt(x * x + y * y);
    const double angle = std::atan2(x, y) + delta;
    p->transX = static_cast<float>(ratio * radius * std::sin(angle));
    p->transY = static_cast<float>(radius * std::cos(angle));
  }
  mesh_dirty = true;
}
