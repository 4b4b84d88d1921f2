/*
 * Makes still pictures and a cube model as test input, and reads back what was drawn from a GL
 * texture or an X window. Generated files are named by the caller, so reusing a name overwrites
 * the earlier file. The path from write_still goes to still_clip; capture_window fills the wxImage
 * that pixel and lit_share sample. A file or capture that fails comes back as an empty path, a
 * null clip or false.
 */
#include "output_pictures.h"

#include <GL/glew.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstdio>

#include "clips/clip.h"
#include "core/rect4f.h"
#include "media/globalmediacache.h"
#include "test_environment.h"

namespace zvr_test {

std::vector<uint8_t> read_texture_rgba(uint32_t texture, int w, int h) {
  std::vector<uint8_t> rgba(static_cast<std::size_t>(w) * h * 4);
  GLuint fbo = 0;
  glGenFramebuffers(1, &fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  // glReadPixels reads from a framebuffer, not from a texture, so level 0 of the texture is
  // attached to a temporary one.
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDeleteFramebuffers(1, &fbo);
  return rgba;
}

wxString write_still(const std::string& name, const t_rgb& colour, int w, int h) {
  // wxImage can save PNG only once its handler is registered; the check keeps repeated calls from
  // adding another.
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
  const wxString file = wxString::FromUTF8(scratch_directory() + "/" + name + ".png");
  wxImage picture(w, h);
  picture.SetRGB(wxRect(0, 0, w, h), static_cast<unsigned char>(colour[0]), static_cast<unsigned char>(colour[1]),
                 static_cast<unsigned char>(colour[2]));
  if (!picture.SaveFile(file, wxBITMAP_TYPE_PNG)) return {};
  return file;
}

std::unique_ptr<zvr_clip> still_clip(const wxString& file) {
  zvr_cached_media* medium = g_globalmediacache ? g_globalmediacache->get_media(file) : nullptr;
  if (!medium) return nullptr;
  auto clip = std::make_unique<zvr_clip>();
  clip->set_media(medium, true);
  return clip;
}

std::string write_cube_obj(const std::string& name, int shift_x) {
  const int faces[6][4][3] = {
      {{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}},     {{1, -1, -1}, {-1, -1, -1}, {-1, 1, -1}, {1, 1, -1}},
      {{-1, -1, -1}, {-1, -1, 1}, {-1, 1, 1}, {-1, 1, -1}}, {{1, -1, 1}, {1, -1, -1}, {1, 1, -1}, {1, 1, 1}},
      {{-1, 1, 1}, {1, 1, 1}, {1, 1, -1}, {-1, 1, -1}},     {{-1, -1, -1}, {1, -1, -1}, {1, -1, 1}, {-1, -1, 1}}};
  std::string text = "o cube\nvt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n";
  // Corners are written anew for each face, 24 in all, so face f owns the vertices 4f+1 to 4f+4.
  for (const auto& face : faces)
    for (const auto& v : face)
      text += "v " + std::to_string(v[0] + shift_x) + " " + std::to_string(v[1]) + " " + std::to_string(v[2]) + "\n";
  for (int f = 0; f < 6; ++f) {
    text += "f";
    // OBJ indices count from 1: face 1, corner 2 gives "7/3", the seventh vertex with the third
    // texture coordinate.
    for (int k = 0; k < 4; ++k) text += " " + std::to_string(4 * f + k + 1) + "/" + std::to_string(k + 1);
    text += "\n";
  }
  const std::string path = scratch_directory() + "/" + name + ".obj";
  FILE* f = std::fopen(path.c_str(), "w");
  if (!f) return {};
  std::fputs(text.c_str(), f);
  std::fclose(f);
  return path;
}

bool capture_window(unsigned long window, wxImage& picture, std::string& why) {
  if (std::system("command -v import >/dev/null 2>&1") != 0) {
    why = "no ImageMagick import";
    return false;
  }
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
  // The process id keeps test processes running side by side from overwriting each other's
  // capture.
  const std::string file = scratch_directory() + "/capture-" + std::to_string(::getpid()) + ".png";
  const std::string line = "import -window " + std::to_string(window) + " png24:" + file + " 2>/dev/null";
  if (std::system(line.c_str()) != 0) {
    why = "import failed: " + line;
    return false;
  }
  const bool loaded = picture.LoadFile(wxString::FromUTF8(file), wxBITMAP_TYPE_PNG);
  std::remove(file.c_str());
  if (!loaded) why = "the capture does not load";
  return loaded;
}

t_rgb pixel(const wxImage& picture, int x, int y) {
  return {picture.GetRed(x, y), picture.GetGreen(x, y), picture.GetBlue(x, y)};
}

bool near(const t_rgb& seen, const t_rgb& expected, int tolerance) {
  // The tolerance is inclusive: with 3, an expected 200 accepts 197 to 203.
  for (int c = 0; c < 3; ++c)
    if (std::abs(seen[c] - expected[c]) > tolerance) return false;
  return true;
}

double lit_share(const wxImage& picture, const t_rect4f& box) {
  const int h = picture.GetHeight();
  const int x1 = std::max(0, static_cast<int>(box.x1)), x2 = std::min(picture.GetWidth(), static_cast<int>(box.x2));
  // The box counts from the bottom but picture rows from the top, so y2 gives the first row: in a
  // picture 360 high, 10 to 50 becomes rows 310 to 349.
  const int y1 = std::max(0, h - static_cast<int>(box.y2)), y2 = std::min(h, h - static_cast<int>(box.y1));
  long lit = 0, all = 0;
  for (int y = y1; y < y2; ++y)
    for (int x = x1; x < x2; ++x) {
      const t_rgb p = pixel(picture, x, y);
      // The brightest channel decides: (0, 0, 9) is lit, (8, 8, 8) is not.
      if (std::max({p[0], p[1], p[2]}) > 8) ++lit;
      ++all;
    }
  // A box wholly outside the picture leaves no pixels to count and gives 0.
  return all > 0 ? static_cast<double>(lit) / static_cast<double>(all) : 0.0;
}

}  // namespace zvr_test
