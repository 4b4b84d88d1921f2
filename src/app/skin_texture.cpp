#include <GL/glew.h>

#include "app/skin_texture.h"

#include <string>

#include "core/logging.h"
#include "core/resource_paths.h"
#include "core/text_codec.h"
#include "media/globalmediacache.h"
// Last: it defines _WINDOWS_, which the toolkit headers take for a Windows build.
#include <FreeImage.h>

t_skin_texture_record g_skin_texture;

namespace {

// Frees a FreeImage bitmap on every way out.
class bitmap_holder {
 public:
  explicit bitmap_holder(FIBITMAP* bitmap) : bitmap_(bitmap) {}
  ~bitmap_holder() {
    if (bitmap_) FreeImage_Unload(bitmap_);
  }
  bitmap_holder(const bitmap_holder&) = delete;
  bitmap_holder& operator=(const bitmap_holder&) = delete;
  FIBITMAP* get() const { return bitmap_; }

 private:
  FIBITMAP* bitmap_;
};

}  // namespace

void zvr_load_skin_texture(t_skin_texture_record& skin) {
  const std::string path = to_bytes(resource_path("./skin/default_skin.png"));
  const FREE_IMAGE_FORMAT format = FreeImage_GetFIFFromFilename(path.c_str());
  bitmap_holder image(format == FIF_UNKNOWN ? nullptr : FreeImage_Load(format, path.c_str(), 0));
  bitmap_holder image32(image.get() ? FreeImage_ConvertTo32Bits(image.get()) : nullptr);
  const BYTE* pixels = image32.get() ? FreeImage_GetBits(image32.get()) : nullptr;
  if (!pixels) {
    log_error("cannot load skin texture");
    return;
  }
  const int32_t width = static_cast<int32_t>(FreeImage_GetWidth(image32.get()));
  const int32_t height = static_cast<int32_t>(FreeImage_GetHeight(image32.get()));
  const uint32_t texture = zvr_globalmediacache::get_pooled_texture(static_cast<uint32_t>(width),
                                                                     static_cast<uint32_t>(height), 2, 2, GL_RGBA);
  glBindTexture(GL_TEXTURE_2D, texture);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);  // 32-bit rows are whole words
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, pixels);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glBindTexture(GL_TEXTURE_2D, 0);
  skin.texture = texture;
  skin.width_f = static_cast<float>(width);
  skin.width = width;
  skin.height = height;
  skin.loaded = 1;
}
