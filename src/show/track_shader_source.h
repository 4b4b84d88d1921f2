#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>
#include <wx/string.h>

// The GLSL texts a track composites with, and the two mode tables they are
// made from. Texts are UTF-8. Pure but for the file readers and the log
// notes on an empty mode table.

// Blend modes: one GLSL statement per mode, over the placeholders BUFCOL (the
// colour composited so far), LAYCOL (this layer's texel) and OPACITY.
struct t_layer_mode_table {
  std::vector<std::string> formulas;
  std::vector<std::string> names;  // same order and count as formulas
};

// Wipe modes: for every name NAME the code defines coord_NAME(float, vec2)
// and color_NAME(float, vec2, vec4).
struct t_wipe_mode_table {
  std::vector<std::string> names;
  std::string code;  // every code line of the file, each followed by "\n"
};

// The one mode used when the table is empty: plain alpha blending.
t_layer_mode_table builtin_layer_mode_table();
t_wipe_mode_table builtin_wipe_mode_table();

// Read the mode files. The first line is a header and skipped. A file that
// cannot be opened is reported ("Layer modes file corrupt, please re-install",
// "Wipe modes file corrupt, please re-install"); when it gives no mode at all
// the built-in table stands in, with a note in the log, so the programs stay valid.
t_layer_mode_table read_layer_mode_file(const wxString& path);
t_wipe_mode_table read_wipe_mode_file(const wxString& path);
// The same for "layer-wipe-track/layermodes.txt" and ".../wipemodes.txt" in
// the resources folder.
t_layer_mode_table read_layer_mode_resource();
t_wipe_mode_table read_wipe_mode_resource();

// What one line of the layer-mode file gives: the statement up to and
// including its first ";", and the name after the two characters that follow.
// A line without ";" has an empty formula and the line from index 2 as name.
void split_layer_mode_line(const std::string& line, std::string& formula, std::string& name);

// The formula for a blend-mode index: beyond the table (a negative index
// counts as beyond) the last one; an empty table gives the built-in formula.
const std::string& select_blend_formula(const std::vector<std::string>& formulas, int32_t blend_mode);
// The formula with its placeholders filled in for layer slot `slot`.
std::string blend_formula_statement(const std::string& formula, uint32_t slot);

// Layer slots of a track, bottom first: the blend-mode index of the layer in
// each slot, nullopt for an empty slot. Entries from slot_count on are ignored.
using t_layer_slot_modes = std::vector<std::optional<int32_t>>;

// The layer program: one vec4 texture coordinate per slot, samplers,
// opacities and formula lines for the occupied slots only.
std::string layer_program_vertex_source(uint32_t slot_count);
std::string layer_program_fragment_source(uint32_t slot_count, const t_layer_slot_modes& slots,
                                          const std::vector<std::string>& formulas);

// The wipe program: the composite texture drawn through wipe mode `name`.
std::string wipe_program_vertex_source();
std::string wipe_program_fragment_source(const std::string& wipe_code, const std::string& name);
