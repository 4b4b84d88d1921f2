/*
 * Assembles the GLSL texts of the compositing program by joining strings, with no GL call.
 * select_track_wipe_name yields a name of the kind the fragment text pastes into its function
 * calls, and numbering from 0 ties the sampler, fader and colour of one track together.
 */
#include "app/render_program_source.h"

std::string render_program_vertex_source(std::size_t track_count) {
  std::string v = "void main(void)\n{\ngl_Position= gl_ModelViewProjectionMatrix * gl_Vertex;\n"
                  "gl_FrontColor = gl_Color;\n";
  for (std::size_t n = 0; n < track_count; ++n) {
    const std::string i = std::to_string(n);
    v += "gl_TexCoord[" + i + "] = gl_MultiTexCoord" + i + ";\n";
  }
  v += "} //vertexshader end\n";
  return v;
}

std::string render_program_fragment_source(const std::string& wipe_source,
                                           const std::vector<std::string>& track_wipe_names) {
  std::string f = wipe_source;
  const std::size_t n = track_wipe_names.size();
  for (std::size_t t = 0; t < n; ++t) {
    const std::string i = std::to_string(t);
    f += "uniform sampler2D TSAMP" + i + ";\nuniform float TSTAT" + i + ";\n";
  }
  f += "void main(void)\n{\n";
  for (std::size_t t = 0; t < n; ++t) {
    const std::string i = std::to_string(t);
    const std::string& w = track_wipe_names[t];
    // For track 1 with the name "fade", coord_fade(TSTAT1, ...) gives the place to sample, then c1
    // is multiplied by color_fade(TSTAT1, ...). A name without both functions in wipe_source
    // breaks the shader's compile. Every track reads coordinate set 0.
    f += "\tvec4 c" + i + " = texture2D(TSAMP" + i + ",coord_" + w + "(TSTAT" + i + ",gl_TexCoord[0].xy));\n";
    f += "\tc" + i + " *= color_" + w + "(TSTAT" + i + ", gl_TexCoord[0].xy,c" + i + ");\n";
  }
  if (n == 0) {
    // Nothing to add up: opaque black rather than a sum that names c0.
    f += "\tvec4 outcol = gl_Color * vec4(0.0, 0.0, 0.0, 1.0);\n";
  } else {
    f += "\tvec4 outcol = gl_Color * (c0";
    for (std::size_t t = 1; t < n; ++t) f += " + c" + std::to_string(t);
    f += ");\n";
  }
  f += "gl_FragData[0] = outcol;\n}\n";
  return f;
}

// The result refers into wipe_modes or to a static empty string, so don't hold it past a change to
// the list.
const std::string& select_track_wipe_name(const std::vector<std::string>& wipe_modes, int32_t index) {
  static const std::string none;
  if (wipe_modes.empty()) return none;
  if (index < 0 || static_cast<std::size_t>(index) >= wipe_modes.size()) return wipe_modes.front();
  return wipe_modes[static_cast<std::size_t>(index)];
}
