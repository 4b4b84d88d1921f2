#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <wx/string.h>

#include "core/rect4f.h"

class wxWindow;

// One glyph of a baked size: its rectangle in the atlas, and the offset of
// that rectangle from the pen on the baseline (pixels, y down) and the
// advance of the pen.
struct t_baked_glyph {
  uint16_t x0, y0, x1, y1;
  float x_offset, y_offset, advance;
};

// What the baked glyphs of a text draw: the pen's advance over the text
// (negative when unknown) and how far, in whole pixels, the font's tallest
// printable Latin-1 glyph (an accented capital) rises above the baseline and
// its deepest falls below it (0 when unknown).
struct t_drawn_line {
  double width = -1.0;
  int rise = 0, drop = 0;
};

// Where draw_text_in_box puts the baseline origin of a text `text_width`
// pixels wide (as the toolkit measures it) inside a box (pixels from the
// box's corner); alignment 0 left, 1 centred, 2 right, anything else left.
// With what the glyphs draw known, a text that fits between the box's margins
// is kept there and the baseline is lowered where the font's tallest glyph would
// pass the box's top, so accents are not cut by the box's clip.
struct t_text_origin {
  double x, y;
};
t_text_origin text_box_origin(double text_width, const t_rect4f& box, int pixel_size, int alignment,
                              const t_drawn_line& drawn = t_drawn_line());

// A baseline `y` pixels above a text's origin, lowered in whole pixels where
// the tallest glyph of the line would rise past a clip `room` pixels above
// the origin, but not so far that its deepest glyph falls below the origin.
double baseline_under_clip(double y, double room, const t_drawn_line& drawn);

// Whether every Latin-1 glyph of a font (already checked as TrueType) at the
// pixel size fits the width of a baking atlas.
bool glyphs_fit_atlas_width(const unsigned char* font, int pixel_size);

// The text of the OpenGL interface: one TrueType font baked at 14, 18, 24 and
// 36 pixels into single-channel atlases, Latin-1 strings drawn as textured
// quads in a pixel-exact screen projection, with the current GL colour as the
// text colour. Strings drawn often are kept as vertex arrays. Main thread
// only; the GL context must be current for its whole life.
class zvr_glfont {
 public:
  static constexpr int k_atlas_width = 1024;
  // An atlas starts this high and doubles, up to the most, until every
  // Latin-1 glyph of the size fits (a wider font needs more rows).
  static constexpr int k_atlas_height = 128;
  static constexpr int k_max_atlas_height = 1024;
  // A string is built on the CPU for this many draws, then kept as a vertex array.
  static constexpr int k_draws_before_vertex_array = 100;
  // Most strings kept per size; beyond that the least recently drawn goes, so
  // a text that changes every frame (a clock) costs no memory over the show.
  static constexpr std::size_t k_geometry_entries_per_size = 1024;
  // Most measured texts kept per size, the least recently used going first.
  static constexpr std::size_t k_measure_entries_per_size = 4096;
  // A string or measure not asked for in this many frames goes: a clock's
  // texts of past seconds are not kept until the bounds above are reached.
  static constexpr uint64_t k_frames_unused_before_drop = 250;

  // Bakes the four sizes from the program's font in the resources folder.
  zvr_glfont();
  // Bakes the four sizes from the given font file.
  explicit zvr_glfont(const wxString& font_path);
  ~zvr_glfont();
  zvr_glfont(const zvr_glfont&) = delete;
  zvr_glfont& operator=(const zvr_glfont&) = delete;

  // Bakes one size from the font file; false (after a coded report) when the
  // file is missing, unreadable or not a usable font, the size staying as it was.
  bool bake_size(int pixel_size);
  // True once a size has been baked; nothing is drawn before.
  bool fonts_ready() const;

  // The 8-bit text with its baseline origin x pixels right of and y pixels
  // above the current model-view origin. A size that was not baked draws nothing.
  void draw_string(int pixel_size, const std::string& text, double x, double y);
  // The text inside a box of the box's width and height in pixels, relative
  // to the current model-view origin. Text outside Latin-1 draws as empty.
  void draw_text_in_box(const wxString& text, int pixel_size, const t_rect4f& box, int alignment);

  // The window whose font metrics measure texts for alignment; without one
  // the main window (process state) is asked.
  void set_measure_window(wxWindow* window);
  // Width and height in pixels of the text in the toolkit font of that pixel
  // height; (0, 0) when no window can measure.
  void text_extent(const wxString& text, int pixel_size, int* width, int* height);
  // How far the pen moves drawing the text at a baked size, in pixels: what
  // draw_string puts on the screen. Negative when the size is not baked or
  // the text is not Latin-1.
  double drawn_width(int pixel_size, const wxString& text) const;
  // The drawn width of the text and the rise and drop of the font at a baked
  // size; a size not baked gives the unknown line, a text outside Latin-1
  // an unknown width.
  t_drawn_line drawn_line(int pixel_size, const wxString& text) const;
  // The rise and drop of the tallest and deepest of the given glyphs at a
  // baked size (width unknown): the line of a field that shows only these.
  t_drawn_line glyphs_line(int pixel_size, const wxString& glyphs) const;
  // The window pixel row (from the bottom) on which draw_string puts a
  // baseline 0 pixels above the current model-view origin.
  int origin_row() const;
  // Called once a frame: drops what was not drawn or measured in the last
  // k_frames_unused_before_drop frames.
  void next_frame();

  // Inspection.
  const t_baked_glyph* glyph(int pixel_size, int code) const;  // null when not baked
  unsigned int atlas_texture(int pixel_size) const;             // 0 when not baked
  int atlas_height(int pixel_size) const;                       // 0 when not baked
  struct t_geometry_info {
    int use_count;
    int char_count;
    unsigned int vertex_array;  // 0 until the string is kept as a vertex array
  };
  bool geometry_info(int pixel_size, const std::string& text, t_geometry_info* info) const;
  std::size_t geometry_cache_size(int pixel_size) const;
  std::size_t measure_cache_size(int pixel_size) const;

 private:
  struct impl;
  std::unique_ptr<impl> impl_;
};

// The one text renderer: made by InitGL once the context exists, deleted by
// the main window's close handler. Null outside that span. Main thread.
extern zvr_glfont* g_glfont;
