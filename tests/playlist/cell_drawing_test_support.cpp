/*
 * Reads the bound framebuffer back from GL and writes it as a 24-bit PNG without alpha; false
 * means that the bitmap could not be allocated or the file not saved.
 */
#include "cell_drawing_test_support.h"

// FreeImage's header goes after every toolkit header.
#include <FreeImage.h>

namespace zvr_celltest {

bool offscreen_target::save_png(const std::string& path) const {
  std::vector<uint8_t> rgba(static_cast<size_t>(w_) * h_ * 4);
  // Four bytes a pixel meet GL's default pack alignment of 4, so the rows arrive without padding
  // at any width.
  glReadPixels(0, 0, w_, h_, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  FIBITMAP* picture = FreeImage_Allocate(w_, h_, 24);
  if (!picture) return false;
  for (int y = 0; y < h_; ++y) {
    BYTE* line = FreeImage_GetScanLine(picture, y);  // FreeImage rows go bottom up, as GL's
    for (int x = 0; x < w_; ++x) {
      const uint8_t* p = &rgba[(static_cast<size_t>(y) * w_ + x) * 4];
      line[x * 3 + FI_RGBA_RED] = p[0];
      line[x * 3 + FI_RGBA_GREEN] = p[1];
      line[x * 3 + FI_RGBA_BLUE] = p[2];
    }
  }
  const bool saved = FreeImage_Save(FIF_PNG, picture, path.c_str(), 0) != 0;
  FreeImage_Unload(picture);
  return saved;
}

}  // namespace zvr_celltest
