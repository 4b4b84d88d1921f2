#pragma once
#include <wx/image.h>
#include <wx/string.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class zvr_clip;
struct t_rect4f;

namespace zvr_test {

using t_rgb = std::array<int, 3>;

// A one-colour PNG of w x h pixels in the scratch folder; its path.
wxString write_still(const std::string& name, const t_rgb& colour, int w, int h);
// An OBJ cube of edge 2 about the origin (or about (shift_x, 0, 0)), each
// face a quad with the whole picture, as <name>.obj in the scratch folder;
// empty when it cannot be written.
std::string write_cube_obj(const std::string& name, int shift_x = 0);
// A clip of that file through the program's media cache; null when the
// cache cannot open it. The shared context must be current.
std::unique_ptr<zvr_clip> still_clip(const wxString& file);

// The RGBA rows of the w x h pixels of a 2D texture, bottom row first, read
// through a framebuffer of its own. A GL context must be current.
std::vector<uint8_t> read_texture_rgba(uint32_t texture, int w, int h);

// The X window as the server shows it, through ImageMagick's import; false
// (with the reason in `why`) when import is missing or fails.
bool capture_window(unsigned long window, wxImage& picture, std::string& why);
t_rgb pixel(const wxImage& picture, int x, int y);
// Every channel within `tolerance` of the expected one.
bool near(const t_rgb& seen, const t_rgb& expected, int tolerance);

// The share of the pixels of a box in window pixels counted from the bottom
// (as screen_rect) that are not black.
double lit_share(const wxImage& picture, const t_rect4f& box);

}  // namespace zvr_test
