#pragma once
#include <wx/string.h>

class zvr_dome_projector_layout;

// The per-projector maps in a folder and the three composed maps written
// into the resources' "domeprojection" folder. Main thread.

// Consecutive "warpmap_<i>.png" from 0 up to the first missing index.
int count_warp_maps(const wxString& folder);
// The size of "warpmap_0.png"; false when it is missing or not a picture.
bool warp_map_tile_size(const wxString& folder, int& width, int& height);

// One map kind: the tiles stem + (k - 1) ".png" (else ".bmp") of the
// numbered cells pasted without blending into one 32-bit picture of
// columns x rows tiles, written as PNG under file_name into
// resource_path("domeprojection/") (made with the user's normal mode when
// missing). When a cell's tile is missing, unreadable or does not fit, or
// the file cannot be written: false, reported (K080), and an older file of
// that name removed so the renderer does not use a stale map.
bool compose_domeprojection_map(const zvr_dome_projector_layout& layout, int columns, int rows, const wxString& folder,
                                const wxString& stem, int tile_width, int tile_height, const wxString& file_name);

// The three kinds in order (warp, blending, black level); how many were written.
int write_domeprojection_maps(const zvr_dome_projector_layout& layout, int columns, int rows, const wxString& folder,
                              int tile_width, int tile_height);
