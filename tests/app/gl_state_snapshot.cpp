/*
 * Records a set of OpenGL state as name and number pairs, and lists what differs between two such
 * records. Most values come straight from GL, with the program's own matrix mode and stack depths
 * beside them. The comparison pairs entries by position and takes the name from the earlier
 * record, so both records must be filled in the same order.
 */
#include <GL/glew.h>

#include "gl_state_snapshot.h"

#include "core/matrix_stack.h"

namespace zvr_test {

t_gl_state_snapshot t_gl_state_snapshot::take() {
  t_gl_state_snapshot s;
  const auto integer = [&s](const char* name, GLenum what) {
    GLint v = 0;
    glGetIntegerv(what, &v);
    s.values.emplace_back(name, v);
  };
  // glIsEnabled answers a GLboolean; storing 1 or 0 lets switches share the number column with
  // bindings and enums.
  const auto enabled = [&s](const char* name, GLenum what) { s.values.emplace_back(name, glIsEnabled(what) ? 1 : 0); };
  // Both selectors are read before the unit is switched below, so the record holds the caller's
  // units and the same two values can be put back.
  GLint active = 0, client_active = 0;
  glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
  glGetIntegerv(GL_CLIENT_ACTIVE_TEXTURE, &client_active);
  s.values.emplace_back("GL_ACTIVE_TEXTURE", active);
  s.values.emplace_back("GL_CLIENT_ACTIVE_TEXTURE", client_active);
  // Unit 0's texturing, binding and coordinate array, whichever unit is active.
  glActiveTexture(GL_TEXTURE0);
  // The client selector is separate from the server one: GL_TEXTURE_COORD_ARRAY follows this call,
  // while the enables and the binding follow glActiveTexture.
  glClientActiveTexture(GL_TEXTURE0);
  enabled("GL_TEXTURE_2D (unit 0)", GL_TEXTURE_2D);
  enabled("GL_TEXTURE_RECTANGLE (unit 0)", GL_TEXTURE_RECTANGLE);
  integer("GL_TEXTURE_BINDING_2D (unit 0)", GL_TEXTURE_BINDING_2D);
  enabled("GL_TEXTURE_COORD_ARRAY (unit 0)", GL_TEXTURE_COORD_ARRAY);
  // Without these two calls the snapshot itself would leave unit 0 selected for the caller.
  glActiveTexture(static_cast<GLenum>(active));
  glClientActiveTexture(static_cast<GLenum>(client_active));

  enabled("GL_VERTEX_ARRAY", GL_VERTEX_ARRAY);
  enabled("GL_COLOR_ARRAY", GL_COLOR_ARRAY);
  enabled("GL_NORMAL_ARRAY", GL_NORMAL_ARRAY);
  integer("GL_DRAW_FRAMEBUFFER_BINDING", GL_DRAW_FRAMEBUFFER_BINDING);
  integer("GL_READ_FRAMEBUFFER_BINDING", GL_READ_FRAMEBUFFER_BINDING);
  integer("GL_CURRENT_PROGRAM", GL_CURRENT_PROGRAM);
  integer("GL_ARRAY_BUFFER_BINDING", GL_ARRAY_BUFFER_BINDING);
  integer("GL_VERTEX_ARRAY_BINDING", GL_VERTEX_ARRAY_BINDING);
  for (const auto& [name, capability] : std::vector<std::pair<const char*, GLenum>>{
           {"GL_BLEND", GL_BLEND},
           {"GL_DEPTH_TEST", GL_DEPTH_TEST},
           {"GL_SCISSOR_TEST", GL_SCISSOR_TEST},
           {"GL_LIGHTING", GL_LIGHTING},
           {"GL_CULL_FACE", GL_CULL_FACE},
           {"GL_POLYGON_OFFSET_FILL", GL_POLYGON_OFFSET_FILL},
           {"GL_LINE_SMOOTH", GL_LINE_SMOOTH},
           {"GL_POINT_SMOOTH", GL_POINT_SMOOTH},
           {"GL_POLYGON_SMOOTH", GL_POLYGON_SMOOTH},
           {"GL_SAMPLE_ALPHA_TO_COVERAGE", GL_SAMPLE_ALPHA_TO_COVERAGE},
           {"GL_ALPHA_TEST", GL_ALPHA_TEST},
           {"GL_STENCIL_TEST", GL_STENCIL_TEST},
       })
    enabled(name, capability);
  integer("GL_BLEND_SRC_RGB", GL_BLEND_SRC_RGB);
  integer("GL_BLEND_DST_RGB", GL_BLEND_DST_RGB);
  integer("GL_DEPTH_FUNC", GL_DEPTH_FUNC);
  integer("GL_MATRIX_MODE", GL_MATRIX_MODE);
  // Kept next to GL's own mode, so a change made to only one of the two shows up as a single
  // differing line.
  s.values.emplace_back("matrix mode (program's copy)", matrix_current_mode());
  for (const auto& [name, mode] : std::vector<std::pair<const char*, int>>{
           {"model-view stack depth", GL_MODELVIEW}, {"projection stack depth", GL_PROJECTION}, {"texture stack depth", GL_TEXTURE}})
    s.values.emplace_back(name, matrix_stack_depth(mode));
  // GL_VIEWPORT returns four integers, too many for the one-value helper above.
  GLint viewport[4] = {0, 0, 0, 0};
  glGetIntegerv(GL_VIEWPORT, viewport);
  for (int i = 0; i < 4; ++i) s.values.emplace_back("GL_VIEWPORT[" + std::to_string(i) + "]", viewport[i]);
  return s;
}

std::string t_gl_state_snapshot::changes_to(const t_gl_state_snapshot& after) const {
  std::string text;
  // Stops at the shorter record, so entries without a partner are not reported. A blend switch
  // turned on between the records gives "GL_BLEND: 0 -> 1".
  for (std::size_t i = 0; i < values.size() && i < after.values.size(); ++i)
    if (values[i].second != after.values[i].second)
      text += values[i].first + ": " + std::to_string(values[i].second) + " -> " + std::to_string(after.values[i].second) + "\n";
  return text;
}

}  // namespace zvr_test
