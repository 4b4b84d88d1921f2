#include <GL/glew.h>

#include <algorithm>

#include "clips/clip.h"
#include "clips/clip_card_colours.h"
#include "clips/clip_links.h"
#include "controls/control_drawing.h"
#include "controls/control_links.h"
#include "core/float_compare.h"
#include "core/matrix_stack.h"
#include "core/textured_quad.h"
#include "core/time_format.h"
#include "media/cached_media.h"
#include "media/globalmediacache.h"

namespace {

// The clip's own frame: its pivot translation and uniform scale.
void enter_pivot(const zvr_clip& clip, bool with_z) {
  matrix_translate(clip.transX, clip.transY, with_z ? clip.transZ : 0.0f);
  matrix_scale(clip.scale, clip.scale, 1.0f);
}

bool is_placeholder_texture(uint32_t texture) {
  return texture == 0 || texture == zvr_globalmediacache::default_texture;
}

// The picture area of the card in screen pixels: inset by 4 pixels, the
// lower fifth left to the control strip and `top_share` of the rest to the header.
t_rect4f image_rect(const t_rect4f& s, float top_share) {
  const float bottom = (s.y1 + 4.0f) + 0.2f * ((s.y2 - 4.0f) - (s.y1 + 4.0f));
  const float top = (s.y2 - 4.0f) + top_share * (bottom - (s.y2 - 4.0f));
  return t_rect4f{s.x1 + 4.0f, bottom, s.x2 - 4.0f, top};
}

wxString frame_caption(int32_t frame, float frame_ms, const char* what) {
  return format_frame_timecode(frame, frame_ms) + " - " + wxString::Format("%d", frame) + " | " + what;
}

}  // namespace

void zvr_clip::draw() {
  if (get_flag()) {
    // Where the card was picked up, at the size it returns to.
    modelview_scope keep;
    matrix_translate(static_cast<float>(start_x), static_cast<float>(start_y), 0.0f);
    matrix_scale(base_scale, base_scale, 1.0f);
    gl_set_color(clip_card_colours::pickup_outline);
    outline_rect(box.x1, box.y1, box.x2, box.y2);
  }
  modelview_scope keep;
  enter_pivot(*this, true);
  pixel_ratio_x = pixel_ratio_y = 1.0;
  gl_set_color(clip_card_colours::body);
  zvr_widget::draw();
}

void zvr_clip::draw_outline() {
  modelview_scope keep;
  enter_pivot(*this, true);
  const auto& on_active_layer = clip_links().on_active_layer;
  const bool active = on_active_layer && on_active_layer(*this);
  gl_set_color(active ? clip_card_colours::active : clip_card_colours::outline);
  // Around the card and the settings panel to its right.
  outline_rect(box.x1, box.y1, box.x2 + settings_panel.get_width(), box.y2);
}

void zvr_clip::draw_header() {
  modelview_scope keep;
  enter_pivot(*this, true);
  matrix_translate(box.x1, box.y2 - 0.625f, 0.0f);
  matrix_scale(0.625f, 0.625f, 1.0f);
  // The caption is the owner's to draw.
  matrix_translate(title_button.get_width(), 0.0f, 0.0f);
  // A clip that a layer shows cannot be deleted.
  delete_button.set_enabled(layers.empty());
  gl_set_color(clip_card_colours::control);
  delete_button.draw();
  matrix_translate(delete_button.get_width(), 0.0f, 0.0f);
  gl_set_color(clip_card_colours::control);
  add_button.draw();
}

void zvr_clip::draw_preview() {
  if (media && output_texture == 0) render_frame();
  modelview_scope keep;
  enter_pivot(*this, true);
  // One checker texel covers 8 pixels.
  const float sw = screen_rect.x2 - screen_rect.x1, sh = screen_rect.y2 - screen_rect.y1;
  draw_textured_rect(t_rect4f{0.0f, 0.0f, sw / 16.0f, sh / 16.0f}, box, zvr_globalmediacache::pattern_texture, false,
                     white_color, white_color);
  if (!media) return;
  z_offset_scope z;
  z.step(0.01f);
  // A medium's own texture is drawn through its matrix; the caller's texture
  // matrix is back afterwards.
  matrix_mode(GL_TEXTURE);
  matrix_push();
  matrix_mode(GL_MODELVIEW);
  draw_texture_fitted(static_cast<int>(media->width), output_texture, static_cast<int>(media->height),
                      image_rect(screen_rect, 0.1f), [this] {
                        if (!direct_picture) return;
                        matrix_mode(GL_TEXTURE);
                        matrix_load_array(output_texture_matrix.data());
                        matrix_mode(GL_MODELVIEW);
                      });
  matrix_mode(GL_TEXTURE);
  matrix_pop();
  matrix_mode(GL_MODELVIEW);
}

void zvr_clip::draw_image(bool use_preview) {
  if (!media) return;
  if (is_placeholder_texture(preview_texture())) update_preview(128, 128, false);
  if (is_placeholder_texture(preview_texture())) return;
  const bool preview = use_preview && preview_width() != 0 && preview_height() != 0;
  draw_texture_fitted(static_cast<int>(media->width), preview ? preview_texture() : output_texture,
                      static_cast<int>(media->height), image_rect(screen_rect, 0.2f), [] {});
}

void zvr_clip::draw_controls() {
  modelview_scope keep;
  z_offset_scope z;
  enter_pivot(*this, false);
  z.step(0.01f);
  if (skin_texture.texture != 0 && skin_texture.width > 0.0f) {
    // The strip head's picture tells a stopped or looping clip from the other modes.
    modelview_scope head;
    matrix_translate(box.x1, box.y1 + 1.25f, 0.0f);
    matrix_scale(10.0f, 0.625f, 1.0f);
    const float mode = static_cast<float>(mode_slider.getValue());
    const bool plain = fp_eq(mode, 0.0f) || fp_eq(mode, 1.0f);
    const float w = skin_texture.width;
    const float t1 = plain ? 437.0f : 452.0f;
    draw_textured_rect(t_rect4f{0.0f, t1 / w, 240.0f / w, (t1 + 15.0f) / w}, t_rect4f{0.0f, 0.0f, 1.0f, 1.0f},
                       skin_texture.texture, false, white_color, white_color);
  }

  z.step(0.01f);
  {
    modelview_scope row;
    matrix_translate(box.x1, box.y1, 0.0f);
    matrix_scale(0.625f, 1.25f, 1.0f);
    for (zvr_slider* slider : {&keyin_slider, &keyout_slider, &position_slider, &speed_slider, &mode_slider}) {
      gl_set_color(clip_card_colours::control);
      slider->draw();
      matrix_translate(keyin_slider.get_width(), 0.0f, 0.0f);
    }
    gl_set_color(clip_card_colours::control);
    play_button.draw();
  }

  z.step(0.01f);
  {
    modelview_scope spin;
    matrix_translate(box.x1 + 3.75f, box.y1 + 0.625f, 0.0f);
    matrix_scale(1.25f, 0.625f, 1.0f);
    speed_spin.draw();
  }

  z.step(0.01f);
  // A standing clip offers to copy its position to a key point.
  if (speed_spin.target.get() == &position_indicator && fp_eq(static_cast<double>(speed()), 0.0)) {
    modelview_scope copy;
    matrix_translate(box.x1 + 3.75f, box.y1 + 1.25f, 0.0f);
    matrix_scale(1.0f, 0.625f, 1.0f);
    copy_choice.draw();
  }

  if (media) set_title(hover_caption());
}

wxString zvr_clip::hover_caption() {
  if (!media) return title_button.text;
  const float frame_ms = media->frame_time.load();
  const double frames = static_cast<double>(media->frame_count);
  // Both asked each time: a hover time also starts when it is read.
  const bool indicator = position_indicator.get_hover_time() != 0;
  if (position_slider.get_hover_time() != 0 || indicator)
    return frame_caption(static_cast<int32_t>(currentFrame), frame_ms, "POS");
  if (keyout_slider.get_hover_time() != 0)
    return frame_caption(static_cast<int32_t>((frames - 1.0) * keyout_slider.getValue()), frame_ms, "OUT");
  if (keyin_slider.get_hover_time() != 0)
    return frame_caption(static_cast<int32_t>(frames * keyin_slider.getValue()), frame_ms, "IN");
  if (mode_slider.get_hover_time() != 0) return "MODE - " + mode_slider.label;
  if (speed_slider.get_hover_time() != 0) return "SPEED - " + wxString::FromCDouble(static_cast<double>(speed()), 2);
  return media->get_display_name();
}
