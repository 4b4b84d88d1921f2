// A browser entry's path, information texts and drawing.
#include <GL/glew.h>

#include "filebrowser/file_browser_entry.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <wx/intl.h>
#include "controls/control_drawing.h"
#include "controls/control_links.h"
#include "core/canvas_mouse.h"
#include "core/flat_shapes.h"
#include "core/gl_state_cache.h"
#include "core/matrix_stack.h"
#include "core/process_state.h"
#include "core/scissor_state.h"
#include "core/text_codec.h"
#include "core/textured_quad.h"
#include "filebrowser/file_browser_panel.h"
#include "filebrowser/file_name_parts.h"
#include "filebrowser/media_line.h"
#include "media/globalmediacache.h"
#include "widgets/text_renderer.h"

namespace {

// Draws one browser entry from the texts and the texture it keeps. set_path fixes the label and
// the folder flag; draw picks a layout by detail level and, at levels 1 and 2, has update_fileinfo
// poll for the file's record, build the lines and upload the thumbnail. The helpers place things
// from two rectangles, box in modelview units and screen_rect in pixels, joined by the
// units-per-pixel factors. The GL calls need a current context, those in the destructor too.
constexpr t_color4f k_label_colour{0.65f, 0.65f, 0.65f, 1.0f};
constexpr t_color4f k_white{1.0f, 1.0f, 1.0f, 1.0f};

bool folder_exists(const wxString& path) {
  std::error_code ec;
  return !path.empty() && std::filesystem::is_directory(to_bytes(path), ec);
}

}  // namespace

// The range must span the ids that make_context_menu gives out; a command outside it would not
// reach on_menu.
zvr_filebrowseritem::zvr_filebrowseritem(bool is_shortcut) : shortcut(is_shortcut) {
  Bind(wxEVT_MENU, &zvr_filebrowseritem::on_menu, this, 5999, 6008);
}

zvr_filebrowseritem::~zvr_filebrowseritem() {
  if (thumbnail_texture != 0) {
    // The filter is stored in the texture and returns to the pool with it. Left on the mipmap
    // filter of update_fileinfo, a borrower that uploads only level 0 would be shown this
    // thumbnail's smaller levels.
    glBindTexture(GL_TEXTURE_2D, thumbnail_texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glBindTexture(GL_TEXTURE_2D, 0);
    zvr_globalmediacache::release_pooled_texture(thumbnail_texture);
  }
}

float zvr_filebrowseritem::row_height(int level) { return level >= 2 ? 4.0f : (level == 1 ? 2.25f : 1.0f); }

int zvr_filebrowseritem::detail_level() const {
  if (shortcut) return 0;
  const zvr_filebrowserpanel* panel = zvr_filebrowserpanel::instance;
  return panel ? panel->detail_level() : 0;
}

void zvr_filebrowseritem::set_path(const wxString& path, bool parent_row) {
  entry_path = path;
  is_parent = parent_row;
  // The order of the tests matters: the parent row is ".." whatever its path, and a shortcut keeps
  // its full path, which draw shortens to the last part.
  if (parent_row)
    label = "..";
  else if (shortcut)
    label = path.empty() ? wxGetTranslation("This Mac") : path;
  else if (path.length() == 2 && path[1] == ':')
    label = path;
  else
    label = split_file_name(path).full_name;
  fileinfo = zvr_fileinfo();
  is_directory = folder_exists(path);
  size_line.clear();
  media_line.clear();
  dragged.clear();
}

void zvr_filebrowseritem::update_fileinfo() {
  // A valid record, or one no longer pending, ends the polling, so draws after that do not upload
  // again. Folders never ask, and so get no size line, media line or thumbnail.
  if (fileinfo.valid != 0 || fileinfo.pending == 0 || is_directory || entry_path.empty()) return;
  zvr_filebrowserpanel* panel = zvr_filebrowserpanel::instance;
  if (!panel) return;
  fileinfo = panel->files.get_fileinfo(entry_path);
  if (fileinfo.valid == 0) return;
  size_line = fileinfo.size_text;
  media_line = fileinfo_media_line(fileinfo);
  // A record that let its thumbnail go reads it back from its cache file.
  if (!fileinfo.pixels && fileinfo.pixel_bytes == zvr_fileinfo::k_pixel_bytes) zvr_fileinfo::load_thumbnail(fileinfo);
  if (!fileinfo.pixels) return;
  if (thumbnail_texture == 0)
    thumbnail_texture = zvr_globalmediacache::get_pooled_texture(256, 256, pooled_texture::tag_held,
                                                                 pooled_texture::kind_uncompressed, GL_RGBA);
  glBindTexture(GL_TEXTURE_2D, thumbnail_texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // Reads 256 x 256 x 3 = 196608 bytes, which the buffer must hold. Alignment 1 means rows of 768
  // bytes without padding; being context state, it goes back to GL's default of 4.
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 256, 256, GL_BGR, GL_UNSIGNED_BYTE, fileinfo.pixels.get());
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glGenerateMipmap(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, 0);
}

void zvr_filebrowseritem::draw_text(const wxString& text, int size, float dy_units) {
  if (!g_glfont || text.empty()) return;
  modelview_scope keep;
  matrix_translate(box.x1 + 5.0f * units_per_pixel_x(), box.y1 + dy_units, 0.0f);
  g_glfont->draw_text_in_box(text, size, screen_rect, 0);
}

void zvr_filebrowseritem::draw_label(float fraction) {
  // The corners of screen_rect may come in either order, hence min and fabs. The scissor cuts the
  // label at a fraction of the row: 300 pixels at 0.6 leave it 180.
  const float x1 = std::min(screen_rect.x1, screen_rect.x2), y1 = std::min(screen_rect.y1, screen_rect.y2);
  const float w = std::fabs(screen_rect.x2 - screen_rect.x1) * fraction, h = std::fabs(screen_rect.y2 - screen_rect.y1);
  zvr_scissorstate saved;
  push_scissor(saved, x1, y1, x1 + w, y1 + h);
  gl_set_color(k_label_colour);
  draw_text(label, 18, 0.0f);
  pop_scissor(saved);
}

void zvr_filebrowseritem::draw_skin_icon(float sx1, float sy1, float sx2, float sy2) {
  const float skin_w = skin_texture.width;
  // A width of 0 would divide by zero below. Both axes divide by the width, so the coordinates
  // presume a square texture.
  if (skin_w <= 0.0f) return;
  const capability_scope no_depth(GL_DEPTH_TEST, false);
  const float width_px = std::fabs(screen_rect.x2 - screen_rect.x1);
  const float s = std::max(std::fabs(screen_rect.y2 - screen_rect.y1), 2.0f);
  const float ux = units_per_pixel_x(), uy = units_per_pixel_y();
  // The icon is a square as high as the row, 5 pixels from the right edge: in a row of 300 by 40
  // pixels it runs from 255 to 295.
  const float x = box.x1 + (width_px - s - 5.0f) * ux;
  draw_textured_rect({sx1 / skin_w, sy1 / skin_w, sx2 / skin_w, sy2 / skin_w}, {x, box.y1, x + s * ux, box.y1 + s * uy},
                     skin_texture.texture, false, k_white, k_white);
}

void zvr_filebrowseritem::draw_folder_icon() {
  if (is_directory) draw_skin_icon(436.0f, 0.0f, 499.0f, 64.0f);
}

void zvr_filebrowseritem::draw_thumbnail() {
  if (thumbnail_texture == 0) return;
  const capability_scope no_depth(GL_DEPTH_TEST, false);
  const float width_px = std::fabs(screen_rect.x2 - screen_rect.x1);
  // A 4:3 picture with 8 pixels free above and below: a row 64 pixels high gives height 48 and
  // width 64. The floor of 8 keeps the size positive in low rows.
  const float h = std::max(std::fabs(screen_rect.y2 - screen_rect.y1) - 16.0f, 8.0f), w = h * 4.0f / 3.0f;
  const float ux = units_per_pixel_x(), uy = units_per_pixel_y();
  const float x = box.x1 + (width_px - w - 4.0f) * ux, y = box.y1 + 8.0f * uy;
  glLineWidth(1.0f);
  draw_textured_rect({0.0f, 0.0f, 1.0f, 1.0f}, {x, y, x + w * ux, y + h * uy}, thumbnail_texture, true,
                     {0.45f, 0.45f, 0.45f, 1.0f}, {0.75f, 0.75f, 0.75f, 1.0f});
}

void zvr_filebrowseritem::draw() {
  const int level = detail_level();
  set_y2(row_height(level));
  modelview_scope keep;
  if (shortcut) {
    z_offset_scope z;
    z.step(0.01f);
    zvr_widget::draw();
    gl_set_color(k_white);
    const int slash = label.Find('/', true);
    draw_text(slash == wxNOT_FOUND ? label : label.substr(static_cast<size_t>(slash) + 1), 18, 0.0f);
    return;
  }
  if (get_hover_time() != 0) shift_current_colour(0.1f);
  if (level == 2) {
    update_fileinfo();
    zvr_widget::draw();
    {
      // The name is raised by 0.75 units, the media line stays and the size line goes down by
      // 0.75. The scope undoes the raise before the icon is placed.
      modelview_scope up;
      matrix_translate(0.0f, 0.75f, 0.0f);
      draw_label(0.6f);
    }
    draw_folder_icon();
    if (fileinfo.valid == 0) return;
    gl_set_color(k_label_colour);
    draw_text(media_line, 14, 0.0f);
    draw_text(size_line, 14, -0.75f);
    if (std::fabs(screen_rect.x2 - screen_rect.x1) > 200.0f) {
      if (fileinfo.width != 0 && fileinfo.height != 0)
        draw_thumbnail();
      else if (fileinfo.format.empty() && !fileinfo.audio_format.empty())
        draw_skin_icon(313.0f, 64.0f, 370.0f, 119.0f);
    }
  } else if (level == 1) {
    update_fileinfo();
    zvr_widget::draw();
    draw_label(0.85f);
    draw_folder_icon();
    if (!is_directory && fileinfo.valid != 0) {
      gl_set_color(k_label_colour);
      draw_text(size_line + " " + media_line, 14, -0.75f);
    }
  } else {
    zvr_widget::draw();
    draw_label(0.85f);
    draw_folder_icon();
  }
}

void zvr_filebrowseritem::draw_highlight() {
  if (shortcut) return;
  const zvr_filebrowserpanel* panel = zvr_filebrowserpanel::instance;
  modelview_scope keep;
  matrix_load_identity();
  const capability_scope no_depth(GL_DEPTH_TEST, false);
  const wxPoint mouse = canvas_mouse_position();
  const float cw = static_cast<float>(std::max(1, canvas_width.load()));
  const float ch = static_cast<float>(canvas_height.load());
  const float bw = box.x2 - box.x1, bh = box.y2 - box.y1;
  // Maps the pointer to a canvas 17 units wide. Both axes divide by the width, which keeps units
  // square, and y is flipped: on a 1700 by 1000 canvas (850, 600) becomes (8.5, 4.0).
  matrix_translate(-0.1f * bw + static_cast<float>(mouse.x) * 17.0f / cw,
                   -0.1f * bh + (ch - static_cast<float>(mouse.y)) * 17.0f / cw, 0.01f);
  matrix_scale(0.75f, 0.25f, 1.0f);
  const int n = std::clamp(static_cast<int>(panel ? panel->selection.size() : 0), 1, 5);
  {
    modelview_scope copies;
    // Starts n steps out so that the last copy lands at offset 0, where the label goes. With three
    // selected the offsets are 0.6, 0.3 and 0 and the alphas 0.4, 0.5 and 0.6.
    matrix_translate(0.3f * static_cast<float>(n), -0.3f * static_cast<float>(n), 0.0f);
    float alpha = 0.7f - 0.1f * static_cast<float>(n);
    for (int i = 0; i < n; ++i) {
      matrix_translate(-0.3f, 0.3f, 0.0f);
      gl_set_color(0.45f, 0.45f, 0.45f, alpha);
      fill_rect(box.x1, box.y1, box.x2, box.y2);  // no pick entry: the drop target stays what lies below
      alpha += 0.1f;
    }
    gl_set_color(1.0f, 1.0f, 1.0f, 0.6f);
    draw_text(label, 18, 0.0f);
  }
}
