#include <GL/glew.h>

#include "io/io_map_widget_picture.h"

#include <string>

#include "core/freeimage_bitmap.h"
#include "core/logging.h"
#include "core/text_codec.h"
#include "io/io_map_widget.h"
#include "media/globalmediacache.h"
#include "platform/picture_bounds.h"
// Last: it defines _WINDOWS_, which the toolkit headers take for a Windows build.
#include <FreeImage.h>

bool load_map_picture(const wxString& path, t_iomap_page& page) {
  const std::string file = to_bytes(path);
  const FREE_IMAGE_FORMAT format = FreeImage_GetFIFFromFilename(file.c_str());
  // The size alone: the faces are placed by it, the pixels are only needed
  // once the page shows, as a texture of that size.
  const zvr_picture::t_check claimed =
      zvr_picture::check_file(file, format, zvr_picture::texture_bound(zvr_globalmediacache::max_texture_size));
  if (claimed.state != zvr_picture::t_header_state::fits) {
    if (!claimed.message.empty()) log_error(claimed.message);
    return false;
  }
  const uint32_t width = claimed.width;
  const uint32_t height = claimed.height;
  page.width = width;
  page.height = height;
  page.picture_path = path;
  return true;
}

bool show_map_picture(t_iomap_page& page) {
  if (page.texture != 0) return true;
  if (page.picture_path.empty()) return false;
  const std::string file = to_bytes(page.picture_path);
  page.picture_path.clear();  // tried once, whatever comes of it
  const FREE_IMAGE_FORMAT format = FreeImage_GetFIFFromFilename(file.c_str());
  // The file may have changed since its size was read.
  const bool fits =
      zvr_picture::check_file(file, format, zvr_picture::texture_bound(zvr_globalmediacache::max_texture_size))
          .state == zvr_picture::t_header_state::fits;
  t_freeimage_bitmap image(fits ? FreeImage_Load(format, file.c_str(), 0) : nullptr);
  t_freeimage_bitmap image32(image.get() ? FreeImage_ConvertTo32Bits(image.get()) : nullptr);
  const BYTE* pixels = image32.get() ? FreeImage_GetBits(image32.get()) : nullptr;
  const uint32_t width = image32.get() ? FreeImage_GetWidth(image32.get()) : 0;
  const uint32_t height = image32.get() ? FreeImage_GetHeight(image32.get()) : 0;
  // The faces were placed for the size the header gave.
  if (!pixels || width != static_cast<uint32_t>(page.width) || height != static_cast<uint32_t>(page.height)) {
    log_error("cannot load skin texture");
    return false;
  }
  const uint32_t texture = zvr_globalmediacache::get_pooled_texture(
      width, height, pooled_texture::tag_held, pooled_texture::kind_uncompressed, GL_RGBA);
  // Read while a frame draws: the binding and the unpacking go back as they were.
  GLint bound = 0, alignment = 4;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
  glBindTexture(GL_TEXTURE_2D, texture);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);  // 32-bit rows are whole words
  // FreeImage keeps the bottom row first: texture row 0 is the picture's foot.
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height), GL_BGRA,
                  GL_UNSIGNED_INT_8_8_8_8_REV, pixels);
  glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
  page.texture = texture;
  return true;
}

void release_map_picture(uint32_t& texture) { zvr_globalmediacache::release_pooled_texture(texture); }
