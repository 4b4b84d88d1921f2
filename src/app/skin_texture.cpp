/*
 * Checks the picture's header against the media cache's texture limit, decodes it to 32-bit pixels
 * and copies these into a texture from the cache's pool. Each stage runs only if the one before
 * gave a result, so the single test of the pixel pointer catches a failure at any of them. The
 * record is written last, so a failed load leaves it as it was.
 */
#include <GL/glew.h>

#include "app/skin_texture.h"

#include <string>

#include "core/freeimage_bitmap.h"
#include "core/logging.h"
#include "core/resource_paths.h"
#include "core/text_codec.h"
#include "media/globalmediacache.h"
#include "platform/picture_bounds.h"
// Last: it defines _WINDOWS_, which the toolkit headers take for a Windows build.
#include <FreeImage.h>

t_skin_texture_record g_skin_texture;

void zvr_load_skin_texture(t_skin_texture_record& skin) {
  const std::string path = to_bytes(resource_path("./skin/default_skin.png"));
  const FREE_IMAGE_FORMAT format = FreeImage_GetFIFFromFilename(path.c_str());
  const zvr_picture::t_check claimed = zvr_picture::check_file(
      path, format, zvr_picture::texture_bound(zvr_globalmediacache::max_texture_size));
  // A refused picture logs two errors: this message with the reason, then the general one below.
  if (claimed.state == zvr_picture::t_header_state::refused) log_error(claimed.message);
  t_freeimage_bitmap image(claimed.state != zvr_picture::t_header_state::fits ? nullptr
                                                                              : FreeImage_Load(format, path.c_str(), 0));
  t_freeimage_bitmap image32(image.get() ? FreeImage_ConvertTo32Bits(image.get()) : nullptr);
  // Points into image32's own memory, so that bitmap has to outlive the upload.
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
  // Fills storage the pooled texture must already have at this size. FreeImage keeps the bottom
  // row first, so the picture's bottom lands at texture coordinate 0.
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, pixels);
  // Only level 0 is filled here, and OpenGL's default minifying filter would sample mipmaps.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glBindTexture(GL_TEXTURE_2D, 0);
  skin.texture = texture;
  skin.width_f = static_cast<float>(width);
  skin.width = width;
  skin.height = height;
  skin.loaded = 1;
}
