/*
 * Paints a texture over the widget's background when the owner asks for it.
 */
#include "controls/textured_buttons.h"

#include "controls/control_drawing.h"
#include "core/textured_quad.h"

zvr_texturedbutton::~zvr_texturedbutton() = default;

void zvr_texturedbutton::draw_texture(unsigned int texture, double u, double v) {
  // The widget's draw is called directly, because this class's own draw is empty.
  zvr_widget::draw();
  z_offset_scope z;
  z.step(0.01f);
  const t_rect4f inset{box.x1 + 0.1f, box.y1 + 0.1f, box.x2 - 0.1f, box.y2 - 0.1f};
  draw_textured_rect({0.0f, 0.0f, static_cast<float>(u), static_cast<float>(v)}, inset, texture, false,
                     white_color, black_color);
}

zvr_layerpreviewbutton::~zvr_layerpreviewbutton() = default;
