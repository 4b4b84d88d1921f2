/*
 * Grabs the output as RGBA, runs it through the colour matrix and uploads the corrected bytes as
 * the preview, handing the same bytes to the caller.
 */
#include "keystone/colour_grabber.h"

#include <GL/glew.h>

#include <tinyxml.h>

zvr_keystone2grabber_colour::zvr_keystone2grabber_colour(int32_t type) : zvr_keystone2grabber(type) {
  colour_matrix.set_x2(19.6f);
  colour_matrix.set_y2(4.7f);
  grabber.rgba = true;
}

zvr_keystone2grabber_colour::~zvr_keystone2grabber_colour() { set_grab_size(0, 0); }

void zvr_keystone2grabber_colour::set_grab_size(int32_t width, int32_t height) {
  // The matrix keeps one level per grabbed byte and walks the buffer by that count, so both sizes
  // must change together.
  colour_matrix.resize_state(width, height);
  zvr_keystone2grabber::set_grab_size(width, height);
}

bool zvr_keystone2grabber_colour::bind_preview_texture() {
  glBindTexture(GL_TEXTURE_2D, preview_texture);
  return true;
}

std::size_t zvr_keystone2grabber_colour::grab_corrected(std::vector<uint8_t>& rgba) {
  zvr_grab_output(*this);
  const auto [w, h] = get_grab_size();
  if (w <= 0 || h <= 0) return 0;
  const std::size_t pixels = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
  rgba.assign(pixels * 4, 0);
  if (!read_grabbed_pixels(rgba.data())) return 0;
  // apply only moves the stored levels; write_bytes then overwrites the raw grab with them.
  colour_matrix.apply(rgba.data());
  colour_matrix.write_bytes(rgba.data());
  zvr_upload_preview(preview_texture, w, h, rgba.data());
  return pixels;
}

bool zvr_keystone2grabber_colour::read_int(const TiXmlElement& e, const char* name, int32_t& out) {
  int v = 0;
  // Parsed into a local, so a failed query cannot touch `out`.
  if (e.QueryIntAttribute(name, &v) != TIXML_SUCCESS) return false;
  out = v;
  return true;
}
