#pragma once
// Pictures whose headers claim a size their few bytes do not hold.
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace zvr_test {

inline void put_be32(std::vector<uint8_t>& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

inline void put_png_chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
  put_be32(out, static_cast<uint32_t>(data.size()));
  const std::size_t from = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  put_be32(out, static_cast<uint32_t>(crc32(0, out.data() + from, static_cast<uInt>(out.size() - from))));
}

// An 8-bit RGB PNG with a valid IHDR of w x h and a tiny IDAT (two bytes,
// stored): 70 bytes whatever size it claims.
inline std::vector<uint8_t> crafted_png(uint32_t w, uint32_t h) {
  std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> ihdr;
  put_be32(ihdr, w);
  put_be32(ihdr, h);
  ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});  // depth 8, RGB, deflate, no filter, not interlaced
  put_png_chunk(out, "IHDR", ihdr);
  const uint8_t row[2] = {};
  uLongf packed_size = compressBound(sizeof row);
  std::vector<uint8_t> packed(packed_size);
  compress2(packed.data(), &packed_size, row, sizeof row, 0);
  packed.resize(packed_size);
  put_png_chunk(out, "IDAT", packed);
  put_png_chunk(out, "IEND", {});
  return out;
}

// A GIF whose logical screen is screen_w x screen_h and whose first picture
// claims picture_w x picture_h.
inline std::vector<uint8_t> crafted_gif(uint16_t screen_w, uint16_t screen_h, uint16_t picture_w,
                                        uint16_t picture_h) {
  std::vector<uint8_t> out = {'G', 'I', 'F', '8', '9', 'a'};
  const auto le16 = [&](uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
  };
  le16(screen_w);
  le16(screen_h);
  out.insert(out.end(), {0x80, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF});  // a global table of two colours
  out.insert(out.end(), {0x21, 0xFE, 3, 'z', 'v', 'r', 0});        // a comment before the picture
  out.push_back(0x2C);
  le16(0);
  le16(0);
  le16(picture_w);
  le16(picture_h);
  out.push_back(0);
  out.insert(out.end(), {2, 2, 0x4C, 0x01, 0, 0x3B});  // a little LZW data, the trailer
  return out;
}

inline void put_be16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v >> 8));
  out.push_back(static_cast<uint8_t>(v));
}

// A JPEG 2000 code stream's main header, one 8-bit component of w x h in one
// tile, and its end: no tile data, so nothing to decode.
inline std::vector<uint8_t> crafted_j2k(uint32_t w, uint32_t h) {
  std::vector<uint8_t> out = {0xFF, 0x4F, 0xFF, 0x51};
  put_be16(out, 41);
  put_be16(out, 0);
  for (uint32_t v : {w, h, 0u, 0u, w, h, 0u, 0u}) put_be32(out, v);
  put_be16(out, 1);
  out.insert(out.end(), {7, 1, 1});
  out.insert(out.end(), {0xFF, 0x52, 0, 12, 0, 0, 0, 1, 0, 5, 4, 4, 0, 1});  // COD: 5 levels, reversible
  out.insert(out.end(), {0xFF, 0x5C, 0, 19, 0x40});                         // QCD: no quantisation
  out.insert(out.end(), 16, 0x40);
  out.insert(out.end(), {0xFF, 0xD9});
  return out;
}

// A JP2 file whose header box claims box_w x box_h around that code stream
// of stream_w x stream_h.
inline std::vector<uint8_t> crafted_jp2(uint32_t box_w, uint32_t box_h, uint32_t stream_w, uint32_t stream_h) {
  std::vector<uint8_t> out = {0, 0, 0, 12, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A};
  out.insert(out.end(), {0, 0, 0, 20, 'f', 't', 'y', 'p', 'j', 'p', '2', ' ', 0, 0, 0, 0, 'j', 'p', '2', ' '});
  out.insert(out.end(), {0, 0, 0, 30, 'j', 'p', '2', 'h', 0, 0, 0, 22, 'i', 'h', 'd', 'r'});
  put_be32(out, box_h);
  put_be32(out, box_w);
  out.insert(out.end(), {0, 1, 7, 7, 0, 0});
  const std::vector<uint8_t> stream = crafted_j2k(stream_w, stream_h);
  put_be32(out, static_cast<uint32_t>(stream.size() + 8));
  out.insert(out.end(), {'j', 'p', '2', 'c'});
  out.insert(out.end(), stream.begin(), stream.end());
  return out;
}

// An MNG whose frame is frame_w x frame_h and whose one picture is a PNG
// of picture_w x picture_h (its data as in crafted_png).
inline std::vector<uint8_t> crafted_mng(uint32_t frame_w, uint32_t frame_h, uint32_t picture_w, uint32_t picture_h) {
  std::vector<uint8_t> out = {0x8A, 'M', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> mhdr;
  for (uint32_t v : {frame_w, frame_h, 1000u, 0u, 1u, 0u, 1u}) put_be32(mhdr, v);
  put_png_chunk(out, "MHDR", mhdr);
  const std::vector<uint8_t> png = crafted_png(picture_w, picture_h);
  out.insert(out.end(), png.begin() + 8, png.end());  // its chunks, IHDR to IEND
  put_png_chunk(out, "MEND", {});
  return out;
}

// An uncompressed IFF ILBM of w x h, one bit plane, every pixel colour 1 of
// a two-colour map (black, then `rgb`): a whole picture the decoder reads.
inline std::vector<uint8_t> crafted_ilbm(uint16_t w, uint16_t h, const uint8_t (&rgb)[3]) {
  std::vector<uint8_t> chunks = {'I', 'L', 'B', 'M'};
  const auto chunk = [&chunks](const char* id, const std::vector<uint8_t>& data) {
    chunks.insert(chunks.end(), id, id + 4);
    put_be32(chunks, static_cast<uint32_t>(data.size()));
    chunks.insert(chunks.end(), data.begin(), data.end());
    if (data.size() & 1u) chunks.push_back(0);
  };
  std::vector<uint8_t> bmhd;
  put_be16(bmhd, w);
  put_be16(bmhd, h);
  bmhd.insert(bmhd.end(), {0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 1});  // at 0,0; 1 plane, no mask, uncompressed
  put_be16(bmhd, w);
  put_be16(bmhd, h);
  chunk("BMHD", bmhd);
  chunk("CMAP", {0, 0, 0, rgb[0], rgb[1], rgb[2]});
  const std::size_t row = (w + 15u) / 16u * 2u;
  chunk("BODY", std::vector<uint8_t>(row * h, 0xFF));
  std::vector<uint8_t> out = {'F', 'O', 'R', 'M'};
  put_be32(out, static_cast<uint32_t>(chunks.size()));
  out.insert(out.end(), chunks.begin(), chunks.end());
  return out;
}

// The start of a version 2 QuickDraw picture with a frame of w x h, after
// the 512-byte file header: enough for its size, not for its pixels.
inline std::vector<uint8_t> crafted_pict(uint16_t w, uint16_t h) {
  std::vector<uint8_t> out(512, 0);
  out.insert(out.end(), {0, 0, 0, 0, 0, 0});
  put_be16(out, h);
  put_be16(out, w);
  out.insert(out.end(), {0x00, 0x11, 0x02, 0xFF, 0x0C, 0x00, 0xFF, 0xFE, 0, 0, 0, 0x48, 0, 0, 0, 0x48, 0, 0});
  out.insert(out.end(), {0, 0, 0, 0});
  put_be16(out, h);
  put_be16(out, w);
  out.insert(out.end(), {0, 0, 0, 0, 0x00, 0xFF});
  return out;
}

// An X bitmap of w x h, every pixel clear: a whole picture the decoder reads.
inline std::vector<uint8_t> crafted_xbm(uint32_t w, uint32_t h) {
  std::string text = "#define p_width " + std::to_string(w) + "\n#define p_height " + std::to_string(h) +
                     "\nstatic char p_bits[] = {\n";
  const uint64_t values = (uint64_t{w} + 7) / 8 * h;
  for (uint64_t i = 0; i < values; ++i) text += i + 1 < values ? " 0x00," : " 0x00 };\n";
  return std::vector<uint8_t>(text.begin(), text.end());
}

// A whole PNG of w x h pixels, each the sample bytes of one pixel (3 for
// 8-bit RGB, colour type 2; 2 for 16-bit greyscale, colour type 0), its rows
// deflated as they are made: a uniform picture of 16000 x 16000 is a few
// hundred kB, made without its 768 MB ever being held.
inline std::vector<uint8_t> solid_png(uint32_t w, uint32_t h, uint8_t depth, uint8_t colour_type,
                                      const std::vector<uint8_t>& pixel) {
  std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> ihdr;
  put_be32(ihdr, w);
  put_be32(ihdr, h);
  ihdr.insert(ihdr.end(), {depth, colour_type, 0, 0, 0});
  put_png_chunk(out, "IHDR", ihdr);
  std::vector<uint8_t> row(1 + static_cast<std::size_t>(w) * pixel.size());
  row[0] = 0;  // no filter
  for (std::size_t x = 0; x < w; ++x) std::copy(pixel.begin(), pixel.end(), row.begin() + 1 + x * pixel.size());
  z_stream z{};
  deflateInit(&z, 9);
  std::vector<uint8_t> packed;
  std::vector<uint8_t> chunk(1 << 16);
  for (uint32_t y = 0; y <= h; ++y) {
    const bool last = y == h;
    z.next_in = last ? nullptr : row.data();
    z.avail_in = last ? 0 : static_cast<uInt>(row.size());
    do {
      z.next_out = chunk.data();
      z.avail_out = static_cast<uInt>(chunk.size());
      deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
      packed.insert(packed.end(), chunk.data(), chunk.data() + (chunk.size() - z.avail_out));
    } while (z.avail_out == 0);
  }
  deflateEnd(&z);
  put_png_chunk(out, "IDAT", packed);
  put_png_chunk(out, "IEND", {});
  return out;
}

inline bool write_bytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(file);
}

}  // namespace zvr_test
