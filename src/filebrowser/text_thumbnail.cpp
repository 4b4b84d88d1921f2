/*
 * Draws a square placeholder picture with centred text into a record's pixel buffer, in software
 * and without GL. make_text_thumbnail first settles the buffer and the size fields, then has
 * draw_centred_text paint on a t_surface over a scratch buffer, and last copies the rows across
 * mirrored and swaps the colour order. The glyphs come from one font, loaded on first use and
 * shared by later calls; without a font the frame is drawn and the text left out.
 */
#include "filebrowser/file_info.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <vector>
#include "blockpack/blockpack.h"
#include "core/resource_paths.h"
#include "core/text_codec.h"

#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>

namespace {

// Signed, so that coordinates left of or above the picture compare as negative instead of wrapping
// round.
constexpr int k_side = static_cast<int>(zvr_fileinfo::k_thumb_size);
// 18 points on a 96 dpi surface.
constexpr float k_em_pixels = 24.0f;

// The placeholder's font, read once: drawn in software so that any thread
// may draw (the media server calls from its own).
struct t_placeholder_font {
  // info points into these bytes after load, so they must stay unchanged while the font is in use;
  // a copy of the struct would still point at the original's bytes.
  std::vector<unsigned char> data;
  stbtt_fontinfo info{};
  bool ready = false;

  t_placeholder_font() {
    const std::string candidates[] = {
        "/usr/share/fonts/truetype/dejavu/DejaVuSans-ExtraLight.ttf",
        "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
        to_bytes(resource_path("./skin/font/monda/Monda-Bold.ttf")),
    };
    // The first file that loads wins; when none does, ready stays false and draw_centred_text
    // returns without drawing.
    for (const std::string& path : candidates) {
      if (load(path)) return;
    }
  }

  bool load(const std::string& path) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file) return false;
    std::vector<unsigned char> bytes;
    unsigned char chunk[65536];
    size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, file.get())) > 0) bytes.insert(bytes.end(), chunk, chunk + got);
    if (bytes.empty()) return false;
    // The member takes the bytes before the parse, because stbtt_InitFont keeps the pointer it is
    // given and does not copy the font.
    data = std::move(bytes);
    ready = stbtt_InitFont(&info, data.data(), stbtt_GetFontOffsetForIndex(data.data(), 0)) != 0;
    return ready;
  }
};

const t_placeholder_font& placeholder_font() {
  // The first caller builds the font while others arriving meanwhile wait; afterwards it is only
  // read, so no lock is needed.
  static const t_placeholder_font font;
  return font;
}

// Top row first, 3 bytes a pixel, grey levels only (so RGB and BGR agree
// until the final swap).
class t_surface {
 public:
  explicit t_surface(unsigned char* rgb) : rgb_(rgb) {}
  void set(int x, int y, unsigned char v) {
    // Pixels outside the picture are dropped, which lets text wider or taller than the surface run
    // over its edge.
    if (x < 0 || y < 0 || x >= k_side || y >= k_side) return;
    unsigned char* p = rgb_ + (static_cast<size_t>(y) * k_side + x) * 3;
    p[0] = p[1] = p[2] = v;
  }
  // Has no range check of its own; cover tests the position before it asks.
  unsigned char get(int x, int y) const { return rgb_[(static_cast<size_t>(y) * k_side + x) * 3]; }
  // Outlined with the pen, filled white (the surface's default brush).
  void rectangle(int x, int y, int w, int h, unsigned char pen) {
    for (int yy = y; yy < y + h; ++yy)
      for (int xx = x; xx < x + w; ++xx) set(xx, yy, 255);
    // The outline comes after the fill and lies inside the w by h area: x = 1 with w = 254 puts
    // the edges at columns 1 and 254.
    for (int xx = x; xx < x + w; ++xx) {
      set(xx, y, pen);
      set(xx, y + h - 1, pen);
    }
    for (int yy = y; yy < y + h; ++yy) {
      set(x, yy, pen);
      set(x + w - 1, yy, pen);
    }
  }
  // Darkens by coverage: black text over whatever lies below.
  void cover(int x, int y, unsigned char coverage) {
    if (x < 0 || y < 0 || x >= k_side || y >= k_side || coverage == 0) return;
    set(x, y, static_cast<unsigned char>(get(x, y) * (255 - coverage) / 255));
  }

 private:
  unsigned char* rgb_;
};

std::vector<wxString> text_lines(const wxString& text) {
  std::vector<wxString> lines;
  wxString line;
  for (wxString::const_iterator it = text.begin(); it != text.end(); ++it) {
    if (*it == '\n') {
      lines.push_back(line);
      line.clear();
    } else {
      line += *it;
    }
  }
  // The rest after the last newline is always a line, so an empty text gives one empty line and
  // "a\n" gives "a" and an empty one.
  lines.push_back(line);
  return lines;
}

void draw_centred_text(t_surface& surface, const wxString& text) {
  const t_placeholder_font& font = placeholder_font();
  if (!font.ready) return;
  const stbtt_fontinfo& info = font.info;
  const float scale = stbtt_ScaleForMappingEmToPixels(&info, k_em_pixels);
  int ascent = 0, descent = 0, gap = 0;
  stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
  // The font's descent is negative below the baseline, so subtracting it adds to the height; 0.5
  // rounds to the nearest pixel.
  const int line_height = static_cast<int>((ascent - descent + gap) * scale + 0.5f);
  const std::vector<wxString> lines = text_lines(text);
  const int block_height = line_height * static_cast<int>(lines.size());
  int top = (k_side - block_height) / 2;
  for (const wxString& line : lines) {
    // The line is measured first, with the same advances the drawing loop uses, because the pen's
    // start depends on the full width.
    float width = 0;
    for (wxString::const_iterator it = line.begin(); it != line.end(); ++it) {
      int advance = 0, bearing = 0;
      stbtt_GetCodepointHMetrics(&info, static_cast<int>(static_cast<wxChar>(*it)), &advance, &bearing);
      width += advance * scale;
    }
    float pen_x = (k_side - width) / 2.0f;
    const int baseline = top + static_cast<int>(ascent * scale + 0.5f);
    for (wxString::const_iterator it = line.begin(); it != line.end(); ++it) {
      const int code = static_cast<int>(static_cast<wxChar>(*it));
      int advance = 0, bearing = 0;
      stbtt_GetCodepointHMetrics(&info, code, &advance, &bearing);
      int w = 0, h = 0, xoff = 0, yoff = 0;
      // The fraction of the pen position goes into the glyph's shape and the whole part into its
      // column: at 10.25 the glyph is rendered shifted by 0.25 and placed from column 10.
      unsigned char* glyph = stbtt_GetCodepointBitmapSubpixel(&info, scale, scale, pen_x - static_cast<int>(pen_x),
                                                              0.0f, code, &w, &h, &xoff, &yoff);
      // A blank such as a space has no bitmap; only the pen moves on.
      if (glyph) {
        for (int gy = 0; gy < h; ++gy)
          for (int gx = 0; gx < w; ++gx)
            surface.cover(static_cast<int>(pen_x) + xoff + gx, baseline + yoff + gy, glyph[gy * w + gx]);
        stbtt_FreeBitmap(glyph, nullptr);
      }
      pen_x += advance * scale;
    }
    top += line_height;
  }
}

}  // namespace

void make_text_thumbnail(zvr_fileinfo& record, const wxString& text) {
  // A borrowed buffer is the record cache's, read by other threads: the
  // placeholder goes into a buffer of the record's own.
  if (!record.owns_pixels) record.pixels.reset();
  record.owns_pixels = 1;
  const wxString shown = text.empty() ? wxString("X") : text;
  record.width = record.height = record.thumb_width = record.thumb_height = zvr_fileinfo::k_thumb_size;
  record.pixel_bytes = zvr_fileinfo::k_pixel_bytes;
  // A buffer the record already owns is reused, so it must hold at least k_pixel_bytes.
  if (!record.pixels) {
    record.pixels.reset(new (std::nothrow) unsigned char[zvr_fileinfo::k_pixel_bytes]);
    if (!record.pixels) {
      // Without memory the record reports no pixel bytes, though its width and height stay set.
      record.pixel_bytes = 0;
      return;
    }
  }
  unsigned char* out = record.pixels.get();
  // Cleared before anything can throw, so a failure below leaves a black picture and not stale or
  // undefined pixels.
  std::memset(out, 0, zvr_fileinfo::k_pixel_bytes);
  try {
    std::vector<unsigned char> rgb(zvr_fileinfo::k_pixel_bytes, 0);
    t_surface surface(rgb.data());
    surface.rectangle(1, 1, 254, 254, 0);
    // White over 2 to 254 also covers the black edges just drawn at 254, so of that outline the
    // top row and the left column remain.
    surface.rectangle(2, 2, 253, 253, 255);
    draw_centred_text(surface, shown);
    // Mirrored top to bottom, then RGB -> BGR.
    constexpr size_t row = zvr_fileinfo::k_thumb_size * 3;
    for (int y = 0; y < k_side; ++y)
      std::memcpy(out + static_cast<size_t>(k_side - 1 - y) * row, rgb.data() + static_cast<size_t>(y) * row, row);
    mt_flip_it(out, static_cast<long>(zvr_fileinfo::k_pixel_bytes));
  } catch (const std::exception&) {
    // Ends quietly: the record keeps what was set.
  }
}
