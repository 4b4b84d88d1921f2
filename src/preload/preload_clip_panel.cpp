#include <GL/glew.h>

#include <algorithm>
#include <cmath>

#include <wx/app.h>
#include <wx/intl.h>

#include "preload/preload_clip.h"
#include "controls/control_drawing.h"
#include "core/flat_shapes.h"
#include "core/float_compare.h"
#include "core/gl_state_cache.h"
#include "core/gl_viewport_state.h"
#include "core/matrix_stack.h"
#include "core/messagebox.h"
#include "core/textured_quad.h"
#include "media/cached_media.h"
#include "media/globalmediacache.h"
#include "media/media_kinds.h"
#include "show/layer.h"
#include "widgets/text_renderer.h"

namespace {

constexpr t_color4f k_control_grey{0.45f, 0.45f, 0.45f, 1.0f};
constexpr t_color4f k_preview_grey{0.25f, 0.25f, 0.25f, 1.0f};
constexpr t_color4f k_panel_black{0.0f, 0.0f, 0.0f, 1.0f};
constexpr t_color4f k_number_white{1.0f, 1.0f, 1.0f, 1.0f};
constexpr t_color4f k_hit_area{0.0f, 0.0f, 0.0f, 0.0f};
constexpr t_color4f k_veil{0.0f, 0.0f, 0.0f, 0.5f};

// Frames of a oneshot clip up to which closing its settings asks to reset a stopped speed.
constexpr uint32_t k_short_oneshot_frames = 124;

bool preview_is_real(uint32_t texture) {
  return texture != 0 && texture != zvr_globalmediacache::default_texture;
}

// The texture fitted into the rectangle with its aspect ratio kept, centred.
void draw_fitted(uint32_t texture, float aspect, const t_rect4f& r) {
  float w = r.x2 - r.x1, h = r.y2 - r.y1;
  if (w <= 0.0f || h <= 0.0f || !(aspect > 0.0f)) return;
  if (w / h > aspect)
    w = h * aspect;
  else
    h = w / aspect;
  const float cx = 0.5f * (r.x1 + r.x2), cy = 0.5f * (r.y1 + r.y2);
  draw_textured_rect({0.0f, 0.0f, 1.0f, 1.0f}, {cx - 0.5f * w, cy - 0.5f * h, cx + 0.5f * w, cy + 0.5f * h}, texture,
                     false, white_color, white_color);
}

void fill_panel(float x, float y, float w, float h, const t_color4f& colour) {
  gl_set_color(colour);
  fill_rect(x, y, x + w, y + h);
}

}  // namespace

int preload_number_font_size(float width_pixels) {
  if (width_pixels >= 54.0f) return 36;
  if (width_pixels >= 42.0f) return 24;
  return 14;
}

void zvr_preloadclip::update_tooltip() {
  set_label(settings_open ? wxString() : wxGetTranslation("Preload Clip: Click to Open Settings"));
}

// ---- opening and closing ----

void zvr_preloadclip::open_settings() {
  if (!settings_panel_built) create_settings_panel();
  // The clip's remembered panel size (its resize limits), from the top left;
  // the view scales it to its own panel, so no grip.
  const t_rect4f& stored = settings_panel.resize_limits;
  settings_panel.set_box(stored.x1, stored.y1, stored.x2, stored.y2);
  settings_panel.fix_width = settings_panel.fix_height = true;
  if (media) media->attach_widget(zvr_wptr<zvr_widget>(this));
  if (!settings_open) {
    position = position_indicator.getValue();
    position_slider.setValue(static_cast<float>(position));
    seek_to_position();
  }
  settings_open = true;
  settings_open_published.store(true);
  is_modified = true;
  update_tooltip();
}

void zvr_preloadclip::close_settings() {
  settings_open = false;
  settings_open_published.store(false);
  preview_countdown = 10;
  release_preview_texture();
  if (!media) return;
  position = position_indicator.getValue();
  position_slider.setValue(static_cast<float>(position));
  if (media->get_type() == media_kind::still_picture) {
    // A oneshot stop set the speed to 0; a still picture gets it back unasked.
    speed_slider.setValue(static_cast<float>((last_speed + 5.0) * 0.1));
  } else if (is_oneshot() && std::fabs(speed()) < k_float_tolerance && media->frame_count <= k_short_oneshot_frames) {
    zvr_messagebox box(wxTheApp ? wxTheApp->GetTopWindow() : nullptr,
                       wxGetTranslation("This clip is stopped (oneshot mode?). It will not play. Do you want to "
                                        "reset the speed?"),
                       wxGetTranslation("Reset Speed"), wxYES_NO);
    if (box.ShowModal() == wxID_YES) speed_slider.setValue(static_cast<float>((last_speed + 5.0) * 0.1));
  }
  update_tooltip();
}

// ---- preview ----

void zvr_preloadclip::update_preview(int32_t width, int32_t height, bool use_program) {
  if (!media) return;
  // The closed tile shows the stored position: its clip does not play.
  render_frame(false);
  zvr_previewable::render_preview(output_texture, *this, width, height, use_program);
  if (preview_is_real(preview_texture())) {
    preview_countdown = 0;
    media->detach_widget(zvr_wptr<zvr_widget>(this));
  }
}

// ---- the closed tile ----

void zvr_preloadclip::draw_compact() {
  // The tile shows the stored position; a seek only when it moved.
  const double shown = position_indicator.getValue();
  if (!fp_eq(shown, position)) {
    position = shown;
    position_slider.setValue(static_cast<float>(shown));
    seek_to_position();
  }

  if (preview_countdown > 0) {
    --preview_countdown;
    if (preview_countdown == 0) {
      if (media) media->detach_widget(zvr_wptr<zvr_widget>(this));
    } else {
      update_preview(128, 128, false);
    }
  }

  const float w = box.x2 - box.x1, h = box.y2 - box.y1;
  const float cx = 0.5f * (box.x1 + box.x2), cy = 0.5f * (box.y1 + box.y2);
  modelview_scope keep;
  matrix_translate(cx, cy, 0.0f);
  matrix_scale(scale, scale, scale);
  matrix_translate(-cx, -cy, 0.0f);

  // Scrolled out of the visible range: only the pick entry.
  const t_viewport4f& vp = canvas_viewport();
  const float top = std::max(screen_rect.y1, screen_rect.y2), bottom = std::min(screen_rect.y1, screen_rect.y2);
  if (vp.height > 0.0f && (top < vp.y || bottom > vp.y + vp.height)) {
    gl_set_color(k_hit_area);
    zvr_widget::draw();
    return;
  }

  z_offset_scope z;
  // The picture, inset by 4 pixels, in the middle band of the tile.
  if (preview_is_real(preview_texture()) && media && media->height > 0) {
    const float px = 4.0f * units_per_pixel_x(), py = 4.0f * units_per_pixel_y();
    const float inner_h = h - 2.0f * py;
    const t_rect4f band{box.x1 + px, box.y1 + py + 0.2f * inner_h, box.x2 - px, box.y1 + py + 0.8f * inner_h};
    draw_fitted(preview_texture(), static_cast<float>(media->width) / static_cast<float>(media->height), band);
  }
  z.step(0.01f);
  gl_set_color(k_veil);
  zvr_widget::draw();
  z.step(0.01f);

  if (button_row.empty() || w <= 0.0f) return;
  const float unit = w / static_cast<float>(button_row.size());
  matrix_translate(box.x1, box.y1, 0.0f);
  matrix_scale(unit, unit, unit);

  gl_set_color(k_number_white);
  const float screen_w = std::fabs(screen_rect.x2 - screen_rect.x1);
  if (g_glfont) g_glfont->draw_text_in_box(place_number_text, preload_number_font_size(screen_w), screen_rect, 1);
  z.step(0.01f);

  flipflop_button.toggle_state = static_cast<bool>(launched_layer);
  {
    modelview_scope row;
    for (const zvr_wptr<zvr_button>& b : button_row) {
      zvr_button* button = b.get();
      if (!button) continue;
      gl_set_color(k_control_grey);
      button->draw();
      matrix_translate(button->get_width(), 0.0f, 0.0f);
    }
  }
  z.step(0.01f);

  comment_button.set_x2(0.5f * w / unit);
  matrix_translate(0.0f, h / unit - comment_button.get_height(), 0.0f);
  gl_set_color(k_control_grey);
  comment_button.draw();
}

// ---- the settings view ----

void zvr_preloadclip::draw_settings() {
  gl_set_color(k_hit_area);
  zvr_widget::draw();

  const float W = std::fabs(screen_rect.x2 - screen_rect.x1);
  const float H = std::fabs(screen_rect.y2 - screen_rect.y1);
  if (W <= 90.0f || H <= 0.0f) return;
  const float a = (W - 30.0f) / 2.0f, b = (W - 50.0f) / 4.0f, u = (W - 90.0f) / 8.0f;
  const float layout_h = b + 2.0f * a + 40.0f;

  modelview_scope keep;
  z_offset_scope z;
  // One unit a pixel across the box, the layout's height scaled into it.
  matrix_translate(box.x1, box.y1, 0.0f);
  matrix_scale((box.x2 - box.x1) / W, (box.y2 - box.y1) / H * (H / layout_h), 1.0f);
  matrix_translate(10.0f, 10.0f, 0.0f);
  z.step(0.01f);

  // Bottom row: the placement column and the Close button, the layer and its panel.
  const float column_h = a + b + 10.0f;
  // A choice is laid out one unit high (its shown text and arrow follow
  // from that), so it is drawn scaled to 24 pixels.
  const auto draw_choice = [u](zvr_choice2& choice) {
    modelview_scope m;
    matrix_scale(24.0f, 24.0f, 1.0f);
    const float w = u / 24.0f;
    choice.box.x1 = choice.box.y1 = 0.0f;
    choice.box.y2 = 1.0f;
    // set_x2 rebuilds the rows: only when the width changed.
    if (!fp_eq(choice.box.x2, w)) choice.set_x2(w);
    gl_set_color(k_control_grey);
    choice.draw();
  };
  const auto draw_column = [&]() {
    modelview_scope m;
    fill_panel(0.0f, 0.0f, u, column_h, k_control_grey);
    matrix_translate(0.0f, column_h - 30.0f, 0.01f);
    draw_choice(layer_placement);
    matrix_translate(0.0f, -30.0f, 0.0f);
    draw_choice(track_placement);
    if (zvr_widget* close = bank_close_button.get()) {
      matrix_translate(0.0f, -30.0f, 0.0f);
      close->set_box(0.0f, 0.0f, u, 24.0f);
      gl_set_color(k_control_grey);
      close->draw();
    }
  };
  draw_column();

  {
    // The stored layer settings and their control panel.
    modelview_scope m;
    matrix_translate(u + 10.0f, 0.0f, 0.0f);
    fill_panel(0.0f, 0.0f, a - u - 10.0f, column_h, k_panel_black);
    matrix_translate(0.0f, 0.0f, 0.01f);
    const float s = std::min(a - u - 10.0f, column_h) / 10.0f;
    if (s > 0.0f) {
      modelview_scope n;
      matrix_scale(s, s, 1.0f);
      layer_settings->draw();
      layer_settings->draw_panel();
    }
  }

  {
    // The live clip over the checkerboard, its name strip on top.
    modelview_scope m;
    matrix_translate(a + 10.0f, 0.0f, 0.0f);
    fill_panel(0.0f, 0.0f, a, column_h, k_panel_black);
    render_frame();
    matrix_translate(0.0f, 0.0f, 0.01f);
    fill_panel(0.0f, 0.0f, a, column_h, k_preview_grey);
    const uint32_t checker = zvr_globalmediacache::pattern_texture;
    if (checker != 0) {
      matrix_translate(0.0f, 0.0f, 0.01f);
      draw_textured_rect({0.0f, 0.0f, a / 16.0f, column_h / 16.0f}, {0.0f, 0.0f, a, column_h}, checker, false,
                         white_color, white_color);
    }
    if (media && media->height > 0 && output_texture != 0) {
      matrix_translate(0.0f, 0.0f, 0.01f);
      draw_fitted(output_texture, static_cast<float>(media->width) / static_cast<float>(media->height),
                  {0.0f, 0.0f, a, column_h});
    }
    // The name strip and the slider strip as a card lays them out in the
    // clip's box, the box mapped onto this panel; both apply the pivot,
    // which is taken out first.
    const float bw = box.x2 - box.x1, bh = box.y2 - box.y1;
    if (bw > 0.0f && bh > 0.0f && scale > 0.0f) {
      matrix_translate(0.0f, 0.0f, 0.01f);
      matrix_scale(a / bw, column_h / bh, 1.0f);
      matrix_translate(-box.x1, -box.y1, 0.0f);
      matrix_scale(1.0f / scale, 1.0f / scale, 1.0f);
      matrix_translate(-transX, -transY, 0.0f);
      draw_button_strip();
      draw_controls();
    }
  }

  {
    // The clip's own settings panel above, across the whole width.
    modelview_scope m;
    matrix_translate(0.0f, column_h + 10.0f, 0.0f);
    fill_panel(0.0f, 0.0f, 2.0f * a + 10.0f, a - 10.0f, k_panel_black);
    matrix_translate(0.0f, 0.0f, 0.01f);
    const float s = (a - 10.0f) / std::max(settings_panel.get_height(), 1.0f);
    matrix_scale(s, s, 1.0f);
    matrix_translate(-settings_panel.box.x1, -settings_panel.box.y1, 0.0f);
    draw_settings_panel_here();
  }

  // Again above every panel, so an open choice list stays on top.
  z.step(0.05f);
  draw_column();
}

void zvr_preloadclip::draw_button_strip() {
  modelview_scope keep;
  matrix_translate(transX, transY, 0.0f);
  matrix_scale(scale, scale, scale);
  matrix_translate(box.x1, box.y2 - 0.625f, 0.0f);
  matrix_scale(1.0f, 0.625f, 1.0f);
  title_button.set_x2(box.x2 - box.x1);
  gl_set_color(k_control_grey);
  title_button.draw();
}
