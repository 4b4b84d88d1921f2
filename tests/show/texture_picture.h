#pragma once
// A texture's level 0 read back as tightly packed RGBA bytes, for tests that
// compare composites pixel for pixel or with the pictures they should show.
#include <GL/glew.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zvr_stest {

struct t_picture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
  bool operator==(const t_picture& o) const { return width == o.width && height == o.height && rgba == o.rgba; }
  // Red, green, blue and alpha of the texel, row 0 at the bottom.
  std::array<int, 4> at(int x, int y) const {
    const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 4;
    return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
  }
};

inline t_picture read_back(uint32_t texture) {
  t_picture p;
  glBindTexture(GL_TEXTURE_2D, texture);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &p.width);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &p.height);
  p.rgba.resize(static_cast<std::size_t>(p.width) * p.height * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, p.rgba.data());
  glBindTexture(GL_TEXTURE_2D, 0);
  return p;
}

}  // namespace zvr_stest
