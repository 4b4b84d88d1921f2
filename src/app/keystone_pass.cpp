/*
 * Settles, frees and loads GL objects for the keystone pass. Construction fits the configured
 * multisample count to the driver's limit, and destruction deletes the GL names the struct holds
 * as plain integers. The loader turns a picture file into a rectangle texture that the caller then
 * owns. All three call GL directly, so a context must be current for each.
 */
#include <GL/glew.h>

#include "app/keystone_pass.h"

#include <algorithm>
#include <string>
#include <system_error>
#include <filesystem>

#include "core/config.h"
#include "core/freeimage_bitmap.h"
#include "core/logging.h"
#include "core/singleton.h"
#include "media/globalmediacache.h"
#include "platform/picture_bounds.h"
#include "platform/resources_dir.h"
// Last: it defines _WINDOWS_, which the toolkit headers take for a Windows build.
#include <FreeImage.h>

namespace {

// Zero stands for no texture; resetting the name makes a second call do nothing.
void delete_texture(uint32_t& name) {
  if (name != 0) glDeleteTextures(1, &name);
  name = 0;
}

void delete_renderbuffer(uint32_t& name) {
  if (name != 0) glDeleteRenderbuffers(1, &name);
  name = 0;
}


}  // namespace

t_keystone_outputs::t_keystone_outputs() {
  SingletonAccessor<zvr_config> cfg;
  const int32_t requested = cfg->get_int("/performance/", "keystone_multisampling_size", 0);
  GLint max_samples = 0;
  glGetIntegerv(GL_MAX_SAMPLES, &max_samples);
  // With a driver limit of 8, a request of 16 gives 8 and a request of -2 gives 0.
  multisample_count = std::max(0, std::min<int32_t>(requested, max_samples));
  // The file says what the machine gives.
  cfg->set_int("/performance/", "keystone_multisampling_size", multisample_count);
}

t_keystone_outputs::~t_keystone_outputs() {
  delete_texture(output_rect_texture);
  delete_texture(dome_target_texture);
  delete_texture(warp_map);
  delete_texture(blend_map);
  delete_texture(black_level_map);
  delete_texture(pass_mask_texture);
  delete_renderbuffer(multisample_color_buffer);
  delete_renderbuffer(multisample_depth_buffer);
  if (multisample_fbo != 0) glDeleteFramebuffers(1, &multisample_fbo);
  multisample_fbo = 0;
}

uint32_t load_domeprojection_texture(const char* file_name) {
  const std::filesystem::path folder =
      std::filesystem::path(zvr_platform::resources_directory()) / "domeprojection";
  // The error code overload does not throw: a folder that cannot be made simply ends in the 0
  // returned below.
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  // A null name leaves the folder itself as the path, which is no regular file, so the result is
  // 0.
  const std::string path = (folder / (file_name ? file_name : "")).string();
  if (!std::filesystem::is_regular_file(path, ignored)) return 0;

  // The file's content decides the format; its extension is asked only when the content tells
  // nothing.
  FREE_IMAGE_FORMAT format = FreeImage_GetFileType(path.c_str(), 0);
  if (format == FIF_UNKNOWN) format = FreeImage_GetFIFFromFilename(path.c_str());
  if (format == FIF_UNKNOWN || !FreeImage_FIFSupportsReading(format)) return 0;
  // Runs before FreeImage_Load, so a picture refused here is never decoded.
  const zvr_picture::t_check claimed = zvr_picture::check_file(
      path, format, zvr_picture::texture_bound(zvr_globalmediacache::max_texture_size));
  if (claimed.state != zvr_picture::t_header_state::fits) {
    if (!claimed.message.empty()) log_error(claimed.message);
    return 0;
  }
  const t_freeimage_bitmap image(FreeImage_Load(format, path.c_str(), 0));
  // A failed load or conversion passes on as null, so the one test of pixels covers both.
  const t_freeimage_bitmap image32(image.get() ? FreeImage_ConvertTo32Bits(image.get()) : nullptr);
  const BYTE* pixels = image32.get() ? FreeImage_GetBits(image32.get()) : nullptr;
  if (!pixels) return 0;

  const auto width = static_cast<GLsizei>(FreeImage_GetWidth(image32.get()));
  const auto height = static_cast<GLsizei>(FreeImage_GetHeight(image32.get()));
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_RECTANGLE, texture);
  // 32-bit rows are whole words, bottom row first as GL has them.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glTexImage2D(GL_TEXTURE_RECTANGLE, 0, GL_RGBA, width, height, 0, GL_BGRA, GL_UNSIGNED_BYTE, pixels);
  glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // Leaves no rectangle texture bound on the active unit; an earlier binding is not restored.
  glBindTexture(GL_TEXTURE_RECTANGLE, 0);
  return texture;
}
