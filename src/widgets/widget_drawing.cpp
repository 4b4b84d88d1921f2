// Drawing, scissor and pixel conversions of the widget base.
#include <GL/glew.h>

#include <algorithm>

#include "core/canvas_mouse.h"
#include "core/flat_shapes.h"
#include "core/float_compare.h"
#include "core/matrix_stack.h"
#include "core/process_state.h"
#include "core/scissor_state.h"
#include "widgets/pick_list.h"
#include "widgets/widget.h"

namespace {

// The canvas is this many units wide: at 1700 pixels, one unit is 100 pixels. Both axes use this
// width-based factor.
constexpr float canvas_units = 17.0f;


bool is_reference_colour(const t_color4f& c) {
  const t_color4f& r = zvr_widget::transparent_reference;
  return floats_equal(c.r, r.r) && floats_equal(c.g, r.g) && floats_equal(c.b, r.b) &&
         floats_equal(c.a, r.a);
}

// Restores a capability on every way out.
class capability_scope {
 public:
  capability_scope(unsigned int capability, bool enable)
      : capability_(capability), previous_(gl_set_enabled(capability, enable)) {}
  ~capability_scope() { gl_set_enabled(capability_, previous_); }
  capability_scope(const capability_scope&) = delete;
  capability_scope& operator=(const capability_scope&) = delete;

 private:
  unsigned int capability_;
  bool previous_;
};

// Makes (x, y, w, h) the scissor box and switches the test on.
bool apply_scissor(float x, float y, float w, float h) {
  scissor_set_box(x, y, w, h);  // GL only when the box changes
  return scissor_set_enabled(true);
}

}  // namespace

// Besides painting, this refreshes screen_rect, which the scissor methods, the resize markers and
// the mouse code read later, so they work from the last drawn position. The pick entry is made
// before the colour check: a widget in the reference colour paints nothing yet can still take the
// pointer.
void zvr_widget::draw() {
  const glm::mat4 modelview = matrix_get(GL_MODELVIEW_MATRIX);
  const t_frame_snapshot& frame = frame_snapshot();
  const t_window_point a = project_to_window(modelview, frame, box.x1, box.y1);
  const t_window_point b = project_to_window(modelview, frame, box.x2, box.y2);
  screen_rect = {a.x, a.y, b.x, b.y};

  // The pick rectangle, corners ordered so a mirrored box clips like any other.
  float px1 = std::min(a.x, b.x), py1 = std::min(a.y, b.y);
  float px2 = std::max(a.x, b.x), py2 = std::max(a.y, b.y);
  bool visible = true;
  const zvr_scissorstate& scissor = scissor_current();
  if (scissor.enabled) {
    const float sx2 = scissor.x + scissor.width, sy2 = scissor.y + scissor.height;
    // Strict comparisons let a touching edge through: with a scissor from 100 to 150, a box
    // starting at 150 stays visible with zero width.
    if (px1 > sx2 || px2 < scissor.x || py1 > sy2 || py2 < scissor.y) {
      visible = false;
    } else {
      px1 = std::max(px1, scissor.x);
      py1 = std::max(py1, scissor.y);
      px2 = std::min(px2, sx2);
      py2 = std::min(py2, sy2);
    }
  }
  // A widget clipped away entirely cannot be hit: it leaves no entry (a
  // (0, 0, 0, 0) entry would catch clicks at the canvas corner).
  if (visible && takes_pointer) pick_list_append({px1, py1, px2, py2, static_cast<double>(a.depth), id});

  const t_color4f colour = gl_current_color();
  if (is_reference_colour(colour)) return;
  // A widget with routes is filled redder: grey 0.5 becomes (0.5, 0.3, 0.3).
  if (has_routes()) gl_set_color(colour.r, colour.g - 0.2f, colour.b - 0.2f, colour.a);
  fill_rect(box.x1, box.y1, box.x2, box.y2);
}

void zvr_widget::draw_outline() { outline_rect(box.x1, box.y1, box.x2, box.y2); }

void zvr_widget::draw_highlight() {
  const wxPoint mouse = canvas_mouse_position();
  const double width = canvas_width > 0 ? static_cast<double>(canvas_width) : 1.0;
  const double px = mouse.x * 17.0 / width;
  // Mouse y counts down from the top, drawing counts up. The width divides here too, as units are
  // square: on a 1700 by 850 canvas, (850, 425) gives (8.5, 4.25).
  const double py = (canvas_height - mouse.y) * 17.0 / width;
  const float x1 = static_cast<float>(px - 0.15), y1 = static_cast<float>(py - 0.1);
  const float x2 = static_cast<float>(px + 0.15), y2 = static_cast<float>(py + 0.1);
  capability_scope no_depth(GL_DEPTH_TEST, false);
  gl_set_color(dark_grey);
  fill_rect(x1, y1, x2, y2);
  gl_set_color(light_grey);
  outline_rect(x1, y1, x2, y2);
}

void zvr_widget::draw_resize_markers() {
  const float sw = screen_rect.x2 - screen_rect.x1;
  const float sh = screen_rect.y2 - screen_rect.y1;
  if (sw == 0.0f || sh == 0.0f) return;  // no pixel size to work with
  // Box units per screen pixel: a box 2 units wide drawn over 200 pixels gives strips 0.01 units
  // thick.
  const float px = (box.x2 - box.x1) / sw;
  const float py = (box.y2 - box.y1) / sh;
  // The bits are 1 for the x2 side, 2 for y1, 4 for x1 and 8 for y2, a different order from
  // resize_flags. Each strip stops one pixel short of the corners.
  if (marker_sides & 1) fill_rect(box.x2 - px, box.y1 + py, box.x2, box.y2 - py);
  if (marker_sides & 2) fill_rect(box.x1 + px, box.y1, box.x2 - px, box.y1 + py);
  if (marker_sides & 4) fill_rect(box.x1, box.y1 + py, box.x1 + px, box.y2 - py);
  if (marker_sides & 8) fill_rect(box.x1 + px, box.y2 - py, box.x2 - px, box.y2);
}

bool zvr_widget::set_scissor() {
  return apply_scissor(screen_rect.x1, screen_rect.y1, screen_rect.x2 - screen_rect.x1,
                       screen_rect.y2 - screen_rect.y1);
}

bool zvr_widget::clip_scissor() {
  // The current box takes part even when the test is off.
  const zvr_scissorstate& s = scissor_current();
  const float sx2 = s.x + s.width, sy2 = s.y + s.height;
  const t_rect4f& r = screen_rect;
  if (r.x1 <= sx2 && s.x <= r.x2 && r.y1 <= sy2 && s.y <= r.y2) {
    // The overlap of both rectangles: a scissor of 0 to 100 and a widget of 50 to 150 give origin
    // 50 and size 50.
    const float left = std::max(r.x1, s.x), bottom = std::max(r.y1, s.y);
    const float right = std::min(r.x2, sx2), top = std::min(r.y2, sy2);
    return apply_scissor(left, bottom, right - left, top - bottom);
  }
  // Without overlap, an empty box with the test on lets no pixel through.
  return apply_scissor(0.0f, 0.0f, 0.0f, 0.0f);
}

void zvr_widget::scale_to_pixels(double a, double b) {
  const glm::mat4 m = matrix_get(GL_MODELVIEW_MATRIX);
  const double u = canvas_width / static_cast<double>(canvas_units);
  // Only the matrix diagonal is read, so the size holds for a modelview without rotation. At 100
  // pixels per unit, a box 2 wide at scale 1 measures 200, and a = 50 scales by 0.25.
  const double wx = static_cast<double>(box.x2 - box.x1) * m[0][0] * u;
  const double wy = static_cast<double>(box.y2 - box.y1) * m[1][1] * u;
  // A negative size keeps that axis, as does a box with no extent on screen.
  const double sx = (a < 0.0 || wx == 0.0) ? 1.0 : a / wx;
  const double sy = (b < 0.0 || wy == 0.0) ? 1.0 : b / wy;
  matrix_scale(static_cast<float>(sx), static_cast<float>(sy), 1.0f);
}

void zvr_widget::scale_pixels(double a, double b) {
  const glm::mat4 m = matrix_get(GL_MODELVIEW_MATRIX);
  const double u = canvas_width / static_cast<double>(canvas_units);
  const double ux = m[0][0] * u, uy = m[1][1] * u;
  matrix_translate(static_cast<float>(ux == 0.0 ? 0.0 : a / ux),
                   static_cast<float>(uy == 0.0 ? 0.0 : b / uy), 0.0f);
}

void zvr_widget::map_pixels_to_box(int32_t w, int32_t h, int32_t x, int32_t y) {
  matrix_mode(GL_MODELVIEW);
  matrix_load_identity();
  const float u = static_cast<float>(canvas_width) / canvas_units;
  const float bw = (box.x2 - box.x1) * u, bh = (box.y2 - box.y1) * u;
  const float sx = bw == 0.0f ? 1.0f : static_cast<float>(w) / bw;
  const float sy = bh == 0.0f ? 1.0f : static_cast<float>(h) / bh;
  // With a canvas of zero width the identity stays loaded, as x / u below would divide by zero.
  if (u == 0.0f) return;
  // Points are scaled first, so the shift must cancel box.x1 * sx. With u = 100, a box from 2 to
  // 4, w = 50 and x = 300, sx is 0.25 and the shift 2.5: the edges land at 3 and 3.5, pixels 300
  // and 350.
  matrix_translate(static_cast<float>(x) / u - box.x1 * sx, static_cast<float>(y) / u - box.y1 * sy,
                   1.0f);
  matrix_scale(sx, sy, 1.0f);
}

// Searches the entries draw() appended, so widgets are found where they were drawn. dispatch_mouse
// passes y counted up from the bottom.
std::deque<zvr_widget_id> zvr_widget::pick_at(int32_t x, int32_t y) {
  return pick_ids_at(pick_list_entries(), x, y);
}
