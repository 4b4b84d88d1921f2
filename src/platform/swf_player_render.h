#pragma once
#include <memory>

#include "platform/swf_player_shape.h"
#include "platform/swf_player_tessellate.h"

namespace zvr_platform {
namespace swf {

// What the player draws through. One display: begin, the meshes of every
// placed object from the lowest depth up, end.
class render_handler {
 public:
  virtual ~render_handler() = default;
  // The viewport in pixels of the bound framebuffer, the stage in twips and
  // its background (drawn only when the movie sets one).
  virtual void begin_display(int x, int y, int width, int height, int32_t x_min, int32_t x_max, int32_t y_min,
                             int32_t y_max, bool has_background, rgba background) = 0;
  // Triangles in the shape's twips, placed by `placement`, in the mesh's
  // paint changed by `colours`.
  virtual void draw_mesh(const mesh& triangles, const matrix& placement, const color_transform& colours) = 0;
  virtual void end_display() = 0;
  // A mask: the meshes drawn between begin_mask and end_mask are not shown
  // but clip everything drawn after, until the same meshes are drawn again
  // between begin_unmask and end_unmask. Masks nest. A handler that cannot
  // clip shows the masked objects whole and the mask not at all.
  virtual void begin_mask() = 0;
  virtual void end_mask() = 0;
  virtual void begin_unmask() = 0;
  virtual void end_unmask() = 0;
};

// The OpenGL handler: triangles into the bound framebuffer through a small
// shader of its own that paints flat colours, gradient ramps and bitmaps,
// masks in the framebuffer's stencil (when it has one), every GL state it
// changes given back at the end. GL context current,
// also when the handler goes (it deletes its textures and program).
std::unique_ptr<render_handler> create_render_handler_ogl();

// The handler displays go through; null: displays draw nothing. Not owned.
// Main thread.
void set_render_handler(render_handler* handler);
render_handler* get_render_handler();

}  // namespace swf
}  // namespace zvr_platform
