#include <GL/glew.h>

#include <algorithm>
#include <cstddef>
#include <cstring>

#include <wx/filefn.h>

#include "gl/render_output.h"
#include "app/render.h"
#include "core/config.h"
#include "core/freeimage_bitmap.h"
#include "core/heapmanager.h"
#include "core/logging.h"
#include "core/matrix_stack.h"
#include "core/process_state.h"
#include "core/singleton.h"
#include "core/text_codec.h"
#include "core/textured_quad.h"
#include "media/globalmediacache.h"
#include "platform/frame_publisher.h"
// Last: it defines _WINDOWS_, which the toolkit headers take for a Windows build.
#include <FreeImage.h>

namespace {

constexpr int32_t loopback_width = 640;
constexpr int32_t loopback_height = 480;

// Whether a relative name, taken part by part, never climbs above its folder.
bool stays_in_folder(const wxString& name) {
  int depth = 0;
  wxString part;
  for (std::size_t i = 0; i <= name.length(); ++i) {
    if (i < name.length() && name[i] != '/') {
      part += name[i];
      continue;
    }
    if (part == "..") {
      if (--depth < 0) return false;
    } else if (!part.empty() && part != ".") {
      ++depth;
    }
    part.clear();
  }
  return true;
}


// A block of the pooled allocator, given back on every way out.
class pooled_block {
 public:
  explicit pooled_block(std::size_t length) : data_(static_cast<unsigned char*>(heap_->cachemalloc(length))) {}
  ~pooled_block() { heap_->release(data_); }
  pooled_block(const pooled_block&) = delete;
  pooled_block& operator=(const pooled_block&) = delete;
  unsigned char* get() const { return data_; }

 private:
  SingletonAccessor<zvr_heapmanager> heap_;
  unsigned char* data_;
};

// The picture as a 24-bit PNG of its lower left rw x rh part; false when
// it cannot be read or written.
bool save_picture_png(uint32_t picture, int32_t rw, int32_t rh, const std::string& path) {
  GLint w = 0, h = 0;
  glBindTexture(GL_TEXTURE_2D, picture);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
  if (w < 1 || h < 1) {
    glBindTexture(GL_TEXTURE_2D, 0);
    return false;
  }
  // Rows padded to 4 bytes, as FreeImage keeps them; the alignment is set
  // here because other passes may have left it at 1.
  const std::size_t row = (static_cast<std::size_t>(w) * 3 + 3) & ~static_cast<std::size_t>(3);
  pooled_block buffer(row * static_cast<std::size_t>(h));
  if (!buffer.get()) {
    glBindTexture(GL_TEXTURE_2D, 0);
    return false;
  }
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_BGR, GL_UNSIGNED_BYTE, buffer.get());
  glBindTexture(GL_TEXTURE_2D, 0);

  const t_freeimage_bitmap whole(FreeImage_Allocate(w, h, 24));
  if (!whole.get()) return false;
  const std::size_t pitch = FreeImage_GetPitch(whole.get());
  for (GLint y = 0; y < h; ++y)  // both bottom row first
    std::memcpy(FreeImage_GetScanLine(whole.get(), y), buffer.get() + row * static_cast<std::size_t>(y),
                std::min(row, pitch));
  const int32_t cw = std::min<int32_t>(rw, w);
  const int32_t ch = std::min<int32_t>(rh, h);
  const t_freeimage_bitmap cut(FreeImage_Copy(whole.get(), 0, h - ch, cw, h));
  return cut.get() && FreeImage_Save(FIF_PNG, cut.get(), path.c_str(), PNG_DEFAULT);
}

}  // namespace

void zvr_render::output_taps() {
  bool open = true;
  {
    SingletonAccessor<zvr_config> cfg;
    open = cfg->get_bool("/media/virtual/", "open", true);
  }
  // A pending screenshot waits for the virtual device.
  if (!open) return;

  GLint saved_viewport[4] = {0, 0, 1, 1};
  glGetIntegerv(GL_VIEWPORT, saved_viewport);

  // 1. The loopback picture: the tap picture scaled into 640 x 480.
  if (loopback_texture == 0)
    loopback_texture = zvr_globalmediacache::get_pooled_texture(loopback_width, loopback_height,
                                                                pooled_texture::tag_held,
                                                                pooled_texture::kind_uncompressed, GL_RGBA);
  const uint32_t picture = tap_picture();
  t_picture_key key;
  loopback_key(picture, key);
  if (key.empty() || key != loopback_drawn_from) {
    fbo.bind();
    glDrawBuffer(GL_COLOR_ATTACHMENT0);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    fbo.attach_texture(GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, loopback_texture, 0, 0);
    glViewport(0, 0, loopback_width, loopback_height);
    glClear(GL_COLOR_BUFFER_BIT);
    draw_texture_over_viewport(picture);
  }
  loopback_drawn_from = key;

  // 2. No framebuffer stays bound.
  FramebufferObject::reset_bind_stack();

  int32_t w = 1, h = 1;
  zvr_get_render_size(w, h);
  // 3. Other programs.
  if (syphon_server) syphon_server->publish_frame_texture(picture, GL_TEXTURE_2D, 0, 0, w, h, w, h, false);

  // 4. The screenshot; a request is cleared whether or not the file could be written.
  if (screenshot_pending) {
    wxString path =
        screenshot_path(screenshot_name, screenshot_folder, frame_counter.load(), screenshot_absolute_allowed);
    // The frame counter starts again each run: a numbered name never
    // replaces an earlier run's picture.
    if (screenshot_name.empty()) path = next_free_path(path);
    if (path.empty()) {
      log_error("C004: Screenshot name leaves the screenshot folder, nothing written: " + screenshot_name);
    } else if (!save_picture_png(picture, w, h, to_bytes(path))) {
      log_error("C003: Cannot write screenshot " + path);
    }
    screenshot_pending = false;
    screenshot_absolute_allowed = false;
  }

  // 5.
  glViewport(saved_viewport[0], saved_viewport[1], saved_viewport[2], saved_viewport[3]);
}

void zvr_render::kept_picture_key(uint32_t picture, t_picture_key& key) const {
  key.clear();
  // Only the kept composite, still held and passed on unchanged, is known
  // not to have been drawn anew: any other picture may hold new pixels under
  // the same name.
  if (picture == 0 || picture != kept_output.texture() || final_effect_name != "0-No-Effect" ||
      !zvr_globalmediacache::pooled_texture_in_use(picture, pooled_texture::tag_held))
    return;
  key.add(picture);
  key.add(kept_output.serial());
}

void zvr_render::loopback_key(uint32_t picture, t_picture_key& key) const {
  kept_picture_key(picture, key);
  if (key.empty()) return;
  if (!zvr_globalmediacache::pooled_texture_in_use(loopback_texture, pooled_texture::tag_held)) {
    key.clear();
    return;
  }
  key.add(loopback_texture);
  add_drawing_state(key);
}

void zvr_render::add_drawing_state(t_picture_key& key) {
  GLfloat clear[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
  key.add(glIsEnabled(GL_BLEND) == GL_TRUE);
  for (const GLfloat c : clear) key.add(c);
}

void zvr_render::request_screenshot(const wxString& name, const wxString& folder, bool absolute_allowed) {
  screenshot_name = name;
  screenshot_folder = folder;
  screenshot_absolute_allowed = absolute_allowed;
  screenshot_pending = true;
}

wxString zvr_render::next_free_path(const wxString& path) {
  if (path.empty() || !wxFileExists(path)) return path;
  const wxString stem = path.EndsWith(".png") ? path.Left(path.size() - 4) : path;
  for (int k = 1;; ++k) {
    const wxString candidate = wxString::Format("%s_%d.png", stem, k);
    if (!wxFileExists(candidate)) return candidate;
  }
}

wxString zvr_render::screenshot_path(const wxString& name, const wxString& folder, int32_t frame,
                                     bool absolute_allowed) {
  if (name.StartsWith("/")) return absolute_allowed ? name : wxString();
  if (!stays_in_folder(name)) return {};

  wxString joined = name;
  if (!folder.empty()) joined = folder + (folder.EndsWith("/") ? "" : "/") + name;
  const int slash = joined.Find('/', true);
  const wxString directory = slash == wxNOT_FOUND ? wxString() : joined.Left(static_cast<std::size_t>(slash) + 1);
  wxString file = slash == wxNOT_FOUND ? joined : joined.Mid(static_cast<std::size_t>(slash) + 1);
  if (file.empty() || file == "." || file == "..") {
    if (file == "..") return directory + "../" + wxString::Format("Zorvander_Frame_%d.png", frame);
    return directory + wxString::Format("Zorvander_Frame_%d.png", frame);
  }
  const int dot = file.Find('.', true);
  if (dot != wxNOT_FOUND && dot > 0) file.Truncate(static_cast<std::size_t>(dot));
  return directory + file + ".png";
}
