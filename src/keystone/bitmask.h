#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include <wx/string.h>

#include "core/gl_names.h"
#include "core/undoable.h"
#include "core/weak_pointer.h"
#include "widgets/widget.h"

class zvr_keystone2element;
class TiXmlElement;

// Undo snapshot of a mask: its pixels packed by blockpack (LZF), or nothing.
struct t_bitmask_undo {
  std::shared_ptr<std::vector<unsigned char>> packed;
  int32_t width = 0, height = 0;
};

// The painted mask of the output: a picture of the render size that the
// renderer multiplies with the keystone picture (white lets it through,
// black blacks it out), carried by a type-4 element of its own so that it
// can be warped. Pixels are blue, green, red, alpha from the bottom row;
// painting writes one grey to blue, green and red and leaves alpha. The
// mask element is owned here. Main thread, GL context current for
// everything that touches the texture.
class zvr_bitmask : public zvr_widget, public zvr_undoable<t_bitmask_undo> {
 public:
  zvr_bitmask();
  ~zvr_bitmask() override;

  int32_t get_type_id() const override { return 36; }
  void on_mouse(const t_widget_mouse_event& event) override;
  void undo() override { zvr_undoable<t_bitmask_undo>::undo(); }
  void redo() override { zvr_undoable<t_bitmask_undo>::redo(); }
  t_bitmask_undo create_undo_snapshot() override;
  void restore_undo_snapshot(t_bitmask_undo snapshot) override;

  // White w x h, then reset; a side above 16384 or more than 512 MiB of
  // pixels is refused with K031 and the mask stays. 0 on a side leaves it without pixels.
  bool set_size(int32_t w, int32_t h);
  // White pixels, a new texture and a new mask element covering the output.
  void reset();
  // One dab of the tool at the mask position (mx, my in 0 ... 1); nothing at (-1, -1).
  void paint_dab();
  // Fills the polygon of the mask-coordinate corners with the paint value.
  void fill_polygon();
  // The mask with what the operation draws over it, rendered at the mask's
  // size (the unit square over it) and read back as its pixels.
  void render_into_mask(void (zvr_bitmask::*operation)());
  // The "crosshair_comment" setting in black, starting at the crosshair's mask pixel.
  void draw_crosshair_comment();

  // "Bitmask" with width, height, the packed pixels and the mask element.
  void save_xml(TiXmlElement* parent) override;
  // The first "Bitmask" child of parent; sizes, data and element checked (K031, K032).
  void load_xml(const TiXmlElement* parent, int32_t offset) override;
  // Picture export and import through FreeImage; false, with K033 or
  // K034 in the log, when the picture library refuses.
  bool save_file(const wxString& file_name);
  bool load_file(const wxString& file_name);

  // The output pass's hooks.
  uint32_t mask_texture() const { return texture.get(); }
  void draw_mask_element();
  void draw_tool_overlay(int32_t pen);
  // Every pixel white and the mask element over the whole output unwarped:
  // multiplying with the mask changes nothing. The pixels are looked at once
  // after each change.
  bool lets_everything_through() const;
  // The editor's picture of the mask: the mask element textured with the
  // mask at the preview opacity, unblended, so strokes show whatever plays.
  void draw_mask_preview();

  // The touched rectangle (x, y, w, h) of the last upload, for checks and the bench.
  std::array<int32_t, 4> last_upload{{0, 0, 0, 0}};

  int32_t width = 0, height = 0;
  std::vector<unsigned char> pixels;  // width x height x 4
  int32_t pen_weight = 100;  // percent
  int32_t pen_size = 150;    // pixels
  int32_t sharpness = 10;    // tenths of the fall-off exponent
  int32_t paint_value = 0;   // 0 ... 255
  int32_t tool = 0;          // 0 brush, 1 crosshair, 2 crosshair with comment, 3 polygon
  double mask_x = -1.0, mask_y = -1.0;      // mask position, 0 ... 1, (-1, -1) off the mask
  double cursor_x = 0.0, cursor_y = 0.0;    // in the widget, 0 ... 1
  std::vector<std::pair<double, double>> polygon_mask;    // corners in mask coordinates
  std::vector<std::pair<double, double>> polygon_cursor;  // the same in cursor coordinates
  float preview_opacity = 1.0f;
  std::shared_ptr<zvr_keystone2element> mask_element;
  zvr_gl_texture texture{nullptr};
  // A release at the cursor would close the polygon: within 40 widget pixels of its first point.
  bool polygon_closes_at_cursor() const;

 private:
  void upload(int32_t x, int32_t y, int32_t w, int32_t h);
  // The mask position under the widget point (x, y in 0 ... 1), (-1, -1) off the mask element.
  void set_mask_position_at(double x, double y);
  // Dabs along the way from the widget point (from_x, from_y) to the cursor,
  // the last at the cursor's mask position.
  void paint_stroke_to(double from_x, double from_y);
  // A brush press came and its release not yet: drags continue its stroke.
  bool stroke_on_ = false;
  // Whether every pixel is white; unknown after each change of the pixels (upload).
  mutable bool white_known = false;
  mutable bool all_white = false;
  void clear_polygon() {
    polygon_mask.clear();
    polygon_cursor.clear();
  }
};
