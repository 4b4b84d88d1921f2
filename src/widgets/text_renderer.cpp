/*
 * Bakes the Latin-1 glyphs of one TrueType font into an alpha texture per pixel size, and places,
 * draws and measures strings with them. bake_size checks the font file, fills an atlas and stores
 * a baked_size, which the drawing calls look up by pixel size. draw_string builds quads on the CPU
 * until a string has been drawn often enough, then replays a vertex array kept in a per-size
 * cache. Alignment starts from widths of a wxWidgets font, which text_box_origin corrects with the
 * pen advance of the baked glyphs. next_frame moves the frame counter that stamps the entries of
 * both caches and drops the stale ones.
 */
#include "widgets/text_renderer.h"

#include <GL/glew.h>
#include <stb_truetype.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <utility>
#include <vector>
#include <wx/font.h>
#include <wx/window.h>

#include "core/gl_names.h"
#include "core/gl_state_cache.h"
#include "core/gl_viewport_state.h"
#include "core/logging.h"
#include "core/matrix_stack.h"
#include "core/process_state.h"
#include "core/resource_paths.h"
#include "core/text_codec.h"
#include "widgets/lru_map.h"
#include "widgets/truetype_check.h"

zvr_glfont* g_glfont = nullptr;

namespace {

// The constructor bakes each size on its own, so one can fail while the others succeed.
constexpr int k_baked_sizes[] = {14, 18, 24, 36};
constexpr int k_glyph_count = 256;
// A font file beyond this is not taken for a font.
constexpr std::uintmax_t k_max_font_bytes = 64u << 20;
// Floats per vertex (s, t, x, y) and vertices per character.
constexpr int k_vertex_floats = 4;
constexpr int k_char_vertices = 4;

// Widens a line's rise and drop to a glyph's, in whole pixels as
// build_quads places it.
void reach_to(const t_baked_glyph& g, int* rise, int* drop) {
  // A glyph without rows, such as a space, draws nothing, so its offset must not widen the line.
  if (g.y1 <= g.y0) return;
  // y grows downward, so a rise is a negative top. With y_offset -10.6 and 12 rows, top is
  // floor(-10.1) = -11: the rise becomes at least 11 and the drop at least 1.
  const int top = static_cast<int>(std::floor(g.y_offset + 0.5f));
  *rise = std::max(*rise, -top);
  *drop = std::max(*drop, top + (g.y1 - g.y0));
}

struct baked_size {
  std::array<t_baked_glyph, k_glyph_count> glyphs{};
  int usable = 0;  // code points below this were baked; the atlas was full after
  // Whole pixels the tallest printable glyph rises above the baseline and
  // the deepest falls below it, as build_quads places them.
  int rise = 0, drop = 0;
  // bake_size doubles this as needed; build_quads divides by the final value, so it must match the
  // uploaded texture.
  int atlas_height = zvr_glfont::k_atlas_height;
  zvr_gl_texture atlas{nullptr};
};

// One string of a size. char_count stays 0 until the vertex array is due, and also after that for
// a string with no drawable character, which then draws nothing.
struct geometry_entry {
  uint64_t last_frame = 0;  // of the last draw
  // Counts only the draws built on the CPU, so it stops at k_draws_before_vertex_array.
  int use_count = 0;
  int char_count = 0;
  // Made together with the buffer its pointers refer to; both are released with the entry.
  zvr_gl_vertex_array vertex_array{nullptr};
  zvr_gl_buffer buffer{nullptr};
};

// Keyed by the wide text, because measuring, unlike drawing, is not limited to Latin-1.
struct measure_entry {
  uint64_t last_frame = 0;  // of the last measure
  int width = 0, height = 0;
};

using geometry_cache = zvr_lru_map<std::string, geometry_entry>;
using measure_cache = zvr_lru_map<wxString, measure_entry>;

// Reads the whole file; false with the reason when it cannot.
bool read_whole_file(const wxString& path, std::vector<unsigned char>* data, std::string* problem) {
  const std::string bytes_path = to_bytes(path);
  std::error_code ec;
  // The error_code form reports a missing or unreadable file without throwing.
  const std::uintmax_t size = std::filesystem::file_size(bytes_path, ec);
  if (ec) {
    *problem = "cannot be read";
    return false;
  }
  // Tested before the resize, so an oversized file is refused without allocating for it.
  if (size > k_max_font_bytes) {
    *problem = "too large for a font";
    return false;
  }
  std::ifstream in(bytes_path, std::ios::binary);
  if (!in) {
    *problem = "cannot be opened";
    return false;
  }
  data->resize(static_cast<size_t>(size));
  in.read(reinterpret_cast<char*>(data->data()), static_cast<std::streamsize>(size));
  // A file that shrank after its size was taken gives a short read; it is refused instead of being
  // parsed with a zero-filled tail.
  if (in.gcount() != static_cast<std::streamsize>(size)) {
    *problem = "cannot be read";
    return false;
  }
  return true;
}

// Latin-1 code points equal their byte values, so U+00E9 becomes the byte 0xE9, while U+20AC fails
// the whole text. The flag is what tells a failed text from an empty one.
std::string to_latin1(const wxString& text, bool* ok) {
  std::string out;
  out.reserve(text.length());
  for (wxString::const_iterator it = text.begin(); it != text.end(); ++it) {
    const wxUniChar c = *it;
    if (c.GetValue() > 0xFF) {
      *ok = false;
      return std::string();
    }
    out.push_back(static_cast<char>(c.GetValue()));
  }
  *ok = true;
  return out;
}

// Restores the matrices that draw_string set up, also when drawing stops early.
struct screen_projection_scope {
  // Each matrix mode has its own stack, so the mode is selected before each pop. The last one
  // leaves GL_MODELVIEW as the current mode, whichever was current before the draw.
  ~screen_projection_scope() {
    gl_set_enabled(GL_TEXTURE_2D, false);
    matrix_mode(GL_PROJECTION);
    matrix_pop();
    matrix_mode(GL_TEXTURE);
    matrix_pop();
    matrix_mode(GL_MODELVIEW);
    matrix_pop();
  }
};

}  // namespace

// The bake places glyphs in rows with a one-pixel gap and cannot take a
// glyph wider than the atlas; a font with one is refused.
bool glyphs_fit_atlas_width(const unsigned char* font, int pixel_size) {
  stbtt_fontinfo info;
  // stbtt_InitFont is not told the length of the data, which is why the structure of the font has
  // to be checked before this call.
  if (!font || !stbtt_InitFont(&info, font, 0)) return false;
  const float scale = stbtt_ScaleForPixelHeight(&info, static_cast<float>(pixel_size));
  for (int code = 0; code < k_glyph_count; ++code) {
    int x0, y0, x1, y1;
    stbtt_GetGlyphBitmapBox(&info, stbtt_FindGlyphIndex(&info, code), scale, scale, &x0, &y0, &x1, &y1);
    // A row starts at x = 1 and needs a free column at its end: in 1024 columns a glyph of 1022
    // still fits, one of 1023 does not.
    if (x1 - x0 > zvr_glfont::k_atlas_width - 2 || x1 < x0 || y1 < y0) return false;
  }
  return true;
}

// State of the renderer; its maps are keyed by pixel size. Geometry holds texture coordinates of
// the atlas of the same size, so the two must be replaced together.
struct zvr_glfont::impl {
  // Kept because bake_size reads the file again on each call.
  wxString font_path;
  std::map<int, baked_size> sizes;
  // Set by the first successful bake and not cleared by later failures.
  bool fonts_ready = false;
  uint64_t frame = 0;  // counted by next_frame
  std::map<int, geometry_cache> geometry;
  std::map<int, measure_cache> measures;
  std::map<int, std::unique_ptr<wxFont>> measure_fonts;
  // Not owned; it is used for each text not yet measured, so it must stay valid until it is
  // replaced.
  wxWindow* measure_window = nullptr;

  // Makes the cache on first use. A std::map keeps its elements in place, so the reference stays
  // good when other sizes are added.
  geometry_cache& geometry_of(int size) {
    auto it = geometry.find(size);
    if (it == geometry.end())
      it = geometry.emplace(size, geometry_cache(k_geometry_entries_per_size)).first;
    return it->second;
  }
  measure_cache& measures_of(int size) {
    auto it = measures.find(size);
    if (it == measures.end())
      it = measures.emplace(size, measure_cache(k_measure_entries_per_size)).first;
    return it->second;
  }

  // Quads of the text in the vertex layout (s, t, x, y); characters the
  // atlas has no glyph for are left out.
  std::vector<float> build_quads(const baked_size& baked, const std::string& text) const {
    std::vector<float> quads;
    quads.reserve(text.size() * k_char_vertices * k_vertex_floats);
    const float sw = 1.0f / k_atlas_width, th = 1.0f / static_cast<float>(baked.atlas_height);
    float pen = 0.0f;
    // The unsigned type matters: a signed byte of 0x80 or more would be negative, pass the test
    // below and index before the array.
    for (unsigned char c : text) {
      // A left-out character does not move the pen either; drawn_width counts the same way.
      if (c >= baked.usable) continue;
      const t_baked_glyph& g = baked.glyphs[c];
      // Only the corner is rounded, while the pen keeps its fraction so that errors do not add up.
      // With x_offset 0.8 and pen 10.4, px is floor(11.7) = 11 and the pen goes on from 10.4.
      const float px = std::floor(g.x_offset + pen + 0.5f);
      const float py = std::floor(g.y_offset + 0.5f);
      const float w = static_cast<float>(g.x1 - g.x0), h = static_cast<float>(g.y1 - g.y0);
      // Atlas pixels become fractions of the texture: x0 = 256 in a width of 1024 gives s0 = 0.25.
      const float s0 = g.x0 * sw, s1 = g.x1 * sw, t0 = g.y0 * th, t1 = g.y1 * th;
      // The corners run round the quad from the top left, as GL_QUADS needs; t0 goes with py
      // because the projection has y growing downward.
      const float v[16] = {s0, t0, px, py, s1, t0, px + w, py, s1, t1, px + w, py + h, s0, t1, px, py + h};
      quads.insert(quads.end(), v, v + 16);
      pen += g.advance;
    }
    return quads;
  }
};

zvr_glfont::zvr_glfont() : zvr_glfont(resource_path(wxT("./skin/font/")) + wxT("monda/Monda-Bold.ttf")) {}

zvr_glfont::zvr_glfont(const wxString& font_path) : impl_(std::make_unique<impl>()) {
  impl_->font_path = font_path;
  // A failed size is only logged, so the object may hold fewer sizes or none. The bake creates
  // textures, hence the GL context must be current here.
  for (int size : k_baked_sizes) bake_size(size);
}

// The owners release the vertex arrays, buffers and atlases; the measuring
// fonts go with them.
zvr_glfont::~zvr_glfont() = default;

// Whatever makes this return false comes before the first GL call, and the result is stored only
// at the end, so a refused file leaves the earlier atlas and its geometry in use.
bool zvr_glfont::bake_size(int pixel_size) {
  const wxString& path = impl_->font_path;
  std::error_code ec;
  if (!std::filesystem::exists(to_bytes(path), ec)) {
    log_error("I001: Exe path error, cannot open resources");
    return false;
  }
  std::vector<unsigned char> font;
  std::string problem;
  // The order counts: glyphs_fit_atlas_width lets stb_truetype parse the data, so it runs only
  // when truetype_font_problem has found nothing.
  if (read_whole_file(path, &font, &problem)) {
    problem = truetype_font_problem(font.data(), font.size());
    if (problem.empty() && !glyphs_fit_atlas_width(font.data(), pixel_size)) problem = "glyphs too wide";
  }
  if (!problem.empty()) {
    log_error("I002: Font file is not a usable TrueType font: " + to_bytes(path) + " (" + problem + ")");
    return false;
  }

  std::vector<unsigned char> bitmap;
  std::array<stbtt_bakedchar, k_glyph_count> chars{};
  baked_size baked;
  int result = 0;
  // stbtt_BakeFontBitmap returns a positive row when all glyphs fitted, otherwise the negated
  // number of those that did. Heights 128, 256, 512 and 1024 are tried in turn. A result of -200
  // at the last one is kept and means that codes 0 to 199 have glyphs.
  for (;; baked.atlas_height *= 2) {
    bitmap.assign(static_cast<size_t>(k_atlas_width) * static_cast<size_t>(baked.atlas_height), 0);
    result = stbtt_BakeFontBitmap(font.data(), 0, static_cast<float>(pixel_size), bitmap.data(), k_atlas_width,
                                  baked.atlas_height, 0, k_glyph_count, chars.data());
    if (result > 0 || baked.atlas_height >= k_max_atlas_height) break;
  }
  // A full atlas leaves the later code points without a glyph.
  baked.usable = result > 0 ? k_glyph_count : -result;
  // Entries from usable on were not filled by the final bake, so readers compare a code with
  // usable before they use its glyph.
  for (int i = 0; i < k_glyph_count; ++i) {
    const stbtt_bakedchar& c = chars[i];
    baked.glyphs[i] = t_baked_glyph{c.x0, c.y0, c.x1, c.y1, c.xoff, c.yoff, c.xadvance};
  }
  for (int i = 0; i < baked.usable; ++i) {
    // Control codes are left out: a code the font does not map gets its missing-glyph box, whose
    // height must not count as a letter's.
    const bool printable = (i >= 0x20 && i < 0x7F) || i >= 0xA0;
    if (printable) reach_to(baked.glyphs[i], &baked.rise, &baked.drop);
  }

  baked.atlas = zvr_gl_texture();
  glBindTexture(GL_TEXTURE_2D, baked.atlas.get());
  // Other uploads rely on the unpack alignment they find: put it back.
  GLint unpack_alignment = 4;
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &unpack_alignment);
  // The bitmap's rows are one byte per pixel with no padding between them.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // An alpha texture carries only coverage; under the modulate texture environment the colour
  // stays the current GL colour.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA, k_atlas_width, baked.atlas_height, 0, GL_ALPHA, GL_UNSIGNED_BYTE,
               bitmap.data());
  glPixelStorei(GL_UNPACK_ALIGNMENT, unpack_alignment);
  // The default minifying filter needs mipmaps, and without them the texture would be incomplete
  // and not be sampled.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glBindTexture(GL_TEXTURE_2D, 0);

  impl_->sizes[pixel_size] = std::move(baked);
  // Geometry built from an earlier bake of this size no longer matches.
  impl_->geometry.erase(pixel_size);
  impl_->fonts_ready = true;
  return true;
}

bool zvr_glfont::fonts_ready() const { return impl_->fonts_ready; }

void zvr_glfont::draw_string(int pixel_size, const std::string& text, double x, double y) {
  if (!impl_->fonts_ready) return;
  const auto size_it = impl_->sizes.find(pixel_size);
  if (size_it == impl_->sizes.end()) return;
  const baked_size& baked = size_it->second;

  // Read before the identity replaces it. Only the translation is carried over, so rotation and
  // scale of the caller's model-view do not reach the text.
  const glm::mat4 modelview = matrix_get(GL_MODELVIEW_MATRIX);
  const float tx = modelview[3][0], ty = modelview[3][1], tz = modelview[3][2];

  matrix_mode(GL_MODELVIEW);
  matrix_push();
  matrix_load_identity();
  matrix_mode(GL_TEXTURE);
  matrix_push();
  matrix_load_identity();
  matrix_mode(GL_PROJECTION);
  matrix_push();
  matrix_load_identity();
  // Declared right after the three pushes, so the pops match them on the early return below as
  // well.
  const screen_projection_scope restore;
  const t_viewport4f& vp = canvas_viewport();
  // One unit is one pixel, y grows downward.
  matrix_ortho(vp.x, vp.width, vp.height, vp.y, -10.0f, 0.0f);
  matrix_mode(GL_MODELVIEW);
  // Converts model-view units to pixels: on a canvas 1700 wide a unit is 100 pixels, so tx = 2.5
  // moves the text 250 pixels right.
  const double unit = static_cast<double>(canvas_width) / 17.0;
  // ty counts upward but the projection downward, hence the subtraction from the height. With
  // height 800, ty * unit = 300.7 and y = 10, the baseline lies at 800 - 310 = 490.
  matrix_translate(static_cast<float>(x + std::floor(tx * unit)),
                   static_cast<float>(vp.height - std::floor(ty * unit + y)), tz + 0.005f);

  geometry_cache& cache = impl_->geometry_of(pixel_size);
  geometry_entry* entry = cache.find(text);
  if (!entry) entry = &cache.insert(text, geometry_entry());
  // Stamped before the paths part, so next_frame sees the string as used whichever way it is
  // drawn.
  entry->last_frame = impl_->frame;

  // With a threshold of 100, draws 1 to 100 build their quads, the 100th also fills the vertex
  // array, and the 101st is the first to come in here.
  if (entry->use_count >= k_draws_before_vertex_array) {
    if (entry->char_count > 0) {
      glBindVertexArray(entry->vertex_array.get());
      gl_set_enabled(GL_TEXTURE_2D, true);
      // A vertex array does not record the bound texture, so the atlas is bound for each draw.
      glBindTexture(GL_TEXTURE_2D, baked.atlas.get());
      glDrawArrays(GL_QUADS, 0, entry->char_count * k_char_vertices);
      glBindVertexArray(0);
      glBindTexture(GL_TEXTURE_2D, 0);
    }
    return;
  }

  ++entry->use_count;
  const std::vector<float> quads = impl_->build_quads(baked, text);
  // Counted from the quads, not from the text, because characters without a glyph produce none.
  const int chars = static_cast<int>(quads.size() / (k_char_vertices * k_vertex_floats));
  const GLsizei stride = k_vertex_floats * sizeof(float);
  if (chars > 0) {
    gl_set_enabled(GL_TEXTURE_2D, true);
    glBindTexture(GL_TEXTURE_2D, baked.atlas.get());
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    // Client memory can be passed only while no buffer is bound to GL_ARRAY_BUFFER, and quads must
    // live until glDrawArrays has read it. Positions start two floats in, after s and t. This path
    // relies on GL_VERTEX_ARRAY being enabled already.
    glVertexPointer(2, GL_FLOAT, stride, quads.data() + 2);
    glTexCoordPointer(2, GL_FLOAT, stride, quads.data());
    glDrawArrays(GL_QUADS, 0, chars * k_char_vertices);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glBindTexture(GL_TEXTURE_2D, 0);
  }

  if (entry->use_count == k_draws_before_vertex_array) {
    entry->char_count = chars;
    if (chars > 0) {
      entry->vertex_array = zvr_gl_vertex_array();
      entry->buffer = zvr_gl_buffer();
      glBindVertexArray(entry->vertex_array.get());
      // Bound before the pointer calls, which then take their last argument as an offset into this
      // buffer.
      glBindBuffer(GL_ARRAY_BUFFER, entry->buffer.get());
      glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(quads.size() * sizeof(float)), quads.data(),
                   GL_STATIC_DRAW);
      // Enabled arrays and pointers are recorded in the bound vertex array, so later draws only
      // have to bind it.
      glEnableClientState(GL_VERTEX_ARRAY);
      glVertexPointer(2, GL_FLOAT, stride, reinterpret_cast<const void*>(2 * sizeof(float)));
      glClientActiveTexture(GL_TEXTURE0);
      glEnableClientState(GL_TEXTURE_COORD_ARRAY);
      glTexCoordPointer(2, GL_FLOAT, stride, nullptr);
      // Unbound first, so that later client-state changes do not alter the stored array. The
      // buffer binding is not part of it and must be cleared too, or the client pointers of the
      // next string would be read as offsets.
      glBindVertexArray(0);
      glBindBuffer(GL_ARRAY_BUFFER, 0);
    }
  }
}

t_text_origin text_box_origin(double text_width, const t_rect4f& box, int pixel_size, int alignment,
                              const t_drawn_line& drawn) {
  // A text of 60 in a box of 100, aligned right, gets offset 36: it starts at 38 and ends at 98,
  // two pixels before the edge. A text as wide as the box or wider gets offset 0, so its start
  // stays visible.
  const double bw = box.x2 - box.x1, bh = box.y2 - box.y1;
  double offset = 0.0;
  if (alignment == 2)
    offset = text_width < bw ? bw - text_width - 4.0 : 0.0;
  else if (alignment == 1)
    offset = text_width < bw ? (bw - text_width) * 0.5 : 0.0;
  // The toolkit's font measures other letters than the ones drawn: one
  // measured narrower would push a text that fits between the margins past
  // the box's right edge, where the clip cuts it; it ends at the margin.
  const double fitting_offset = bw - drawn.width - 4.0;
  // If the 60 pixel text above really draws 70, it would end at 108; the fitting offset 26 makes
  // it end at 98. A negative drawn width is unknown, and a negative fitting offset means the text
  // is too wide for the margins; both keep the offset as it is.
  if (drawn.width >= 0.0 && fitting_offset >= 0.0 && 2.0 + offset + drawn.width > bw) offset = fitting_offset;
  // The division by 3 is an integer one: size 14 in a box 30 high gives 4 + 8 = 12.
  double y = pixel_size / 3 + (bh - pixel_size) * 0.5;
  // The clip keeps the box's whole pixel rows. Where the font's tallest
  // letters (accented capitals of a font with a tall ascent) would rise past
  // them, the baseline goes down in whole pixels as far as they need, but
  // not so far that the font's descenders leave the box. Every text of a size
  // in a box of a height keeps one baseline.
  return {2.0 + offset, baseline_under_clip(y, bh, drawn)};
}

double baseline_under_clip(double y, double room, const t_drawn_line& drawn) {
  if (drawn.rise <= 0) return y;
  // With y 12, room 20.5, rise 14 and drop 4 the result is min(12, max(6, 4)) = 6. With rise 18
  // the drop wins and gives 4. The outer min means the baseline is never raised.
  return std::min(y, std::max(std::floor(room) - drawn.rise, static_cast<double>(drawn.drop)));
}

void zvr_glfont::draw_text_in_box(const wxString& text, int pixel_size, const t_rect4f& box, int alignment) {
  int w = 0, h = 0;
  text_extent(text, pixel_size, &w, &h);
  // For a size that is not baked, drawn_line returns the unknown line, which turns off both
  // corrections in text_box_origin.
  const t_text_origin origin = text_box_origin(w, box, pixel_size, alignment, drawn_line(pixel_size, text));
  bool ok = false;
  const std::string bytes = to_latin1(text, &ok);
  draw_string(pixel_size, ok ? bytes : std::string(), origin.x, origin.y);
}

double zvr_glfont::drawn_width(int pixel_size, const wxString& text) const {
  const auto it = impl_->sizes.find(pixel_size);
  if (it == impl_->sizes.end() || it->second.usable == 0) return -1.0;
  const baked_size& baked = it->second;
  // Follows the pen of build_quads, unrounded, so the two must change together. The result is the
  // pen's travel, not the right edge of the last glyph.
  double pen = 0.0;
  for (wxString::const_iterator c = text.begin(); c != text.end(); ++c) {
    const unsigned long code = (*c).GetValue();
    // One such character makes the whole width unknown, since draw_text_in_box then draws none of
    // the text.
    if (code > 0xFF) return -1.0;
    // The drawing leaves out what the atlas has no glyph for.
    if (code < static_cast<unsigned long>(baked.usable)) pen += baked.glyphs[code].advance;
  }
  return pen;
}

t_drawn_line zvr_glfont::drawn_line(int pixel_size, const wxString& text) const {
  const auto it = impl_->sizes.find(pixel_size);
  if (it == impl_->sizes.end()) return t_drawn_line();
  return t_drawn_line{drawn_width(pixel_size, text), it->second.rise, it->second.drop};
}

t_drawn_line zvr_glfont::glyphs_line(int pixel_size, const wxString& glyphs) const {
  const auto it = impl_->sizes.find(pixel_size);
  if (it == impl_->sizes.end()) return t_drawn_line();
  const baked_size& baked = it->second;
  t_drawn_line line;
  for (wxString::const_iterator c = glyphs.begin(); c != glyphs.end(); ++c) {
    const unsigned long code = (*c).GetValue();
    // usable is at most 256, so characters outside Latin-1 are passed over here instead of making
    // the result unknown.
    if (code < static_cast<unsigned long>(baked.usable)) reach_to(baked.glyphs[code], &line.rise, &line.drop);
  }
  return line;
}

int zvr_glfont::origin_row() const {
  // On a canvas 1700 wide, a vertical translation of 3.456 gives row 345.
  const glm::mat4 modelview = matrix_get(GL_MODELVIEW_MATRIX);
  // As draw_string places its text.
  return static_cast<int>(std::floor(modelview[3][1] * (static_cast<double>(canvas_width) / 17.0)));
}

// Texts already measured keep their cached size, whichever window gave it.
void zvr_glfont::set_measure_window(wxWindow* window) { impl_->measure_window = window; }

void zvr_glfont::text_extent(const wxString& text, int pixel_size, int* width, int* height) {
  *width = *height = 0;
  measure_cache& cache = impl_->measures_of(pixel_size);
  if (measure_entry* known = cache.find(text)) {
    known->last_frame = impl_->frame;
    *width = known->width;
    *height = known->height;
    return;
  }
  wxWindow* window = impl_->measure_window ? impl_->measure_window : zvr_main_window();
  // Nothing is cached on this path, so the text is measured properly once a window exists.
  if (!window) return;
  std::unique_ptr<wxFont>& font = impl_->measure_fonts[pixel_size];
  if (!font)
    font = std::make_unique<wxFont>(wxSize(0, pixel_size), wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL,
                                    wxFONTWEIGHT_NORMAL);
  window->GetTextExtent(text, width, height, nullptr, nullptr, font.get());
  cache.insert(text, measure_entry{impl_->frame, *width, *height});
}

void zvr_glfont::next_frame() {
  const uint64_t frame = ++impl_->frame;
  // With a limit of 250, an entry stamped in frame 10 is kept in frame 260 and counts as unused
  // from frame 261.
  const auto unused = [frame](const auto& entry) { return frame - entry.last_frame > k_frames_unused_before_drop; };
  // Dropped entries release their vertex arrays and buffers, so the GL context must be current.
  for (auto& size : impl_->geometry) size.second.drop_oldest_while(unused);
  for (auto& size : impl_->measures) size.second.drop_oldest_while(unused);
}

const t_baked_glyph* zvr_glfont::glyph(int pixel_size, int code) const {
  const auto it = impl_->sizes.find(pixel_size);
  if (it == impl_->sizes.end() || code < 0 || code >= it->second.usable) return nullptr;
  // Points into the stored bake; baking the same size again overwrites the glyph behind it.
  return &it->second.glyphs[static_cast<size_t>(code)];
}

unsigned int zvr_glfont::atlas_texture(int pixel_size) const {
  const auto it = impl_->sizes.find(pixel_size);
  return it == impl_->sizes.end() ? 0u : it->second.atlas.get();
}

int zvr_glfont::atlas_height(int pixel_size) const {
  const auto it = impl_->sizes.find(pixel_size);
  return it == impl_->sizes.end() ? 0 : it->second.atlas_height;
}

bool zvr_glfont::geometry_info(int pixel_size, const std::string& text, t_geometry_info* info) const {
  const auto it = impl_->geometry.find(pixel_size);
  if (it == impl_->geometry.end()) return false;
  // Looks without renewing last_frame, and the map is searched directly instead of through
  // geometry_of, so inspecting neither keeps a string alive nor creates a cache.
  const geometry_entry* entry = it->second.peek(text);
  if (!entry) return false;
  *info = t_geometry_info{entry->use_count, entry->char_count, entry->vertex_array.get()};
  return true;
}

std::size_t zvr_glfont::geometry_cache_size(int pixel_size) const {
  const auto it = impl_->geometry.find(pixel_size);
  return it == impl_->geometry.end() ? 0 : it->second.size();
}

std::size_t zvr_glfont::measure_cache_size(int pixel_size) const {
  const auto it = impl_->measures.find(pixel_size);
  return it == impl_->measures.end() ? 0 : it->second.size();
}
