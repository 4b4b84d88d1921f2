/*
 * Keeps an editable mask as four bytes per pixel in memory and mirrors it in a rectangle texture
 * that a warpable keystone element draws. on_mouse turns an event into a cursor position from 0 to
 * 1 in the widget, looks that up in the element's mesh to find the mask position, and lets the
 * chosen tool change the pixels. Painting changes memory first and then calls upload(), which
 * refreshes the texture and voids the cached answer to whether the mask is white. Finished edits
 * are checkpointed as compressed copies. Methods that touch the texture need a current GL context.
 */
#include <GL/glew.h>

#include "keystone/bitmask.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <string>

#include <blockpack.h>

#include "core/gl_state_cache.h"
#include "core/logging.h"
#include "core/matrix_stack.h"
#include "gl/render_output.h"
#include "keystone/keystone_element.h"
#include "keystone/keystone_mesh.h"

namespace {

constexpr int32_t largest_side = 16384;
// 16384 x 8192 pixels of 4 bytes are exactly 512 MiB and still pass; 16384 x 16384 would take 1
// GiB and is refused although each side is within largest_side.
constexpr int64_t largest_mask_bytes = int64_t{512} << 20;  // an 8K x 8K mask and some
constexpr int pack_mode = 0;  // LZF
constexpr float pi_f = 3.14159265358979323846f;

// The barycentric texture coordinate of point (x, y) in the element's mesh; false outside.
bool mesh_texcoord(const zvr_keystone2element& e, double x, double y, double& s, double& t) {
  const std::vector<float>& v = e.mesh_vertices();
  const std::vector<uint32_t>& idx = e.mesh_indices();
  const double px = x - e.transX, py = y - e.transY;
  constexpr int32_t k = keystone_mesh_floats_per_vertex;
  for (std::size_t i = 0; i + 2 < idx.size(); i += 3) {
    const float* a = &v[idx[i] * k];
    const float* b = &v[idx[i + 1] * k];
    const float* c = &v[idx[i + 2] * k];
    const double d = (b[1] - c[1]) * (a[0] - c[0]) + (c[0] - b[0]) * (a[1] - c[1]);
    // d is twice the triangle's signed area; a collapsed triangle would mean dividing by nearly
    // zero.
    if (std::fabs(d) < 1e-12) continue;
    const double l1 = ((b[1] - c[1]) * (px - c[0]) + (c[0] - b[0]) * (py - c[1])) / d;
    const double l2 = ((c[1] - a[1]) * (px - c[0]) + (a[0] - c[0]) * (py - c[1])) / d;
    const double l3 = 1.0 - l1 - l2;
    // The tolerance keeps a point on an edge shared by two triangles from being lost to both
    // through rounding. The first triangle that matches wins.
    if (l1 < -1e-9 || l2 < -1e-9 || l3 < -1e-9) continue;
    // Floats 6 and 7 of a vertex are its texture coordinate, laid out in mask pixels by reset().
    // Corners with s of 0, 0 and 800 and weights 0.5, 0.25 and 0.25 give 200.
    s = l1 * a[6] + l2 * b[6] + l3 * c[6];
    t = l1 * a[7] + l2 * b[7] + l3 * c[7];
    return true;
  }
  return false;
}

}  // namespace

zvr_bitmask::zvr_bitmask() = default;

zvr_bitmask::~zvr_bitmask() {
  history.clear();
  mask_element.reset();
}

// A size out of range leaves the present mask alone. A failed allocation leaves an empty 0 x 0
// mask, because the old pixels are given up first so that two large buffers need not exist
// together. A zero side empties the mask and counts as success.
bool zvr_bitmask::set_size(int32_t w, int32_t h) {
  if (w < 0 || h < 0 || w > largest_side || h > largest_side ||
      static_cast<int64_t>(w) * h * 4 > largest_mask_bytes) {
    log_error(wxString::Format("K031: Bitmask size %d x %d refused", w, h));
    return false;
  }
  white_known = false;
  pixels.clear();
  pixels.shrink_to_fit();
  width = height = 0;
  if (w == 0 || h == 0) return true;
  try {
    pixels.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4u, 255);
  } catch (const std::bad_alloc&) {
    log_error(wxString::Format("K031: Bitmask size %d x %d refused: no memory left", w, h));
    return false;
  }
  width = w;
  height = h;
  reset();
  return true;
}

void zvr_bitmask::reset() {
  std::fill(pixels.begin(), pixels.end(), 255);
  texture = zvr_gl_texture();
  glBindTexture(GL_TEXTURE_RECTANGLE, texture.get());
  // This reserves storage; the pixels follow with upload() below.
  glTexImage2D(GL_TEXTURE_RECTANGLE, 0, GL_RGBA, std::max(width, 1), std::max(height, 1), 0, GL_BGRA,
               GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glBindTexture(GL_TEXTURE_RECTANGLE, 0);

  using rect = zvr_keystone2element::rect;
  // Rectangle textures are addressed in pixels, hence a texture rect up to width and height
  // instead of 1. The quad spans -0.5 to 0.5 and, moved by 0.5, covers 0 to 1, the range of the
  // cursor position.
  mask_element = std::make_shared<zvr_keystone2element>(
      rect{{-0.5f, -0.5f, 0.5f, 0.5f}}, rect{{0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height)}},
      0.0f, 2, 32, keystone_bitmask);
  mask_element->transX = 0.5f;
  mask_element->transY = 0.5f;
  mask_element->store_undo_checkpoint(ignore_lock);
  mask_element->base.fopacity = 1.0f;
  mask_element->base.bshowconstruction = true;
  mask_element->base.deletable = false;
  mask_element->element_name = "Bitmask";
  upload(0, 0, width, height);
  // Last, so that the white mask is itself a state that undo can return to.
  store_undo_checkpoint(respect_lock);
}

// Callers pass a rectangle clipped to the mask. An empty or negative one returns before GL is
// touched.
void zvr_bitmask::upload(int32_t x, int32_t y, int32_t w, int32_t h) {
  last_upload = {{x, y, w, h}};
  white_known = false;
  if (w <= 0 || h <= 0 || pixels.empty() || !texture) return;
  glBindTexture(GL_TEXTURE_RECTANGLE, texture.get());
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  // The row length makes GL step over the rest of each mask row. With width 100, a rectangle at
  // 10, 2 starts at byte (2 * 100 + 10) * 4 = 840. It is context-wide state, so it goes back to 0
  // afterwards or later uploads would be skewed.
  glPixelStorei(GL_UNPACK_ROW_LENGTH, width);
  glTexSubImage2D(GL_TEXTURE_RECTANGLE, 0, x, y, w, h, GL_BGRA, GL_UNSIGNED_BYTE,
                  pixels.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                   static_cast<std::size_t>(x)) * 4u);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glBindTexture(GL_TEXTURE_RECTANGLE, 0);
}

void zvr_bitmask::paint_dab() {
  // -1, -1 is how set_mask_position_at marks a point off the mask.
  if (std::fabs(mask_x + 1.0) < std::numeric_limits<double>::epsilon() &&
      std::fabs(mask_y + 1.0) < std::numeric_limits<double>::epsilon())
    return;
  if (pixels.empty()) return;
  const int32_t W = width, H = height, S = std::max(1, pen_size);
  // The pen square's top left corner: with width 100, mask_x 0.5 and a pen of 10 it is 45.
  const auto x0 = static_cast<int32_t>(W * mask_x - S * 0.5);
  const auto y0 = static_cast<int32_t>(H * mask_y - S * 0.5);
  const float r = static_cast<float>(S - 1) * 0.5f;
  const auto mid = static_cast<int32_t>(r);
  // A is the least share of its old value a pixel keeps: weight 30 gives 0.7, so painting 0 over
  // 255 leaves 178 at the centre. p shapes the falloff; as g lies between 0 and 1, a larger p
  // widens the fully painted core.
  const float A = 1.0f - static_cast<float>(pen_weight) * 0.01f;
  const float p = static_cast<float>(sharpness) * 0.1f;
  for (int32_t i = 0; i < S; ++i) {
    const int32_t px = x0 + i;
    if (px < 0 || px >= W) continue;
    for (int32_t j = 0; j < S; ++j) {
      const int32_t py = y0 + j;
      if (py < 0 || py >= H) continue;
      unsigned char* pixel = &pixels[(static_cast<std::size_t>(py) * static_cast<std::size_t>(W) + px) * 4u];
      const int32_t old = pixel[0];
      int32_t now = old;
      if (tool == 0) {
        float h = 0.0f;
        // A pen of one pixel has radius 0, and c / r below would divide by it.
        if (r <= 0.0f) {
          h = A;  // one pixel: the pen weight itself
        } else {
          const float d = std::sqrt((r - j) * (r - j) + (r - i) * (r - i));
          const float c = std::min(std::max(d, 0.0f), r);
          // The sine makes a smooth ramp: g is 0 at the centre and 1 from the radius outwards, so
          // the square's corners keep their value. With weight 100 and sharpness 10, h is 0.5
          // halfway out, and painting 0 over 255 there gives 127.
          const float s = std::sin((c / r) * pi_f - pi_f / 2.0f);
          const float g = s * 0.5f + 0.5f;
          const float G = std::pow(g, p);
          h = G > 1.0f ? 1.0f : std::max(G, A);
        }
        now = static_cast<int32_t>(static_cast<float>(paint_value) * (1.0f - h) + static_cast<float>(old) * h);
      } else if (i == mid || j == mid) {
        // The other tools stamp a cross, one row and one column through the middle, at full
        // strength.
        now = paint_value;
      }
      const auto value = static_cast<unsigned char>(std::min(255, std::max(0, now)));
      // The fourth byte stays at 255; lets_everything_through tests it along with the colours.
      pixel[0] = pixel[1] = pixel[2] = value;
    }
  }
  // Clipped to the mask: x0 of -3 with a pen of 10 uploads columns 0 to 6. A dab wholly outside
  // gives a size of zero or less, which upload() ignores.
  const int32_t ux1 = std::max(x0, 0), uy1 = std::max(y0, 0);
  const int32_t ux2 = std::min(x0 + S, W), uy2 = std::min(y0 + S, H);
  upload(ux1, uy1, ux2 - ux1, uy2 - uy1);
}

void zvr_bitmask::fill_polygon() {
  // Even-odd scan lines through the pixel centres; the paint value itself, so white is 255.
  const std::size_t n = polygon_mask.size();
  if (n < 3 || pixels.empty()) return;
  std::vector<double> xs;
  int32_t lo = height, hi = -1;
  for (const auto& c : polygon_mask) {
    lo = std::min(lo, static_cast<int32_t>(std::floor(c.second * height)));
    hi = std::max(hi, static_cast<int32_t>(std::ceil(c.second * height)));
  }
  lo = std::max(lo, 0);
  hi = std::min(hi, height - 1);
  const auto v = static_cast<unsigned char>(std::min(255, std::max(0, paint_value)));
  for (int32_t y = lo; y <= hi; ++y) {
    const double sy = y + 0.5;
    xs.clear();
    for (std::size_t k = 0; k < n; ++k) {
      const double ax = polygon_mask[k].first * width, ay = polygon_mask[k].second * height;
      const double bx = polygon_mask[(k + 1) % n].first * width, by = polygon_mask[(k + 1) % n].second * height;
      // Counting an end on the scan line as above it makes a corner shared by two edges count
      // consistently, so crossings come in pairs. It also skips level edges, for which by - ay
      // would be zero.
      if ((ay <= sy) == (by <= sy)) continue;
      xs.push_back(ax + (sy - ay) * (bx - ax) / (by - ay));
    }
    std::sort(xs.begin(), xs.end());
    for (std::size_t k = 0; k + 1 < xs.size(); k += 2) {
      // A pixel is filled when its centre lies between the crossings: 2.3 and 5.6 give pixels 2 to
      // 5, with centres 2.5 to 5.5.
      const auto x1 = std::max(0, static_cast<int32_t>(std::ceil(xs[k] - 0.5)));
      const auto x2 = std::min(width - 1, static_cast<int32_t>(std::floor(xs[k + 1] - 0.5)));
      for (int32_t x = x1; x <= x2; ++x) {
        unsigned char* pixel = &pixels[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + x) * 4u];
        pixel[0] = pixel[1] = pixel[2] = v;
      }
    }
  }
  upload(0, 0, width, height);
}

void zvr_bitmask::on_mouse(const t_widget_mouse_event& event) {
  zvr_widget::on_mouse(event);
  const float rw = event.rect_x2 - event.rect_x1, rh = event.rect_y2 - event.rect_y1;
  if (rw <= 0.0f || rh <= 0.0f) return;
  // The previous cursor is kept before it is overwritten; it is where the next stretch of a stroke
  // begins.
  const double from_x = cursor_x, from_y = cursor_y;
  cursor_x = std::min(1.0, std::max(0.0, (event.x - event.rect_x1) / static_cast<double>(rw)));
  cursor_y = std::min(1.0, std::max(0.0, (event.y - event.rect_y1) / static_cast<double>(rh)));
  // The lookup reads the mesh's vertices, so a changed grid must be rebuilt first or the position
  // would come from the old shape.
  if (mask_element) mask_element->rebuild_mesh_if_dirty();
  set_mask_position_at(cursor_x, cursor_y);
  // 40 units of the event rectangle's width as a fraction: 0.05 for a width of 800.
  const double close_distance = 40.0 / static_cast<double>(rw);
  // Kind 0 begins a stroke, -1 extends it and 1 finishes it with a checkpoint, so a whole stroke
  // is one undo step. The other tools act on kind 1 alone, and kind 2 drops an unfinished polygon.
  switch (event.kind) {
    case 2:
      clear_polygon();
      return;
    case 1:
      if (tool == 0) {
        // The last stretch first, so that the checkpoint holds it.
        if (stroke_on_) paint_stroke_to(from_x, from_y);
        else paint_dab();
        stroke_on_ = false;
        store_undo_checkpoint(respect_lock);
      } else if (tool == 1 || tool == 2) {
        paint_dab();
        if (tool == 2) render_into_mask(&zvr_bitmask::draw_crosshair_comment);
        store_undo_checkpoint(respect_lock);
      } else if (tool == 3) {
        // A click near the first corner closes the polygon and is not added as a corner. Corners
        // are kept twice: as mask positions for filling, and as cursor positions for this distance
        // test, which a warped mesh would distort.
        if (!polygon_cursor.empty() &&
            std::hypot(polygon_cursor.front().first - cursor_x, polygon_cursor.front().second - cursor_y) <
                close_distance) {
          fill_polygon();
          clear_polygon();
          store_undo_checkpoint(respect_lock);
        } else if (mask_x >= 0.0 && mask_y >= 0.0) {
          polygon_mask.emplace_back(mask_x, mask_y);
          polygon_cursor.emplace_back(cursor_x, cursor_y);
        }
      }
      return;
    case 0:
      stroke_on_ = tool == 0;
      if (tool == 0) paint_dab();
      return;
    case -1:
      if (tool != 0) return;
      if (stroke_on_) paint_stroke_to(from_x, from_y);
      else paint_dab();
      return;
    default:
      return;
  }
}

// Both values stay at -1 when the point misses the mesh or there is no mask. On a hit, mask pixels
// become fractions: s of 480 in a width of 1920 gives 0.25.
void zvr_bitmask::set_mask_position_at(double x, double y) {
  mask_x = mask_y = -1.0;
  if (!mask_element || width <= 0 || height <= 0) return;
  double s = 0.0, t = 0.0;
  if (mesh_texcoord(*mask_element, x, y, s, t)) {
    mask_x = s / width;
    mask_y = t / height;
  }
}

void zvr_bitmask::paint_stroke_to(double from_x, double from_y) {
  // Events come as far apart as the pointer went between them: the brush
  // covers the way from the last one, a dab every quarter pen, not one dab
  // per event.
  const double to_x = cursor_x, to_y = cursor_y;
  // set_mask_position_at overwrites mask_x and mask_y, so the end position is saved before the
  // start is looked up.
  const double tx = mask_x, ty = mask_y;
  set_mask_position_at(from_x, from_y);
  const double fx = mask_x, fy = mask_y;
  mask_x = tx;
  mask_y = ty;
  double pixels = 0.0;
  if (fx >= 0.0 && tx >= 0.0) {
    pixels = std::hypot((tx - fx) * width, (ty - fy) * height);
  } else {
    // An end off the mask: measured on the widget as if it were the mask.
    pixels = std::hypot((to_x - from_x) * width, (to_y - from_y) * height);
  }
  // A pen of 20 gives a spacing of 5, so 100 pixels of travel make 20 steps: 19 dabs in the loop
  // and one at the end. The start gets none, as the previous event painted it.
  const double spacing = std::max(1.0, 0.25 * std::max(1, pen_size));
  // Bounded: a stroke across the whole of the largest mask.
  const int steps = static_cast<int>(std::min(4096.0, std::ceil(pixels / spacing)));
  for (int i = 1; i < steps; ++i) {
    const double k = static_cast<double>(i) / steps;
    // Steps are taken in widget space and looked up one by one, so the stroke follows the
    // pointer's straight path on a warped mesh too.
    set_mask_position_at(from_x + (to_x - from_x) * k, from_y + (to_y - from_y) * k);
    paint_dab();
  }
  mask_x = tx;
  mask_y = ty;
  paint_dab();
}

// An empty mask, a failed compression or a lack of memory gives a snapshot without data, which
// restore_undo_snapshot ignores. The packed bytes sit behind a shared pointer, so copies of a
// snapshot share them.
t_bitmask_undo zvr_bitmask::create_undo_snapshot() {
  t_bitmask_undo snapshot;
  if (pixels.empty()) return snapshot;
  const long length = static_cast<long>(pixels.size());
  try {
    auto packed = std::make_shared<std::vector<unsigned char>>(
        static_cast<std::size_t>(blockpack_compress_bound(length, pack_mode)));
    const long written = mt_compress(pixels.data(), length, packed->data(), static_cast<long>(packed->size()), pack_mode);
    if (written <= 0) return snapshot;
    packed->resize(static_cast<std::size_t>(written));
    packed->shrink_to_fit();
    snapshot.packed = std::move(packed);
    snapshot.width = width;
    snapshot.height = height;
  } catch (const std::bad_alloc&) {
    log_info("M009: Cannot store keystone2 bitmask undo: no memory left");
  }
  return snapshot;
}

void zvr_bitmask::restore_undo_snapshot(t_bitmask_undo snapshot) {
  // Unpacking goes straight into the present buffer, so the snapshot must have the same width and
  // height.
  if (!snapshot.packed || snapshot.width != width || snapshot.height != height) return;
  // Voided before unpacking, because a failed attempt may already have changed some pixels.
  white_known = false;
  const long n = mt_decompress(snapshot.packed->data(), snapshot.packed->size(), pixels.data(),
                               static_cast<long>(pixels.size()), pack_mode);
  if (n != static_cast<long>(pixels.size())) return;
  upload(0, 0, width, height);
}

bool zvr_bitmask::lets_everything_through() const {
  if (pixels.empty() || !texture || !mask_element) return false;
  // The scan reads four bytes per pixel, so its result is kept until the pixels change. White
  // alone is not enough: the element must also sit on its identity grid.
  if (!white_known) {
    all_white = std::all_of(pixels.begin(), pixels.end(), [](unsigned char c) { return c == 255; });
    white_known = true;
  }
  return all_white && mask_element->on_identity_grid(false);
}

void zvr_bitmask::draw_mask_element() {
  if (mask_element) mask_element->draw_output();
}

bool zvr_bitmask::polygon_closes_at_cursor() const {
  const float w = screen_rect.x2 - screen_rect.x1;
  if (polygon_cursor.empty() || w <= 0.0f) return false;
  // The same limit as in on_mouse; the two must stay equal for this answer to match what a click
  // does.
  return std::hypot(polygon_cursor.front().first - cursor_x, polygon_cursor.front().second - cursor_y) <
         40.0 / static_cast<double>(w);
}

void zvr_bitmask::draw_mask_preview() {
  if (!mask_element || !texture) return;
  const bool blend_was = gl_set_enabled(GL_BLEND, false);
  const bool rectangle_was = gl_set_enabled(GL_TEXTURE_RECTANGLE, true);
  GLint bound = 0;
  // The binding is read back so that the caller finds its own texture bound again afterwards.
  glGetIntegerv(GL_TEXTURE_BINDING_RECTANGLE, &bound);
  glBindTexture(GL_TEXTURE_RECTANGLE, texture.get());
  const float opacity = mask_element->base.fopacity;
  // The element's own opacity is borrowed for this one draw and put back, since the real output
  // uses the same field.
  mask_element->base.fopacity = preview_opacity;
  // The rectangle target outranks the 2D one the mesh switches on.
  mask_element->draw_output();
  mask_element->base.fopacity = opacity;
  glBindTexture(GL_TEXTURE_RECTANGLE, static_cast<GLuint>(bound));
  gl_set_enabled(GL_TEXTURE_RECTANGLE, rectangle_was);
  gl_set_enabled(GL_BLEND, blend_was);
}

void zvr_bitmask::draw_tool_overlay(int32_t pen) {
  if (width <= 0) return;
  int32_t rw = 1, rh = 1;
  zvr_get_render_size(rw, rh);
  matrix_push();
  matrix_translate(static_cast<float>(cursor_x), static_cast<float>(cursor_y), 0.0f);
  // Stretches y by the output's aspect so the brush outline looks round: 1920 x 1080 gives about
  // 1.78.
  matrix_scale(1.0f, static_cast<float>(rw) / static_cast<float>(rh), 1.0f);
  const bool depth_was = gl_set_enabled(GL_DEPTH_TEST, false);
  glPointSize(5.0f);
  gl_set_color(0.6f, 0.0f, 0.0f, 1.0f);
  glBegin(GL_POINTS);
  glVertex2f(0.0f, 0.0f);
  glEnd();
  glPointSize(3.0f);
  gl_set_color(0.0f, 0.0f, 0.0f, 1.0f);
  glBegin(GL_POINTS);
  glVertex2f(0.0f, 0.0f);
  glEnd();
  glPointSize(1.0f);
  gl_set_color(0.6f, 0.0f, 0.0f, 1.0f);
  glLineWidth(3.0f);
  const int32_t n = std::max(128, 4 * pen);
  // Half the pen as a fraction of the mask's width: a pen of 50 on a mask 1000 wide gives 0.025.
  const float radius = static_cast<float>(pen) * 0.5f / static_cast<float>(width);
  glBegin(GL_LINE_LOOP);
  for (int32_t k = 0; k < n; ++k) {
    const float a = 2.0f * pi_f * static_cast<float>(k) / static_cast<float>(n);
    glVertex2f(std::sin(a) * radius, std::cos(a) * radius);
  }
  glEnd();
  glLineWidth(1.0f);
  gl_set_enabled(GL_DEPTH_TEST, depth_was);
  matrix_pop();
}
