#include <GL/glew.h>

#include "io/io_map_widget_picture.h"

#include <string>

#include "core/freeimage_bitmap.h"
#include "core/text_codec.h"
#include "io/io_map_widget.h"
#include "media/globalmediacache.h"
// Last: it defines _WINDOWS_, which the toolkit headers take for a Windows build.
#include <FreeImage.h>

bool load_map_picture(const wxString& path, t_iomap_page& page) {
  const std::string file = to_bytes(path);
  const FREE_IMAGE_FORMAT format = FreeImage_GetFIFFromFilename(file.c_str());
  t_freeimage_bitmap image(format == FIF_UNKNOWN ? nullptr : FreeImage_Load(format, file.c_str(), 0));
  t_freeimage_bitmap image32(image.get() ? FreeImage_ConvertTo32Bits(image.get()) : nullptr);
  const BYTE* pixels = image32.get() ? FreeImage_GetBits(image32.get()) : nullptr;
  if (!pixels) return false;
  const uint32_t width = FreeImage_GetWidth(image32.get());
  const uint32_t height = FreeImage_GetHeight(image32.get());
  const uint32_t texture = zvr_globalmediacache::get_pooled_texture(
      width, height, pooled_texture::tag_held, pooled_texture::kind_uncompressed, GL_RGBA);
  glBindTexture(GL_TEXTURE_2D, texture);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);  // 32-bit rows are whole words
  // FreeImage keeps the bottom row first: texture row 0 is the picture's foot.
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height), GL_BGRA,
                  GL_UNSIGNED_INT_8_8_8_8_REV, pixels);
  glBindTexture(GL_TEXTURE_2D, 0);
  page.texture = texture;
  page.width = width;
  page.height = height;
  return true;
}

void release_map_picture(uint32_t& texture) { zvr_globalmediacache::release_pooled_texture(texture); }
