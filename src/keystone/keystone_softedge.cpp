/*
 * Keeps the soft edge ramp of a rising or falling element: four spline curves become one row of
 * texels, and that row fills a texture. Computing and GL work stay apart: update_softedge_texture
 * only works out the row and raises softedge_dirty, and upload_softedge, which needs a current GL
 * context, sends it later.
 */
#include <GL/glew.h>

#include <vector>

#include <wx/gdicmn.h>
#include <wx/intl.h>

#include "controls/dropdown_choice.h"
#include "controls/spline_control.h"
#include "keystone/keystone_element.h"

namespace {

// All four curves register under this one code, so the code alone does not tell which curve
// reports.
constexpr int32_t curve_code = 10001;
constexpr int32_t curve_choice_code = 10004;
constexpr int32_t ramp_size = 256;

}  // namespace

void zvr_keystone2element::create_softedge_curves() {
  if ((type != keystone_softedge_rising && type != keystone_softedge_falling) || !curves.empty()) return;
  const std::vector<wxRealPoint> gamma{{0.0, 0.0}, {0.5, 0.5}, {1.0, 1.0}};
  const std::vector<wxRealPoint> flat{{0.0, 0.5}, {0.5, 0.5}, {1.0, 0.5}};
  const zvr_wptr<zvr_widget> self(this);
  curve_anchor = std::make_unique<zvr_pivot>(true);
  curve_anchor->sizing_cursor = true;
  curve_anchor->set_box(0.0f, 0.0f, 1.0f, 1.0f);
  curve_names.Clear();
  for (const char* name : {"Gamma", "Red", "Green", "Blue"}) curve_names.Add(wxGetTranslation(name));
  curve_choice = std::make_unique<zvr_choice2>();
  curve_choice->set_parent(self, curve_choice_code);
  curve_choice->set_elements(&curve_names);
  curve_choice->set_visible_rows(4);
  for (int k = 0; k < 4; ++k) {
    auto curve = std::make_unique<zvr_splinecontrol>(k == 0 ? gamma : flat);
    curve->set_parent(self, curve_code);
    curve->curve_type = 0;
    curve->mark_curve_changed();
    // The reference is taken before the move below empties the local pointer. Position k here
    // matches position k in curve_names, with Gamma first.
    curves.push_back(zvr_wptr<zvr_splinecontrol>(curve.get()));
    curve_owners.push_back(std::move(curve));
  }
  update_softedge_texture();
}

void zvr_keystone2element::update_softedge_texture() {
  if (curves.size() < 4) return;
  // "Null pointer" for a curve that is gone: the ramp keeps what it had.
  zvr_splinecontrol* c[4] = {&*curves[0], &*curves[1], &*curves[2], &*curves[3]};
  const auto at = [](zvr_splinecontrol* curve) { return [curve](double x) { return curve->get_value(x).y; }; };
  softedge_row = compute_softedge_row(type == keystone_softedge_rising, at(c[0]), at(c[1]), at(c[2]), at(c[3]));
  softedge_dirty = true;
}

void zvr_keystone2element::upload_softedge() {
  if (!softedge_texture) {
    softedge_texture = zvr_gl_texture();
    glBindTexture(GL_TEXTURE_2D, softedge_texture.get());
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, ramp_size, ramp_size, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // The texture has no mipmaps, and GL's default minifying filter would leave it incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // New storage has undefined texels, so the upload below must run even when the row did not
    // change.
    softedge_dirty = true;
  }
  if (!softedge_dirty) return;
  softedge_dirty = false;
  // Every row holds the same texels.
  std::vector<uint8_t> image(static_cast<std::size_t>(ramp_size) * softedge_row.size());
  for (int row = 0; row < ramp_size; ++row)
    std::copy(softedge_row.begin(), softedge_row.end(), image.begin() + row * static_cast<std::ptrdiff_t>(softedge_row.size()));
  glBindTexture(GL_TEXTURE_2D, softedge_texture.get());
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  // Reads 256 x 256 x 4 = 262144 bytes, so softedge_row must hold 256 x 4 = 1024 of them.
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, ramp_size, ramp_size, GL_RGBA, GL_UNSIGNED_BYTE, image.data());
  glBindTexture(GL_TEXTURE_2D, 0);
}
