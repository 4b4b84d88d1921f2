/*
 * Reads the layer and wipe mode files into tables and assembles from them the GLSL text of the two
 * programs a track uses. Layer program text is made by picking a formula for each occupied slot,
 * replacing its placeholders with that slot's names and joining the statements from the bottom
 * slot up. Wipe program text is the whole wipe code followed by a main that calls the two
 * functions of the chosen name. Nothing is compiled here, and no state is kept between calls, so
 * the vertex and fragment texts match only if the caller passes the same slot count to both.
 */
#include "show/track_shader_source.h"

#include <algorithm>
#include <wx/convauto.h>
#include <wx/txtstrm.h>
#include <wx/wfstream.h>

#include "core/logging.h"
#include "core/resource_paths.h"

namespace {

const char* const k_builtin_formula = "BUFCOL = mix(BUFCOL, LAYCOL, LAYCOL.a * OPACITY);";
const char* const k_builtin_formula_name = "Normal";
const char* const k_builtin_wipe_name = "Fade";
const char* const k_builtin_wipe_code =
    "vec2 coord_Fade(float p, vec2 tc) { return tc; }\n"
    "vec4 color_Fade(float p, vec2 tc, vec4 c) { return vec4(p); }\n";

void replace_all(std::string& text, const std::string& what, const std::string& with) {
  // The search goes on behind the inserted text, so a replacement containing the searched word is
  // not replaced again. The searched word must not be empty, as an empty match is found at every
  // position and the loop would not end.
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
    text.replace(at, what.size(), with);
}

// rfind with position 0 tests only the start of the string, where find would go on through the
// whole line.
bool starts_with(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// Calls `take` with every line after the first; false when the file cannot be opened.
template <class F>
bool for_each_line_after_header(const wxString& path, F take) {
  wxFileInputStream stream(path);
  if (!stream.IsOk()) return false;
  // Text is decoded by its byte order mark where there is one and handed on as UTF-8. Blank lines
  // are passed on too, so the callbacks have to skip them.
  wxTextInputStream text(stream, " \t", wxConvAuto());
  text.ReadLine();
  while (!stream.Eof()) take(std::string(text.ReadLine().utf8_str()));
  return true;
}

}  // namespace

t_layer_mode_table builtin_layer_mode_table() {
  return {{k_builtin_formula}, {k_builtin_formula_name}};
}

t_wipe_mode_table builtin_wipe_mode_table() {
  return {{k_builtin_wipe_name}, k_builtin_wipe_code};
}

void split_layer_mode_line(const std::string& line, std::string& formula, std::string& name) {
  // "BUFCOL = LAYCOL;//Copy" has its first semicolon at index 15: the formula is the first 16
  // characters and the name starts at index 18, giving "Copy". The length checks matter because
  // substr throws when its start lies beyond the end.
  const std::size_t p = line.find(';');
  if (p == std::string::npos) {
    formula.clear();
    name = line.size() > 2 ? line.substr(2) : std::string();
    return;
  }
  formula = line.substr(0, p + 1);
  name = line.size() > p + 3 ? line.substr(p + 3) : std::string();
}

t_layer_mode_table read_layer_mode_file(const wxString& path) {
  t_layer_mode_table table;
  const bool opened = for_each_line_after_header(path, [&table](const std::string& line) {
    if (line.empty() || starts_with(line, "//")) return;
    std::string formula, name;
    split_layer_mode_line(line, formula, name);
    // Both lists grow together, even when the formula is empty, so that later modes keep their
    // index. Blank and comment lines take no index.
    table.formulas.push_back(formula);
    table.names.push_back(name);
  });
  if (!opened) log_error("Layer modes file corrupt, please re-install");
  if (table.formulas.empty()) {
    log_info_text("No layer modes read, using the built-in Normal mode only");
    table = builtin_layer_mode_table();
  }
  return table;
}

t_wipe_mode_table read_wipe_mode_file(const wxString& path) {
  t_wipe_mode_table table;
  const bool opened = for_each_line_after_header(path, [&table](const std::string& line) {
    // This test has to come before the plain "//" test, which would also match and drop the name.
    // "//--Slide" gives the name "Slide".
    if (starts_with(line, "//--"))
      table.names.push_back(line.substr(4));
    else if (starts_with(line, "//") || line.empty())
      return;
    else
      table.code += line + "\n";
  });
  if (!opened) log_error("Wipe modes file corrupt, please re-install");
  if (table.names.empty()) {
    log_info_text("No wipe modes read, using the built-in Fade only");
    // Replaces the whole table, so code read from a file without any name line is dropped as well.
    table = builtin_wipe_mode_table();
  }
  return table;
}

t_layer_mode_table read_layer_mode_resource() {
  return read_layer_mode_file(resource_path("layer-wipe-track/layermodes.txt"));
}

t_wipe_mode_table read_wipe_mode_resource() {
  return read_wipe_mode_file(resource_path("layer-wipe-track/wipemodes.txt"));
}

const std::string& select_blend_formula(const std::vector<std::string>& formulas, int32_t blend_mode) {
  // Static because a reference is returned. Otherwise the result refers into the caller's vector
  // and is valid only while that stays unchanged.
  static const std::string builtin = k_builtin_formula;
  if (formulas.empty()) return builtin;
  // Read as unsigned, a negative index lies beyond the table too.
  const std::size_t m = static_cast<uint32_t>(blend_mode);
  // With three formulas, index 1 gives the second, while 7 and -1 (4294967295 as unsigned) both
  // give the third.
  return formulas[m < formulas.size() ? m : formulas.size() - 1];
}

std::string blend_formula_statement(const std::string& formula, uint32_t slot) {
  const std::string i = std::to_string(slot);
  std::string s = formula;
  replace_all(s, "BUFCOL", "c");
  // For slot 2 the built-in formula becomes "c = mix(c, texture2D(L2,tex_coord[2].xy),
  // texture2D(L2,tex_coord[2].xy).a * opacityL2);". These names must match the declarations
  // written by layer_program_fragment_source.
  replace_all(s, "LAYCOL", "texture2D(L" + i + ",tex_coord[" + i + "].xy)");
  replace_all(s, "OPACITY", "opacityL" + i);
  return s;
}

std::string layer_program_vertex_source(uint32_t slot_count) {
  const std::string n = std::to_string(slot_count);
  // The arrays are sized by slot_count, which must be at least 1 since GLSL has no empty arrays.
  // Empty slots keep their element, so a slot number is also the array index.
  std::string v = "uniform mat4 tex_mat[" + n + "];\n";
  v += "varying vec4 tex_coord[" + n + "];\n";
  v += "void main(void){\n";
  v += "gl_Position= gl_ModelViewProjectionMatrix * gl_Vertex;\n";
  for (uint32_t j = 0; j < slot_count; ++j) {
    const std::string s = std::to_string(j);
    v += "tex_coord[" + s + "] = tex_mat[" + s + "] * gl_MultiTexCoord0;\n";
  }
  v += "} //vertexshader end\n";
  return v;
}

std::string layer_program_fragment_source(uint32_t slot_count, const t_layer_slot_modes& slots,
                                          const std::vector<std::string>& formulas) {
  // Taking the smaller count keeps the loops inside both the slots vector and the tex_coord array.
  const uint32_t used = static_cast<uint32_t>(std::min<std::size_t>(slot_count, slots.size()));
  if (formulas.empty()) log_info_text("No layer modes known, layers blend with the built-in Normal mode");
  std::string f = "varying vec4 tex_coord[" + std::to_string(slot_count) + "];\n";
  for (uint32_t i = 0; i < used; ++i) {
    if (!slots[i]) continue;
    const std::string s = std::to_string(i);
    f += "uniform sampler2D L" + s + ";\n";
    f += "uniform float opacityL" + s + ";\n";
  }
  f += "void main()\n";
  f += "{\n";
  // Starts from opaque black, which is also the result when no slot is occupied. A white texel
  // with alpha 0.5 at opacity 0.5 under the built-in formula mixes in by 0.25, giving colour 0.25.
  f += "\tvec4 c = vec4(0.0,0.0,0.0,1.0);\n";
  for (uint32_t i = 0; i < used; ++i)
    if (slots[i]) f += "\t" + blend_formula_statement(select_blend_formula(formulas, *slots[i]), i) + "\n";
  f += "\tgl_FragColor = c;\n";
  f += "}\n";
  f += "\n";
  return f;
}

std::string wipe_program_vertex_source() {
  return "\t\t\t\tvoid main(void)\t\t\t\t{\t\t\t\tgl_Position= gl_ModelViewProjectionMatrix * gl_Vertex;"
         "\t\t\t\tgl_TexCoord[0]= gl_MultiTexCoord0;\t\t\t\t}\t\t\t\t";
}

std::string wipe_program_fragment_source(const std::string& wipe_code, const std::string& name) {
  // The code goes first, since GLSL needs functions declared before main calls them. The text
  // added after it begins on the same line unless the code ends in a newline, so a trailing //
  // comment without one would swallow it.
  std::string f = wipe_code;
  f += "\t\tuniform float opacity;\t\tuniform sampler2D track_texture;\t\tvoid main(void){\t\t";
  // The name is pasted into the function names, so it must be one the code defines. The texel is
  // fetched at the moved coordinate, but color_ gets the original one. With "Fade" at opacity 0.25
  // the coordinate stays and all four components, alpha included, are multiplied by 0.25.
  f += "\t\tvec4 c = texture2D(track_texture,coord_" + name + "(opacity,gl_TexCoord[0].xy));\t\tc *= color_" +
       name + "(opacity, gl_TexCoord[0].xy, c);\t\t";
  f += "\t\tgl_FragData[0] = c;\t\t}\t\t";
  return f;
}
