#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The texts of the renderer's compositing program: every track's picture
// sampled through its wipe mode and fader, all of them added and multiplied
// by the current colour (the master opacity). Texts are UTF-8. Pure.

// The vertex text: texture coordinate set i passed on for each of the tracks.
std::string render_program_vertex_source(std::size_t track_count);

// The fragment text: `wipe_source` (which defines coord_NAME and color_NAME
// for every wipe name) followed by one sampler "TSAMP<i>" and one fader
// "TSTAT<i>" per track, each track's sample taken through the functions of
// its wipe name. Without a track the program still compiles and draws black.
std::string render_program_fragment_source(const std::string& wipe_source,
                                           const std::vector<std::string>& track_wipe_names);

// The wipe name a track's wipe-mode index selects: an index outside the list
// (a mode file that shrank since the show was saved) takes the first mode.
// An empty list gives "".
const std::string& select_track_wipe_name(const std::vector<std::string>& wipe_modes, int32_t index);
