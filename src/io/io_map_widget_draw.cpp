// Drawing of the IO map widget and its faces.
#include <GL/glew.h>

#include <algorithm>
#include <cmath>

#include "controls/control_drawing.h"
#include "core/flat_shapes.h"
#include "core/gl_state_cache.h"
#include "core/matrix_stack.h"
#include "core/process_state.h"
#include "core/textured_quad.h"
#include "io/io_map_widget.h"
#include "io/io_map_widget_picture.h"
#include "io/keymap.h"

namespace {

// Paints a device picture inside a panel and lays the live state of its keys, knobs and faders
// over it. The map draws the panel first, fits the picture into it, then sets a matrix in which
// the picture spans 0 to 1, so that faces can draw straight from their boxes. A face stacks its
// used mark, flash and control on rising z steps, reading values from the device and the frame
// clock. The header comes last and lies above the picture; while the panel is collapsed it is all
// that is drawn over it.
constexpr double layout_width = 1024.0;   // pictures are drawn for this width
constexpr double layout_height = 512.0;   // taller pictures scroll
constexpr int32_t preview_refresh_frames = 52;
constexpr int32_t preview_cycle_ms = 500;
constexpr float header_row_px = 18.0f;
constexpr float pi = 3.14159265358979f;

void draw_line(float x1, float y1, float x2, float y2) {
  // The vertices may live on the stack because glDrawArrays reads them before it returns. This
  // needs the vertex array enabled and no buffer bound to GL_ARRAY_BUFFER, or the pointer would
  // count as an offset.
  const GLfloat v[4] = {x1, y1, x2, y2};
  glVertexPointer(2, GL_FLOAT, 0, v);
  glDrawArrays(GL_LINES, 0, 2);
}

void draw_point(float x, float y) {
  const GLfloat v[2] = {x, y};
  glVertexPointer(2, GL_FLOAT, 0, v);
  glDrawArrays(GL_POINTS, 0, 1);
}

}  // namespace

t_rect4f zvr_programmablemap::picture_rect(double left, double top, double pw, double ph, double picture_width,
                                           double picture_height, double scroll) {
  // The 2:1 limit makes 512 layout rows fill at most the panel's height. A panel of 1000 by 400
  // gives w = 800 and leaves 100 pixels free on either side.
  const double w = std::min(pw, 2.0 * ph);
  const double scale = w / layout_width;
  const double x1 = left + (pw - w) / 2.0;
  // The offset equals (picture_height - 512) * scale, the part that does not fit. With w = 800 and
  // a 768 pixel high picture, scroll 0 lifts the top by 200; the picture is 600 high, so its foot
  // lands 400 below the panel's top. Scroll 1 lifts nothing.
  const double y2 = top + (picture_height / layout_height - 1.0) * (1.0 - scroll) * w / 2.0;
  return {static_cast<float>(x1), static_cast<float>(y2 - picture_height * scale),
          static_cast<float>(x1 + picture_width * scale), static_cast<float>(y2)};
}

void zvr_programmablemap::draw() {
  modelview_scope keep;
  z_offset_scope z;
  t_iomap_page* page = current_page();
  // Moves the panel so that its top edge meets the top of the map's box, however far down it has
  // been pulled.
  matrix_translate(box.x1, box.y2 - panel.box.y2, 0.0f);
  panel.show_scrollbar = page && page->height > layout_height;

  gl_set_color(0.25f, 0.25f, 0.25f, 1.0f);
  panel.draw();
  panel.draw_resize_markers();
  panel.begin_clip();

  const bool open = is_open();
  // The picture is read the first time the page shows open.
  if (open && page) show_map_picture(*page);
  if (open && page && page->texture != 0 && page->width > 0.0 && page->height > 0.0) {
    const t_rect4f& s = panel.screen_rect;
    const t_rect4f px = picture_rect(s.x1, s.y2, s.x2 - s.x1, s.y2 - s.y1, page->width, page->height,
                                     panel.scrollbar.getValue());
    // Window pixels to units of this model-view, from the panel's corner.
    const float ux = units_per_pixel_x(), uy = units_per_pixel_y();
    // Both corners are measured from the panel's top-left corner, in pixels, then scaled. This
    // must happen before the matrix is scaled below, as the factors hold for the present
    // model-view only.
    const t_rect4f u{panel.box.x1 + (px.x1 - s.x1) * ux, panel.box.y2 + (px.y1 - s.y2) * uy,
                     panel.box.x1 + (px.x2 - s.x1) * ux, panel.box.y2 + (px.y2 - s.y2) * uy};
    z.step(0.01f);
    draw_textured_rect({0.0f, 0.0f, 1.0f, 1.0f}, u, page->texture, false, white_color, white_color);
    z.step(0.01f);
    // Ends with this block, so the header is laid out in the panel's units again and not in the
    // picture's.
    modelview_scope square;
    matrix_translate(u.x1, u.y1, 0.0f);
    matrix_scale(u.x2 - u.x1, u.y2 - u.y1, 1.0f);
    gl_set_color(0.0f, 0.0f, 0.0f, 0.0f);
    for (const auto& face : page->faces) face->draw();
  }
  z.step(0.05f);
  draw_header(open);
  panel.end_clip();
}

void zvr_programmablemap::draw_header(bool open) {
  // The header's controls are laid out in rows one unit high, as choices are.
  const float row = header_row_px * units_per_pixel_y();
  modelview_scope keep;
  // The row's foot goes 20 pixels below the panel's top: a 2 pixel margin and the 18 pixel row.
  // Scaling both axes by the same factor keeps the controls' proportions.
  matrix_translate(panel.box.x1 + 2.0f * units_per_pixel_x(), panel.box.y2 - 2.0f * units_per_pixel_y() - row, 0.0f);
  matrix_scale(row, row, 1.0f);
  if (!open) {
    gl_set_color(0.25f, 0.25f, 0.25f, 1.0f);
    title_button.draw();
    return;
  }
  gl_set_color(0.45f, 0.45f, 0.45f, 1.0f);
  device_choice.draw();
  const t_iomap_page* page = current_page();
  if (page && page->device && page->device->has_output_address()) {
    modelview_scope right;
    matrix_translate(device_choice.box.x2 + 0.3f, 0.0f, 0.0f);
    gl_set_color(0.45f, 0.45f, 0.45f, 1.0f);
    resync_button.draw();
  }
}

void zvr_mapfacet::draw() {
  // Without a picture the page has no size: the face has no place to be.
  if (page && (page->width <= 0.0 || page->height <= 0.0)) return;
  z_offset_scope z;
  // Black keys overlap their white neighbours and have to lie in front of them.
  if (kind == face_kind_black_key) z.step(0.01f);
  gl_set_color(transparent_reference);
  zvr_widget::draw();  // the pick entry

  const float x1 = box.x1, y1 = box.y1, x2 = box.x2, y2 = box.y2;
  const float w = x2 - x1, h = y2 - y1;
  if (device && device->is_channel_used(keyA, keyB)) {
    z.step(0.01f);
    gl_set_color(1.0f, 1.0f, 1.0f, 0.15f);
    // Marks a key pair in use by tinting the lower right half of the box, which leaves the picture
    // readable.
    fill_triangle(x1, y1, x2, y2, x2, y1);
  }
  const float f = std::min(flash_intensity(frame_time_ms.load()), 1.0f);
  if (f > 0.0f) {
    z.step(0.01f);
    gl_set_color(0.8f * f, 0.0f, 0.0f, f);
    fill_rect(x1, y1, x2, y2);
  }
  z.step(0.01f);
  switch (kind) {
    case face_kind_dmx_channel: {
      // The bar takes the value last written to the face, not device_value(), and grows from the
      // middle to both sides: at 0.5 it covers the central half of the width.
      const float v = std::min(last_value, 1.0f);
      if (v > 0.0f) {
        const float cx = (x1 + x2) * 0.5f;
        gl_set_color(1.0f, 1.0f, 1.0f, 1.0f);
        fill_rect(cx - v * w * 0.5f, y1, cx + v * w * 0.5f, y2);
      }
      break;
    }
    case face_kind_fader: {
      gl_set_color(0.25f, 0.25f, 0.25f, 1.0f);
      fill_rect(x1, y1, x2, y2);
      z.step(0.01f);
      // Measured from the lower edge whichever way round the box is given, so value 0 is at the
      // foot and 1 at the top.
      const float y = std::min(y1, y2) + std::fabs(h) * device_value();
      gl_set_color(1.0f, 1.0f, 1.0f, 1.0f);
      draw_line(x1, y, x2, y);
      break;
    }
    case face_kind_knob: {
      // The pointer turns clockwise over 324 degrees: value 0 gives 252 degrees (lower left), 0.5
      // gives 90 (straight up) and 1 gives -72 (lower right). The gap stays at the bottom.
      const float a = (0.95f - 0.9f * device_value()) * 2.0f * pi - pi / 2.0f;
      const float cx = (x1 + x2) * 0.5f, cy = (y1 + y2) * 0.5f;
      const float ex = cx + 0.3f * w * std::cos(a), ey = cy + 0.3f * h * std::sin(a);
      capability_scope line_smooth(GL_LINE_SMOOTH, true);
      capability_scope point_smooth(GL_POINT_SMOOTH, true);
      glLineWidth(3.0f);
      glPointSize(3.0f);
      gl_set_color(0.0f, 0.0f, 0.0f, 1.0f);
      draw_line(cx, cy, ex, ey);
      z.step(0.01f);
      gl_set_color(0.6f, 0.0f, 0.0f, 1.0f);
      draw_point(ex, ey);
      // Line width and point size are not covered by the two scopes above, so they are set back by
      // hand for whatever draws next.
      glLineWidth(1.0f);
      glPointSize(1.0f);
      break;
    }
    default:
      draw_previews(kind == face_kind_key ? 1.0f : 0.3f);
      break;
  }
}

void zvr_mapfacet::draw_previews(float low_fraction) {
  // Collecting is done only on frames whose number divides by 52. A face not drawn on such a frame
  // keeps its old list until it is drawn on a later one.
  if (frame_counter.load() % preview_refresh_frames == 0) {
    previews.clear();
    if (device) {
      // Has to run before the entry is looked up, since the list is taken from that entry. With no
      // entry the face's list stays empty.
      device->collect_previews(keyA, keyB);
      if (const t_iokey_entry* entry = device->find_entry(keyA, keyB)) previews = entry->previews;
    }
  }
  if (previews.empty()) return;
  const std::size_t n = previews.size();
  std::size_t shown = n - 1;
  if (get_hover_time() != 0) {
    // Clamped because a start later than the frame time would give a negative number, which turns
    // into a huge index as size_t.
    const int32_t elapsed = std::max(0, frame_time_ms.load() - preview_cycle_start);
    // Each preview shows for half a second: with three of them, 1200 ms picks index 2 and 1700 ms
    // wraps to 0. Without hovering the last one stays.
    shown = static_cast<std::size_t>(elapsed / preview_cycle_ms) % n;
  }
  const t_rect4f area{box.x1, box.y1, box.x2, box.y1 + (box.y2 - box.y1) * low_fraction};
  draw_textured_rect({0.0f, 0.0f, 1.0f, 1.0f}, area, previews[shown].texture, false, white_color, white_color);
}
