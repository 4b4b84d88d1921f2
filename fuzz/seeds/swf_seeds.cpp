// The SWF player's seeds.
#include "swf_seeds.h"

#include <cstring>
#include <zlib.h>

#include "flash_swf_writer.h"
// Last: it defines _WINDOWS_, which the toolkit headers take for a Windows build.
#include <FreeImage.h>

namespace zvr_fuzz_seeds {

namespace {

using zvr_mtest::swf_colour;
using zvr_mtest::swf_fill;
using zvr_mtest::swf_movie;
using zvr_mtest::swf_shape;
// SWF measures in twips, twenty to a pixel, so a stage of 32 * k_twips is 640 twips, or 32 pixels,
// wide.
constexpr int k_twips = 20;

// Takes w and h in pixels and scales them to twips itself. The outline runs back to its start
// point, so the fill has a closed edge; the shape built by the chain is moved out, not copied.
swf_shape rectangle(uint16_t id, std::vector<uint8_t> fill, int w, int h) {
  return std::move(swf_shape::filled(id, std::move(fill))
                       .move_to(0, 0)
                       .line_to(w * k_twips, 0)
                       .line_to(w * k_twips, h * k_twips)
                       .line_to(0, h * k_twips)
                       .line_to(0, 0));
}

// Makes the zlib form of a whole movie. The first eight bytes (signature, version, length) stay
// plain, and the length field keeps the unpacked size, as the format wants. The input must hold at
// least those eight bytes, as the subtraction would wrap below that.
std::vector<uint8_t> compressed(const std::vector<uint8_t>& plain) {
  uLongf size = compressBound(static_cast<uLong>(plain.size() - 8));
  // compressBound gives the largest size the packed body can take, so compress has room for any
  // movie.
  std::vector<uint8_t> out(8 + size);
  std::memcpy(out.data(), plain.data(), 8);
  // A leading C marks the body after the eighth byte as zlib data.
  out[0] = 'C';
  compress(out.data() + 8, &size, plain.data() + 8, static_cast<uLong>(plain.size() - 8));
  // compress has replaced size with the length it really wrote, so this cuts off the unused room.
  out.resize(8 + size);
  return out;
}

// An 8 × 8 picture of four colours as RGBA, and as a JPEG.
std::vector<uint8_t> picture() {
  std::vector<uint8_t> out;
  // Red marks the left half, green the top half, and alpha is 0 on the diagonal: x = 5, y = 2
  // gives 0, 255, 64, 255. A mirrored or turned picture therefore shows.
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      out.insert(out.end(), {static_cast<uint8_t>(x < 4 ? 255 : 0), static_cast<uint8_t>(y < 4 ? 255 : 0), 64,
                             static_cast<uint8_t>(x == y ? 0 : 255)});
  return out;
}

// Expects exactly the 8 × 8 RGBA layout of picture(), 256 bytes, and drops the alpha, which JPEG
// cannot hold.
std::vector<uint8_t> jpeg_of(const std::vector<uint8_t>& rgba) {
  FIBITMAP* dib = FreeImage_Allocate(8, 8, 24);
  for (int y = 0; y < 8; ++y) {
    BYTE* row = FreeImage_GetScanLine(dib, 7 - y);
    for (int x = 0; x < 8; ++x) {
      // The FI_RGBA constants give the byte of each channel, whose order depends on the platform.
      row[x * 3 + FI_RGBA_RED] = rgba[(y * 8 + x) * 4];
      row[x * 3 + FI_RGBA_GREEN] = rgba[(y * 8 + x) * 4 + 1];
      row[x * 3 + FI_RGBA_BLUE] = rgba[(y * 8 + x) * 4 + 2];
    }
  }
  FIMEMORY* memory = FreeImage_OpenMemory();
  FreeImage_SaveToMemory(FIF_JPEG, dib, memory, JPEG_QUALITYNORMAL);
  BYTE* data = nullptr;
  DWORD size = 0;
  // The pointer handed out belongs to the memory stream, so the bytes are copied before the stream
  // is closed.
  FreeImage_AcquireMemory(memory, &data, &size);
  std::vector<uint8_t> out(data, data + size);
  FreeImage_CloseMemory(memory);
  FreeImage_Unload(dib);
  return out;
}

}  // namespace

// Each block builds a movie of its own, with ids and depths starting afresh, so one can change
// without touching the others.
void write_swf_seeds(const std::function<void(const std::string&, const std::vector<uint8_t>&)>& put) {
  {
    // The frame rate is 8.8 fixed point, so 24 << 8 is 24 frames a second. The last number is the
    // frame count and must match the show_frame calls, in this movie and those below.
    swf_movie m(32 * k_twips, 32 * k_twips, 24 << 8, 1);
    // A gradient is defined on a square from -16384 to 16384. This scale shrinks it to 640 twips
    // and the offset of 320 centres it, so it runs from 0 to 640, the full 32 pixels.
    const double scale = 640.0 / 32768.0;
    m.background(1, 2, 3);
    m.shape(rectangle(1, swf_fill::gradient(0x10, scale, 320, 320, {{0, {255, 0, 0}}, {255, {0, 0, 255, 128}}}), 32, 32));
    m.shape(rectangle(2, swf_fill::gradient(0x12, scale, 320, 320, {{0, {9, 9, 9}}, {90, {0, 255, 0}}, {255, {1, 1, 1}}}, 1), 16, 16));
    // Half the scale and no offset put the gradient at -160 to 160, so the 8-pixel shape shows the
    // part from its centre outwards.
    m.shape4(rectangle(3, swf_fill::gradient(0x13, scale / 2, 0, 0, {{0, {5, 5, 5}}, {255, {200, 0, 0}}}, 2), 8, 8));
    m.place(1, 1).place(2, 2, 80, 80).place_scaled(3, 3, 2.0, 0.5, 10, 10).show_frame();
    put("seed-gradients.swf", m.bytes());
  }
  {
    const std::vector<uint8_t> pixels = picture();
    const std::vector<uint8_t> jpeg = jpeg_of(pixels);
    // One alpha value for each of the 64 pixels.
    std::vector<uint8_t> alpha(64, 200);
    swf_movie m(48 * k_twips, 8 * k_twips, 24 << 8, 1);
    m.lossless(1, 8, 8, pixels, false).lossless(2, 8, 8, pixels, true);
    std::vector<uint8_t> indices(64);
    // The remainder keeps each index inside the table of three colours.
    for (int i = 0; i < 64; ++i) indices[i] = static_cast<uint8_t>(i % 3);
    m.lossless_mapped(3, 8, 8, {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}}, indices);
    m.jpeg2(4, jpeg).jpeg3(5, jpeg, alpha).jpeg_split(6, jpeg);
    // Bitmaps 1 to 6 get shapes 11 to 16, side by side across the 48 pixels. The types run 0x41,
    // 0x42, 0x43, 0x40, 0x41, 0x42, so each of the four is used.
    for (uint16_t id = 1; id <= 6; ++id) {
      const uint8_t type = static_cast<uint8_t>(0x40 + (id % 4));
      m.shape(rectangle(static_cast<uint16_t>(10 + id), swf_fill::bitmap(type, id, k_twips, 0, 0), 8, 8));
      m.place(id, static_cast<uint16_t>(10 + id), (id - 1) * 8 * k_twips, 0);
    }
    m.show_frame();
    put("seed-bitmaps.swf", m.bytes());
    // The same movie once more, so the plain and the packed form can be compared.
    put("seed-bitmaps-compressed.swf", compressed(m.bytes()));
  }
  {
    swf_movie inner(0, 0, 0, 3);
    // Character 1 is defined in the outer movie, which must give the shape before the sprite that
    // places it.
    inner.place(1, 1).show_frame();
    inner.move(1, 40, 0).frame_label("right").show_frame();
    // The label is on the second frame, so the sprite goes on between its second and third frames.
    inner.move(1, 80, 0).actions(swf_movie::join({swf_movie::action_goto_label("right"), swf_movie::action_play()})).show_frame();
    swf_movie m(16 * k_twips, 8 * k_twips, 24 << 8, 4);
    m.shape(rectangle(1, swf_fill::solid({255, 255, 255}), 2, 2));
    m.sprite(2, inner);
    m.place(1, 2).frame_label("start").show_frame();
    m.actions(swf_movie::join({swf_movie::action_stop(), swf_movie::action_play()})).show_frame();
    m.actions(swf_movie::action_goto_expression(1, false)).show_frame();
    // Frames count from 0 here, so this fourth frame goes back to the second.
    m.actions(swf_movie::join({swf_movie::action_goto(1), swf_movie::action_play()})).remove(1).show_frame();
    put("seed-sprite-actions.swf", m.bytes());
  }
  {
    // Draws upwards from the baseline, where y is negative. The unit is 20 for font 2, whose finer
    // grid needs coordinates twenty times as large.
    const auto glyph = [](int unit, int width) {
      return std::move(swf_shape(0, swf_colour{0, 0, 0})
                           .move_to(0, -1024 * unit)
                           .curve_to(width * unit, -1024 * unit, width * unit, 0)
                           .line_to(0, 0)
                           .line_to(0, -1024 * unit));
    };
    swf_movie m(32 * k_twips, 16 * k_twips, 24 << 8, 1);
    m.font(1, {glyph(1, 1024), glyph(1, 300)}).font(2, {glyph(20, 700)}, true);
    m.text(3, {{1, {255, 0, 0}, 20, 200, 200, {{0, 220}, {1, 100}, {0, 220}}}, {2, {0, 255, 0, 128}, 0, 300, 300, {{0, 300}}}});
    m.place(1, 3).show_frame();
    put("seed-text.swf", m.bytes());
    swf_movie f(32 * k_twips, 16 * k_twips, 24 << 8, 1);
    f.font(1, {glyph(1, 1024), glyph(1, 300)}, false, {1100, 400}, 900);
    // The literal is split before the last A because a hex escape takes every hex digit that
    // follows it.
    f.text_field(2, 1, 240, {9, 9, 200}, "AB\rBA\nA", 2).text_field(3, 1, 100, {1, 2, 3}, "<p>A&lt;B</p><br>\xc3\xa9" "A", 1, true);
    f.place(1, 2).place(2, 3).show_frame();
    put("seed-text-fields.swf", f.bytes());
  }
  {
    swf_movie m(32 * k_twips, 8 * k_twips, 24 << 8, 3);
    // Both outlines have three edges, but the second is a curve here and a straight line in the
    // end shape, so the player has to blend the two kinds.
    swf_shape start = swf_shape(0, swf_colour{0, 0, 0}).move_to(0, 0).line_to(160, 0).curve_to(200, 80, 160, 160).line_to(0, 0);
    swf_shape end = swf_shape(0, swf_colour{0, 0, 0}).move_to(0, 0).line_to(480, 0).line_to(480, 160).line_to(0, 0);
    m.morph(1, start, {255, 0, 0}, end, {0, 0, 255, 100});
    // The ratio goes from 0, the start shape, through 40000, about 61 percent, to 65535, the end
    // shape.
    m.place_ratio(1, 1, 0).show_frame().move_ratio(1, 40000).show_frame().move_ratio(1, 65535).show_frame();
    put("seed-morph.swf", m.bytes());
  }
  {
    swf_movie m(16 * k_twips, 4 * k_twips, 24 << 8, 1);
    m.shape(rectangle(1, swf_fill::solid({0, 255, 0}), 4, 4)).shape(rectangle(2, swf_fill::solid({255, 0, 0}), 4, 4));
    m.button(3, {{1, 1, 1, 0, 0}, {6, 2, 2, 80, 0}, {9, 3, 3, 0, 0}});
    // One button stands at two depths, the second 160 twips, or 8 pixels, to the right.
    m.place(1, 3).place(2, 3, 160, 0).show_frame();
    put("seed-button.swf", m.bytes());
  }
  {
    // A sprite that places itself twice: the player stops the nesting.
    swf_movie inner(0, 0, 0, 2);
    // Each copy holds two more, so without a limit the count would double at each level: 1, 2, 4,
    // 8.
    inner.place(1, 7).place_scaled(2, 7, 0.5, 0.5, 20, 20).show_frame().remove(2).show_frame();
    swf_movie m(8 * k_twips, 8 * k_twips, 24 << 8, 1);
    m.sprite(7, inner).place(1, 7).show_frame();
    put("seed-self-placing-sprite.swf", m.bytes());
  }
  {
    // A sprite that places itself at one depth again and again: each
    // placement replaces the last, so only the number started bounds it.
    swf_movie inner(0, 0, 0, 1);
    // Each copy started would start six more, which makes 36 one level further down.
    for (int i = 0; i < 6; ++i) inner.place(1, 8);
    inner.show_frame();
    swf_movie m(8 * k_twips, 8 * k_twips, 24 << 8, 1);
    m.sprite(8, inner).place(1, 8).show_frame();
    put("fault-sprite-replacing-itself.swf", m.bytes());
  }
  {
    // Frames that send each other back and forth within one frame time.
    swf_movie m(8 * k_twips, 8 * k_twips, 24 << 8, 2);
    m.actions(swf_movie::join({swf_movie::action_goto(1), swf_movie::action_play()})).show_frame();
    m.actions(swf_movie::join({swf_movie::action_goto(0), swf_movie::action_play()})).show_frame();
    put("seed-goto-loop.swf", m.bytes());
  }
  {
    swf_movie m(8 * k_twips, 8 * k_twips, 24 << 8, 1);
    m.tag(69, {0, 0, 0, 0}).tag(46, {9, 0, 1, 2, 3}).tag(14, {11, 0, 0, 0, 0, 0, 0, 0});
    m.shape(rectangle(1, swf_fill::solid({255, 0, 0}), 8, 8)).place_mask(1, 1, 5);
    m.tag(70, {0x06, 0x03, 2, 0, 1, 0, 0, 1, 0});  // PlaceObject3 with filters and a blend mode
    m.actions({0x0B, 0x96, 2, 0, 3}).show_frame();
    put("seed-unsupported.swf", m.bytes());
  }
}

}  // namespace zvr_fuzz_seeds
