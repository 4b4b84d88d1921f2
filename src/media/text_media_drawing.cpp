// GLEW before any GL header.
#include <GL/glew.h>

#include "media/text_media.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#include <wx/bitmap.h>
#include <wx/brush.h>
#include <wx/dcmemory.h>
#include <wx/image.h>

#include "core/config.h"
#include "core/heapmanager.h"
#include "core/logging.h"
#include "core/singleton.h"
#include "media/globalmediacache.h"
#include "media/text_media_state.h"

namespace {

constexpr char k_section[] = "/media/text/";

int32_t next_power_of_two(int32_t n) {
  int32_t p = 1;
  while (p < n) p <<= 1;
  return p;
}

int32_t setting(const char* key, int def) {
  SingletonAccessor<zvr_config> cfg;
  return cfg->get_int(k_section, key, def);
}

void reset_unpack_state() {
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
  glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
}

// The background buffer and its first upload over the whole shared texture.
void make_shared_state(t_text_shared_state& s) {
  text_render_size(s.width, s.height);
  s.texture = zvr_globalmediacache::get_pooled_texture(static_cast<uint32_t>(s.width), static_cast<uint32_t>(s.height),
                                                       pooled_texture::tag_held, pooled_texture::kind_uncompressed,
                                                       GL_RGBA);
  s.dirty_x = 0;
  s.dirty_y = 0;
  s.dirty_width = s.width;
  s.dirty_height = s.height;

  const wxColour background = zvr_cachedtext::get_background_colour();
  const uint8_t alpha = static_cast<uint8_t>(setting("text_bg_alpha", 255));
  const std::size_t bytes = static_cast<std::size_t>(next_power_of_two(s.width)) * 4u *
                            static_cast<std::size_t>(next_power_of_two(s.height));
  SingletonAccessor<zvr_heapmanager> heap;
  auto* block = static_cast<uint8_t*>(heap->cachemalloc(bytes));
  // Without the block there is nothing to paint back with; texts then only overwrite.
  if (!block) return;
  for (std::size_t i = 0; i < bytes; i += 4) {
    block[i] = background.Blue();
    block[i + 1] = background.Green();
    block[i + 2] = background.Red();
    block[i + 3] = alpha;
  }
  GLuint buffer = 0;
  glGenBuffers(1, &buffer);
  s.fill_buffer = buffer;
  glBindBuffer(GL_PIXEL_UNPACK_BUFFER, buffer);
  glBufferData(GL_PIXEL_UNPACK_BUFFER, static_cast<GLsizeiptr>(bytes), block, GL_STATIC_DRAW);
  reset_unpack_state();
  glBindTexture(GL_TEXTURE_2D, s.texture);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, s.width, s.height, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
  glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
  glBindTexture(GL_TEXTURE_2D, 0);
  heap->release(block);
}

// Paints the background back over what the last drawn text wrote.
void restore_dirty_region(const t_text_shared_state& s) {
  if (s.fill_buffer == 0) return;
  const int32_t x0 = std::max(s.dirty_x, 0);
  const int32_t y0 = std::max(s.dirty_y, 0);
  const int32_t x1 = std::min(s.dirty_x + s.dirty_width, s.width);
  const int32_t y1 = std::min(s.dirty_y + s.dirty_height, s.height);
  if (x1 <= x0 || y1 <= y0) return;
  reset_unpack_state();
  glBindBuffer(GL_PIXEL_UNPACK_BUFFER, s.fill_buffer);
  glBindTexture(GL_TEXTURE_2D, s.texture);
  glTexSubImage2D(GL_TEXTURE_2D, 0, x0, y0, x1 - x0, y1 - y0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
  glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
}

int label_alignment(int32_t horizontal) {
  switch (horizontal) {
    case 1:
      return wxALIGN_CENTRE;
    case 2:
      return wxALIGN_RIGHT;
    default:
      return wxALIGN_LEFT;
  }
}

}  // namespace

zvr_cachedtext::zvr_cachedtext() {
  t_text_shared_state& s = text_shared_state();
  // The pool emptied (a new GL context in tests): its names are gone, and
  // the old buffer name may belong to another context, so it is not deleted.
  if (s.texture != 0 && !zvr_globalmediacache::pooled_texture_in_use(s.texture, pooled_texture::tag_held)) {
    s.texture = 0;
    s.fill_buffer = 0;
  }
  if (s.texture == 0) make_shared_state(s);
}

zvr_cachedtext::~zvr_cachedtext() { delete_display_list(); }

void zvr_cachedtext::delete_display_list() {
  if (display_list != 0) glDeleteLists(display_list, 1);
  display_list = 0;
}

uint32_t zvr_cachedtext::shared_texture() { return text_shared_state().texture; }

void zvr_cachedtext::get_shared_size(int32_t& shared_width, int32_t& shared_height) {
  shared_width = text_shared_state().width;
  shared_height = text_shared_state().height;
}

void zvr_cachedtext::release_shared_state() {
  t_text_shared_state& s = text_shared_state();
  if (s.texture != 0) zvr_globalmediacache::release_pooled_texture(s.texture);
  s.texture = 0;
  if (s.fill_buffer != 0) {
    const GLuint buffer = s.fill_buffer;
    glDeleteBuffers(1, &buffer);
  }
  s.fill_buffer = 0;
  s.width = s.height = 0;
  s.dirty_x = s.dirty_y = s.dirty_width = s.dirty_height = 0;
}

namespace {

// Render sizes a text may reach in either direction.
constexpr int32_t k_text_screens = 4;

}  // namespace

bool zvr_cachedtext::render_text() {
  wxBitmap scratch(100, 100);
  wxMemoryDC dc(scratch);
  dc.SetFont(get_font());
  if (text.empty()) text = " ";
  text.Replace(";", "\n");
  wxCoord w = 0;
  wxCoord h = 0;
  dc.GetMultiLineTextExtent(text, &w, &h);
  w = std::max<wxCoord>(w, 1);
  h = std::max<wxCoord>(h, 1);
  // Beyond the shared texture the text is cut off: a few render sizes of it
  // are the most any anchoring shows, the rest (an OSC peer's thousands of
  // lines) would only take memory.
  int32_t render_w = 1, render_h = 1;
  text_render_size(render_w, render_h);
  const int64_t widest = int64_t{k_text_screens} * std::max(1, render_w);
  const int64_t tallest = int64_t{k_text_screens} * std::max(1, render_h);
  if (w > widest || h > tallest) {
    log_error(wxString::Format("ME018: Text refused: it is %d x %d pixels, past %d screens of the render size of "
                               "%d x %d",
                               static_cast<int>(w), static_cast<int>(h), k_text_screens, render_w, render_h));
    return false;
  }
  delete_display_list();
  pixels.clear();

  const std::size_t count = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
  // wxImage takes the block over and frees it with free().
  auto* rgb = static_cast<unsigned char*>(std::calloc(count, 3));
  if (!rgb) return true;
  wxBitmap picture(wxImage(w, h, rgb, false));
  // Wider than the toolkit's surfaces go: as when the image memory is missing.
  if (!picture.IsOk()) return true;
  dc.SelectObject(picture);
  const wxColour background = get_background_colour();
  const wxColour foreground = get_foreground_colour();
  dc.SetBackground(wxBrush(background));
  dc.Clear();
  dc.SetTextForeground(foreground);
  dc.DrawLabel(text, wxRect(0, 0, w, h), label_alignment(setting("text_Halignment", 1)));
  dc.SelectObject(wxNullBitmap);
  const wxImage drawn = picture.ConvertToImage().Mirror(false);

  try {
    pixels.resize(count * 4);
  } catch (const std::bad_alloc&) {
    log_info("ME007: No memory left for text creation ");
    return true;
  }
  const uint8_t background_alpha = static_cast<uint8_t>(setting("text_bg_alpha", 255));
  const unsigned char* source = drawn.GetData();
  for (std::size_t i = 0; i < count; ++i) {
    const unsigned char r = source[i * 3];
    const unsigned char g = source[i * 3 + 1];
    const unsigned char b = source[i * 3 + 2];
    uint8_t* out = &pixels[i * 4];
    out[0] = r;
    out[1] = g;
    out[2] = b;
    // Anti-aliased edges are not the exact text colour and take the background's alpha.
    const bool ink = r == foreground.Red() && g == foreground.Green() && b == foreground.Blue();
    out[3] = ink ? 255 : background_alpha;
  }
  text_width = w;
  text_height = h;
  rendered_height = h;
  return true;
}

void zvr_cachedtext::place_text(int32_t& skip_columns, int32_t& skip_rows) {
  const t_text_shared_state& s = text_shared_state();
  const int32_t horizontal = setting("text_Halignment", 1);
  const int32_t vertical = setting("text_Valignment", 1);
  const int32_t anchor_h = setting("text_anchorH", 0);
  const int32_t anchor_v = setting("text_anchorV", 20);
  int32_t x = position_x;
  int32_t y = position_y;
  if (vertical == 0) y = s.height - anchor_v - rendered_height;
  if (vertical == 1) y = anchor_v;
  if (horizontal == 0) x = anchor_h;
  if (horizontal == 1) x = anchor_h + s.width / 2 - text_width / 2;
  if (horizontal == 2) x = anchor_h + s.width - text_width;
  skip_columns = x < 0 ? -x : 0;
  skip_rows = y < 0 ? -y : 0;
  position_x = std::max(x, 0);
  position_y = std::max(y, 0);
  text_height = rendered_height - skip_rows;
}

void zvr_cachedtext::compile_upload(int32_t skip_columns, int32_t skip_rows) {
  const t_text_shared_state& s = text_shared_state();
  const int32_t upload_width = std::min(text_width - skip_columns, s.width - position_x);
  const int32_t upload_height = std::min(text_height, s.height - position_y);
  display_list = glGenLists(1);
  // The pixels come from memory, not from a buffer someone left bound.
  glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
  // Pixel-store state is read while the list is compiled, not when it runs.
  GLint alignment = 4;
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, text_width);
  glPixelStorei(GL_UNPACK_SKIP_PIXELS, skip_columns);
  glPixelStorei(GL_UNPACK_SKIP_ROWS, skip_rows);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  if (display_list != 0) glNewList(display_list, GL_COMPILE_AND_EXECUTE);
  glBindTexture(GL_TEXTURE_2D, s.texture);
  if (upload_width > 0 && upload_height > 0 && !pixels.empty())
    glTexSubImage2D(GL_TEXTURE_2D, 0, position_x, position_y, upload_width, upload_height, GL_RGBA,
                    GL_UNSIGNED_BYTE, pixels.data());
  glBindTexture(GL_TEXTURE_2D, 0);
  if (display_list != 0) glEndList();
  reset_unpack_state();
  glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
  // The list holds its own copy.
  std::vector<uint8_t>().swap(pixels);
}

void zvr_cachedtext::get_texture(uint32_t& frame_texture, const zvr_wptr<zvr_widget>&, int32_t) {
  t_text_shared_state& s = text_shared_state();
  if (s.texture == 0) {
    frame_texture = zvr_globalmediacache::default_texture;
    return;
  }
  frame_texture = s.texture;
  restore_dirty_region(s);
  if (display_list != 0) {
    glCallList(display_list);
  } else {
    int32_t skip_columns = 0;
    int32_t skip_rows = 0;
    place_text(skip_columns, skip_rows);
    compile_upload(skip_columns, skip_rows);
  }
  // Also after the compiling draw: otherwise the next text drawn would paint
  // back the region before this one and leave this text's pixels standing.
  s.dirty_x = position_x;
  s.dirty_y = position_y;
  s.dirty_width = text_width;
  s.dirty_height = text_height;
}
