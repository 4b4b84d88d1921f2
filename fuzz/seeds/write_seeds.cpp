// Writes the seeds of fuzz/corpus/: valid inputs made by the program's own
// writers (and laid out by hand where the program has no writer of that
// kind, as for fonts), in each target's input layout, and the reproducers of
// the known faults ("fault-..."). Run once under an X display:
//   xvfb-run -a build-fuzz/bin/zvr_fuzz_seeds fuzz/corpus
// Files are replaced; inputs the fuzzers found are left alone.
#include <GL/glew.h>
#include <blockpack.h>
#include <osc/OscOutboundPacketStream.h>
#include <tinyxml.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <wx/filename.h>

#include "gl/glsl_proxy.h"
#include "gl/shader_cache.h"
#include "controls/button.h"
#include "controls/colour_picker.h"
#include "controls/dropdown_choice.h"
#include "controls/pivot.h"
#include "controls/skinned_buttons.h"
#include "controls/slider.h"
#include "controls/spline_control.h"
#include "controls/text_buttons.h"
#include "core/c_locale_numbers.h"
#include "core/config.h"
#include "core/packed_blob.h"
#include "core/singleton.h"
#include "core/text_codec.h"
#include "core/time_format.h"
#include "fuzz_environment.h"
#include "gl_test_window.h"
#include "keystone/keystone_element.h"
#include "keystone/keystone_file.h"
#include "mapping3d/filebased_object.h"
#include "mapping3d/keystone_element_3d.h"
#include "mapping3d/mapping3d_links.h"
#include "mesh_fixtures.h"
#include "swf_seeds.h"
#include "widgets/route.h"
#include "widgets/truetype_check.h"
#include "widgets/widget.h"
#include "widgets/widget_registry.h"
#include "xml_input.h"

namespace {

namespace fs = std::filesystem;
using bytes = std::string;

// Puts each seed at root/target/name. A later seed of the same name and target replaces the
// earlier one, so names must differ within a target.
class corpus_writer {
 public:
  explicit corpus_writer(fs::path root) : root_(std::move(root)) {}
  void put(const char* target, const std::string& name, const bytes& content) const {
    const fs::path folder = root_ / target;
    // Does nothing when the folder is there already, so each put can call it.
    fs::create_directories(folder);
    // Binary mode keeps line ends and NULs as they are. The stream is a temporary, so the file is
    // closed when the statement ends.
    std::ofstream(folder / name, std::ios::binary | std::ios::trunc) << content;
  }

 private:
  fs::path root_;
};

// Keeps the low 16 bits only: 0x0102 becomes the bytes 02 01. The braces build a string of exactly
// two characters, so a zero byte counts like any other.
bytes le16(uint32_t v) { return {static_cast<char>(v & 0xff), static_cast<char>((v >> 8) & 0xff)}; }
// The low half comes first. Negative numbers are cast to uint32_t by the callers and so come out
// in two's complement.
bytes le32(uint32_t v) { return le16(v & 0xffff) + le16(v >> 16); }
// High byte first, as font files want it; a negative metric is cast to uint16_t before.
bytes be16(uint32_t v) { return {static_cast<char>((v >> 8) & 0xff), static_cast<char>(v & 0xff)}; }
bytes be32(uint32_t v) { return be16(v >> 16) + be16(v & 0xffff); }
template <class T>
bytes raw(T v) {
  // Copies the value as it lies in memory, so the byte order is the host's, and T must be a plain
  // number type.
  return bytes(reinterpret_cast<const char*>(&v), sizeof v);
}

// ---- slice streams ----

bytes packed_stream(const bytes& data, int mode) {
  // Leaves room for data that grows when packed: 73 bytes get 73 + 9 + 256 = 338.
  std::vector<char> out(data.size() + data.size() / 8 + 256);
  const long n = mt_compress(data.data(), static_cast<long>(data.size()), out.data(),
                             static_cast<long>(out.size()), mode);
  // A result of zero or less gives an empty string; cast to size_t, a negative one would be a huge
  // length.
  return bytes(out.data(), static_cast<std::size_t>(n > 0 ? n : 0));
}

// A descriptor: source offset, raw length, data offset, packed length.
bytes descriptor(int32_t source, int32_t raw_length, int32_t data, int32_t packed) {
  return le32(static_cast<uint32_t>(source)) + le32(static_cast<uint32_t>(raw_length)) +
         le32(static_cast<uint32_t>(data)) + le32(static_cast<uint32_t>(packed));
}

// Slices laid out one after the other, each descriptor followed by its bytes, then the end marker.
struct t_slice {
  // The length a descriptor claims. Nothing compares it with the packed bytes, so a seed can state
  // one that does not fit them.
  int32_t source_offset, raw_length;
  bytes packed;
};
bytes stream_of(const std::vector<t_slice>& slices) {
  bytes out;
  for (const t_slice& s : slices) {
    // The data begins right after its own 16-byte descriptor. With two slices of 11 packed bytes,
    // the first lies at 16, the second descriptor at 27 and its data at 43.
    const auto data_offset = static_cast<int32_t>(out.size() + 16);
    out += descriptor(s.source_offset, s.raw_length, data_offset, static_cast<int32_t>(s.packed.size())) +
           s.packed;
  }
  // The end marker is a descriptor of zeros.
  return out + bytes(16, '\0');
}

// The packed bytes of the program's own one-slice stream of data.
bytes slice_bytes(const bytes& data, int mode) {
  // Relies on the packer making a single slice whose data follows its descriptor. The packed
  // length is the descriptor's last field, bytes 12 to 15, and the data starts at 16.
  const bytes stream = packed_stream(data, mode);
  // Without the casts to unsigned char, a byte of 0x80 or more would be sign-extended and
  // overwrite the higher bytes in the OR.
  const uint32_t packed =
      static_cast<unsigned char>(stream[12]) | static_cast<unsigned char>(stream[13]) << 8 |
      static_cast<unsigned char>(stream[14]) << 16 | static_cast<unsigned char>(stream[15]) << 24;
  return stream.substr(16, packed);
}

// LZ4 and LZF blocks of literals only (at most 14 and 32 bytes).
bytes lz4_literals(const bytes& data) { return static_cast<char>(data.size() << 4) + data; }
// An LZF control byte below 32 stands for that many literals plus one, so ten bytes get a 9. LZ4
// has the count in the upper half of its first byte, so the same ten get 0xA0; 15 there would call
// for a further length byte.
bytes lzf_literals(const bytes& data) { return static_cast<char>(data.size() - 1) + data; }

// The repeated words give the packers matches to find. The slices and frame slots below cut it at
// 30 and 64, so it must stay at least 64 bytes long; it has 73.
const bytes k_text = "Zorvander plays video. Zorvander plays video again, and again, and again.";

// Has no random part, so each run writes the same seeds. With seed 5, byte 8 is 5 + 56 + 13 = 74;
// sums past 255 wrap.
bytes pattern(std::size_t n, unsigned seed) {
  bytes out(n, '\0');
  for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<char>((seed + i * 7 + (i >> 3) * 13) & 0xff);
  return out;
}

// Each mt_decompress input is the destination length in two bytes, then the slice stream; the
// mt_roundtrip inputs are plain data with no length in front.
void write_blockpack(const corpus_writer& out) {
  const bytes zeros(1000, '\0'), mixed = pattern(300, 5);
  for (const int mode : {1, 0}) {
    const std::string m = mode == 1 ? "lz4" : "lzf";
    for (const auto& [name, data] :
         {std::make_pair("text", k_text), std::make_pair("zeros", zeros), std::make_pair("pattern", mixed)}) {
      out.put("mt_decompress", "seed-" + m + "-" + name,
              le16(static_cast<uint32_t>(data.size())) + packed_stream(data, mode));
    }
    // Two slices of the program's packing, laid end to end.
    const bytes a = k_text.substr(0, 30), b = k_text.substr(30);
    // The second slice starts where the first ends: 30 bytes at 0 and 43 at 30 fill the 73
    // exactly.
    out.put("mt_decompress", "seed-" + m + "-two-slices",
            le16(static_cast<uint32_t>(k_text.size())) +
                stream_of({{0, static_cast<int32_t>(a.size()), slice_bytes(a, mode)},
                           {static_cast<int32_t>(a.size()), static_cast<int32_t>(b.size()),
                            slice_bytes(b, mode)}}));
  }
  out.put("mt_decompress", "seed-lz4-empty", le16(0) + packed_stream("", 1));

  // Known faults of the slice reader.
  out.put("mt_decompress", "fault-lz4-slice-fails-negative-result",
          le16(64) + stream_of({{0, 10, bytes("\xf0\x00", 2)}}));
  // The first slice unpacks to "ab". The second announces fifteen literals and has none behind it,
  // so the failure comes after bytes were written. The explicit count of 2 keeps the NUL in the
  // string.
  out.put("mt_decompress", "fault-lz4-writes-then-returns-zero",
          le16(64) + stream_of({{0, 2, lz4_literals("ab")}, {2, 10, bytes("\xf0\x00", 2)}}));
  // The slices cover bytes 0 to 9 and 5 to 14, so 5 to 9 are written twice while the end still
  // meets the length of 15.
  out.put("mt_decompress", "fault-lz4-overlapping-slices",
          le16(15) + stream_of({{0, 10, lz4_literals("0123456789")}, {5, 10, lz4_literals("abcdefghij")}}));
  // Bytes 0 to 4 and 10 to 14 are covered, and no slice writes 5 to 9.
  out.put("mt_decompress", "fault-lz4-gap-between-slices",
          le16(15) + stream_of({{0, 5, lz4_literals("01234")}, {10, 5, lz4_literals("abcde")}}));
  // The same two layouts as for LZ4, with LZF blocks.
  out.put("mt_decompress", "fault-lzf-overlapping-slices",
          le16(15) + stream_of({{0, 10, lzf_literals("0123456789")}, {5, 10, lzf_literals("abcdefghij")}}));
  out.put("mt_decompress", "fault-lzf-gap-between-slices",
          le16(15) + stream_of({{0, 5, lzf_literals("01234")}, {10, 5, lzf_literals("abcde")}}));

  out.put("mt_roundtrip", "seed-text", k_text);
  out.put("mt_roundtrip", "seed-zeros", zeros);
  out.put("mt_roundtrip", "seed-pattern", mixed);
  out.put("mt_roundtrip", "seed-two-bytes", "ab");
  out.put("mt_roundtrip", "fault-lzf-one-byte-input", "Z");

  // Frame slots: choice byte (format index | slice packing << 3 | chunk << 4),
  // destination length, offset of the frame in the file, the file.
  const bytes sliced = packed_stream(k_text, 1);
  // One control byte covers at most 32 literals, so two runs make up the 64 bytes that the slots
  // below give as destination length.
  const bytes lzf = lzf_literals(k_text.substr(0, 32)) + lzf_literals(k_text.substr(32, 32));
  const auto slot = [](uint8_t choice, std::size_t destination, std::size_t offset, const bytes& file) {
    return bytes(1, static_cast<char>(choice)) + le16(static_cast<uint32_t>(destination)) +
           le16(static_cast<uint32_t>(offset)) + file;
  };
  // Format 0 with the slice packing bit (8), a file holding nothing but the frame.
  out.put("frame_slot", "seed-sliced-own-copy", slot(0 | 8, k_text.size(), 0, sliced));
  // Adding 16 sets the chunk bit. Eight filler bytes stand before the frame, so its offset is 8
  // and must be honoured.
  out.put("frame_slot", "seed-sliced-in-chunk",
          slot(0 | 8 | 16, k_text.size(), 8, bytes(8, '\xee') + sliced));
  out.put("frame_slot", "seed-lzf-own-copy", slot(1, 64, 0, lzf));
  out.put("frame_slot", "seed-lzf-in-chunk", slot(1 | 16, 64, 4, bytes(4, '\xee') + lzf));
  // Format 6 in a chunk, unpacked: the 16 bytes are four pixels of four bytes.
  out.put("frame_slot", "seed-bgra-in-chunk", slot(6 | 16, 16, 0, pattern(16, 9)));
}

// ---- packed data attributes ----

bytes packed_attribute(const bytes& data) {
  // The element lives only in this function and Attribute points into it, so the return value has
  // to be a copy of the text. The attribute must have been written, as a null pointer cannot
  // become a string.
  TiXmlElement element("Blob");
  write_packed_blob_attribute(data.data(), data.size(), "data", &element);
  return element.Attribute("data");
}

void write_packed_blob(const corpus_writer& out) {
  // Capacity (2 bytes), then the attribute text; the whole file is also the round trip's data.
  for (const auto& [name, data] : {std::make_pair("text", k_text), std::make_pair("zeros", bytes(200, '\0')),
                                   std::make_pair("pattern", pattern(100, 3))})
    out.put("packed_blob", std::string("seed-") + name,
            le16(static_cast<uint32_t>(data.size())) + packed_attribute(data));
  out.put("packed_blob", "seed-empty", le16(0));
  out.put("packed_blob", "fault-lzf-one-byte-input", "Z");
}

// ---- fonts (the program writes none: laid out by hand) ----

bytes padded(bytes b) {
  while (b.size() % 4) b.push_back('\0');
  return b;
}

// A TrueType font of 96 glyphs: 0 and 2 ... 95 empty, 1 a square; the
// character map (format 0 or 4) sends code points 32 ... 126 to glyphs 1 ... 95.
bytes minimal_font(int cmap_format) {
  // Glyph 0 and one glyph for each of the 95 code points. The tables are built first because the
  // directory needs their lengths. The glyph count, the metrics and the glyph offsets go together,
  // and the character map must not name a glyph past 95.
  const int glyphs = 96;
  // 54 bytes, with 1000 units to the em and the square's box of 600 by 700. The last field but one
  // is 0, which selects short glyph offsets and so fixes the form of loca below.
  bytes head = be32(0x00010000) + be32(0x00010000) + be32(0) + be32(0x5F0F3CF5) + be16(0) + be16(1000) +
               bytes(16, '\0') + be16(0) + be16(0) + be16(600) + be16(700) + be16(0) + be16(8) + be16(2) +
               be16(0) + be16(0);
  bytes maxp = be32(0x00005000) + be16(glyphs);
  // The last field counts the long metrics and must agree with the two that hmtx starts with.
  bytes hhea = be32(0x00010000) + be16(800) + be16(static_cast<uint16_t>(-200)) + be16(0) + be16(600) +
               bytes(22, '\0') + be16(2);
  // Two long metrics, then the left side bearings of the rest.
  bytes hmtx = be16(300) + be16(0) + be16(600) + be16(0) + bytes(2 * (glyphs - 2), '\0');
  // The square: one contour of four on-curve points, coordinates as 16-bit deltas.
  bytes square = be16(1) + be16(0) + be16(0) + be16(600) + be16(700) + be16(3) + be16(0) + bytes(4, '\x01') +
                 be16(0) + be16(600) + be16(0) + be16(static_cast<uint16_t>(-600)) + be16(0) + be16(0) +
                 be16(700) + be16(0);
  // The 34 bytes grow to 36. Short offsets are stored halved, so a glyph has to end on an even
  // byte.
  square = padded(square);
  bytes glyf = square;
  bytes loca = be16(0) + be16(0);
  // Makes 97 entries, one more than the glyphs, since a glyph ends where the next begins. Glyph 1
  // runs from 0 to 18, stored as halves of 36; each later one starts and ends at 18 and is thus
  // empty.
  for (int g = 2; g <= glyphs; ++g) loca += be16(static_cast<uint32_t>(square.size() / 2));
  bytes subtable;
  if (cmap_format == 0) {
    // 262 is the subtable's whole length: six bytes of header and 256 of glyph numbers.
    subtable = be16(0) + be16(262) + be16(0);
    for (int code = 0; code < 256; ++code)
      subtable.push_back(static_cast<char>(code >= 32 && code < 127 ? code - 31 : 0));
  } else {
    // Segments [32, 126] with delta -31, and the closing 0xFFFF.
    subtable = be16(4) + be16(16 + 2 * 8) + be16(0) + be16(4) + be16(4) + be16(1) + be16(0) + be16(126) +
               be16(0xFFFF) + be16(0) + be16(32) + be16(0xFFFF) + be16(static_cast<uint16_t>(-31)) + be16(1) +
               be16(0) + be16(0);
  }
  // The 12 is the offset of the subtable: four bytes of header and one record of eight.
  bytes cmap = be16(0) + be16(1) + be16(3) + be16(1) + be32(12) + subtable;

  // The directory must list its tables in the order of their tags, so a new one goes in at its
  // place by name.
  const std::vector<std::pair<const char*, bytes>> tables = {{"cmap", cmap}, {"glyf", glyf}, {"head", head},
                                                             {"hhea", hhea}, {"hmtx", hmtx}, {"loca", loca},
                                                             {"maxp", maxp}};
  // The three numbers after the table count are derived from it. For seven tables the largest
  // power of two is 4, giving 4 * 16 = 64, its logarithm 2, and 7 * 16 - 64 = 48. Another table
  // count needs them worked out anew.
  bytes directory =
      be32(0x00010000) + be16(static_cast<uint32_t>(tables.size())) + be16(64) + be16(2) + be16(48);
  bytes body;
  // The first table follows the header and seven entries, at 12 + 112 = 124.
  std::size_t offset = 12 + 16 * tables.size();
  for (const auto& [tag, table] : tables) {
    // The directory gives the length without padding, while the body grows by the padded table, so
    // each table starts at a multiple of four. With the format 0 map, cmap takes 274 bytes, padded
    // to 276, and glyf starts at 400.
    directory += bytes(tag, 4) + be32(0) + be32(static_cast<uint32_t>(offset + body.size())) +
                 be32(static_cast<uint32_t>(table.size()));
    body += padded(table);
  }
  return directory + body;
}

// ---- texts ----

void write_texts(const corpus_writer& out) {
  // Frame-rate choice, frame-duration choice, milliseconds, text.
  const auto timed = [](uint8_t framerate, uint8_t duration, int ms, const wxString& text) {
    // Two choice bytes, four bytes of milliseconds, then the text to the end of the input.
    return bytes{static_cast<char>(framerate), static_cast<char>(duration)} +
           le32(static_cast<uint32_t>(ms)) + to_bytes(text);
  };
  // The number is 1 h, 2 min, 3 s and 4 ms, so each unit has a value of its own and a swapped one
  // shows.
  out.put("time_format", "seed-units", timed(0, 0, 3723004, format_time(3723004, 1)));
  out.put("time_format", "seed-negative-units", timed(0, 0, -61500, format_time(-61500, 1)));
  out.put("time_format", "seed-timecode", timed(1, 1, 62480, format_time(62480, 2)));
  out.put("time_format", "seed-plain", timed(2, 2, 1500, format_time(1500, 0)));
  out.put("time_format", "seed-frame-timecode", timed(0, 0, 37, format_frame_timecode(37, 40.0f)));
  out.put("time_format", "seed-days-timecode", timed(4, 3, 90000, "1:02:03:04:05"));
  out.put("time_format", "seed-decimal-units", timed(0, 0, 1700, "1.5s 200ms"));
  out.put("time_format", "seed-clock", timed(0, 0, 0, "12:30:15"));

  // The number's own text is both the content and the end of the file name. One third has no exact
  // decimal form, which tests the digits written.
  for (const double v : {0.5, -1e-300, 3.25e12, 1.0 / 3.0})
    out.put("c_locale_numbers", "seed-" + format_double_c(v), format_double_c(v));
  out.put("c_locale_numbers", "seed-padded", "  +3.25xyz");
  out.put("c_locale_numbers", "seed-inf", "inf");
  out.put("c_locale_numbers", "seed-nan", "nan");
  out.put("c_locale_numbers", "seed-beyond-range", "1e999");

  out.put("text_codec", "seed-ascii", "Zorvander");
  // Holds sequences of two, three and four bytes. The literal is broken before the e, which would
  // otherwise be read as one more digit of the hex escape.
  out.put("text_codec", "seed-utf8",
          to_bytes(wxString::FromUTF8("Gr\xc3\xbc\xc3\x9f"
                                      "e \xe2\x86\x92 \xf0\x9f\x8e\xac")));
  out.put("text_codec", "seed-latin1",
          "Gr\xfc\xdf"
          "e");
  out.put("text_codec", "seed-surrogate", "\xed\xa0\x80");
  // The count of 8 is needed because the text starts with NULs, where a plain C string would end.
  out.put("text_codec", "fault-code-point-past-10ffff-writes-back-empty",
          bytes("\0\0\0\0\xf4\x9e\x91\x9b", 8));
  out.put("text_codec", "fault-overlong-form-read-as-utf8", "U\xe0\x8b\x8b");

  // Caret, key choice (0 up, 1 down, 2 return), text.
  const auto typed = [](uint8_t caret, uint8_t key, const char* text) {
    // The first two bytes are numbers, not digits; the text follows them up to the end.
    return bytes{static_cast<char>(caret), static_cast<char>(key)} + text;
  };
  out.put("text_control_values", "seed-step-up", typed(1, 0, "12.345"));
  out.put("text_control_values", "seed-step-down-sign", typed(1, 1, "0.500000"));
  out.put("text_control_values", "seed-formula", typed(1, 2, "sqrt(16)/8+2^3"));
  out.put("text_control_values", "seed-negative", typed(2, 0, "-1.000000"));
  out.put("text_control_values", "fault-float-beyond-range", typed(0, 0, "1e39"));

  // Flags, then one condition per line.
  out.put("conditions", "seed-operators",
          "\x05"
          "value>=0.5\nmillis > 5000\nvalue==0.25\n0.5 <= value");
  // A flags byte of zero has to be built with a count, as a literal beginning with NUL would count
  // as empty.
  out.put("conditions", "seed-chained", bytes(1, '\0') + "value >= 0.2 > 0\nvalue<0.5\nvalue=0.5");
  out.put("conditions", "seed-notify",
          "\xff"
          "value>0.9\nvalue>=0\nvalue<2");

  // Program log, shader log, label, source: split at NULs.
  const bytes report = bytes("ERROR: 0:2: 'colour' : undeclared identifier\nERROR: 0:3: syntax error\n") +
                       '\0' + "0:2(10): error: `colour' undeclared" + '\0' + "effects/blur" + '\0' +
                       "#version 120\nvoid main() {\n  gl_FragColor = colour;\n}\n";
  // The three NULs were appended as single characters, so the string keeps them and splits into
  // four fields.
  out.put("shader_link_report", "seed-two-errors", report);
}

// ---- curves ----

bytes curve_input(uint8_t type_choice, uint8_t repeat_choice, double x, std::initializer_list<float> xy) {
  // Two choice bytes, eight for x, then four for each coordinate: the five points of the diagonal
  // make 2 + 8 + 40 = 50 bytes. Numbers are in the host's byte order.
  bytes b{static_cast<char>(type_choice), static_cast<char>(repeat_choice)};
  b += raw(x);
  for (const float v : xy) b += raw(v);
  return b;
}

void write_curves(const corpus_writer& out) {
  // Type choice t is curve type t - 1, repeat choice r is repeat mode r - 1.
  const std::initializer_list<float> diagonal = {0.0f, 0.0f,  0.25f, 0.25f, 0.5f,
                                                 0.5f, 0.75f, 0.75f, 1.0f,  1.0f};
  const std::initializer_list<float> wave = {0.0f, 0.2f, 0.3f, 0.9f, 0.6f, 0.1f, 1.0f, 0.7f};
  // Choices 1 to 5 are curve types 0 to 4, and the file names carry the type, not the choice.
  for (uint8_t type = 1; type <= 5; ++type) {
    out.put("spline_curve", "seed-diagonal-type" + std::to_string(type - 1),
            curve_input(type, 1, 0.3, diagonal));
    out.put("spline_curve", "seed-wave-type" + std::to_string(type - 1), curve_input(type, 1, 0.45, wave));
  }
  // The points end at 0.7 and x is 0.8, so the repeat mode decides the value; the next seed
  // differs in that mode alone.
  out.put("spline_curve", "seed-wrap", curve_input(3, 2, 0.8, {0.2f, 0.1f, 0.5f, 0.9f, 0.7f, 0.3f}));
  out.put("spline_curve", "seed-bounce", curve_input(3, 3, 0.8, {0.2f, 0.1f, 0.5f, 0.9f, 0.7f, 0.3f}));
  out.put("spline_curve", "fault-tiny-span-bounce", curve_input(3, 3, 0.5, {0.0f, 0.2f, 1e-30f, 0.8f}));
  // The two x values are neighbouring floats, about 3e-8 apart: the smallest span at this place
  // that is not zero.
  out.put("spline_curve", "seed-tiny-span-wrap", curve_input(3, 2, 0.5, {0.25f, 0.2f, 0.25000003f, 0.8f}));
  out.put("spline_curve", "fault-infinite-span-bounce", curve_input(3, 3, 0.5, {0.0f, 0.2f, INFINITY, 0.8f}));
  out.put("spline_curve", "seed-infinite-span-wrap", curve_input(3, 2, 0.5, {-INFINITY, 0.2f, 1.0f, 0.8f}));
  out.put("spline_curve", "seed-nan-points", curve_input(3, 1, 0.5, {0.0f, NAN, 0.5f, 0.5f, NAN, 1.0f}));
  out.put("spline_curve", "seed-infinite-points",
          curve_input(4, 1, 0.5, {0.0f, INFINITY, 0.5f, -INFINITY, 1.0f, 1.0f}));
}

// ---- XML ----

std::string saved_in_show(zvr_widget& w) {
  // Gives the widget a root element as in a show file, lets it append itself and returns the
  // printed text.
  TiXmlElement show("Show");
  w.save_xml(&show);
  return zvr_fuzz::printed(show);
}

// The coordinates come in as text, so "nan", "inf" or "1e-30" reach the file exactly as spelt and
// pass through no number formatting.
std::string curve_xml(int32_t type, const std::vector<std::pair<const char*, const char*>>& points) {
  std::string xml = "<Show><SplineCurve Curvetype=\"" + std::to_string(type) + "\">";
  for (const auto& [x, y] : points)
    xml += std::string("<Pivot scale=\"1\" transX=\"") + x + "\" transY=\"" + y + "\" transZ=\"0\"/>";
  return xml + "</SplineCurve></Show>";
}

void write_controls(const corpus_writer& out) {
  {
    zvr_splinecontrol curve;
    out.put("spline_xml", "seed-diagonal", saved_in_show(curve));
    for (int32_t type = 0; type <= 4; ++type) {
      zvr_splinecontrol wave({{0.0, 0.2}, {0.3, 0.9}, {0.6, 0.1}, {1.0, 0.7}});
      wave.curve_type = type;
      // Assigning the field runs no code of the curve, so the change is announced before saving.
      wave.mark_curve_changed();
      out.put("spline_xml", "seed-wave-type" + std::to_string(type), saved_in_show(wave));
    }
  }
  // Leaves out the curve type and the pivots' scale and transZ, so the reader has to do without
  // them.
  out.put("spline_xml", "seed-old-format-no-type",
          "<Show><SplineCurve><Pivot transX=\"0\" transY=\"1\"/>"
          "<Pivot transX=\"1\" transY=\"0\"/></SplineCurve></Show>");
  out.put("spline_xml", "fault-nan-points", curve_xml(2, {{"0", "nan"}, {"0.5", "0.5"}, {"nan", "1"}}));
  out.put("spline_xml", "fault-infinite-points", curve_xml(3, {{"0", "inf"}, {"0.5", "-inf"}, {"inf", "1"}}));
  out.put("spline_xml", "fault-tiny-span", curve_xml(3, {{"0", "0.2"}, {"1e-30", "0.8"}}));

  std::string all = "<Show>";
  // Sets the value and saves at once, so whatever else a control should hold must be set before it
  // is added.
  const auto add = [&all, &out](const char* name, zvr_widget& w) {
    w.setValue(0.75f);
    std::string xml = saved_in_show(w);
    out.put("control_xml", std::string("seed-") + name, xml);
    // The printed text starts with a tag of 6 characters and ends with one of 7, hence 6 and 13.
    // This holds only while the root is printed without spaces or line breaks around it.
    all += xml.substr(6, xml.size() - 13);  // without <Show> and </Show>
  };
  zvr_slider slider;
  slider.value_low = -2.0;
  slider.value_high = 5.0;
  add("slider", slider);
  zvr_button button;
  add("button", button);
  zvr_pivot pivot(false);
  pivot.transX = 0.25f;
  pivot.transY = 0.5f;
  add("pivot", pivot);
  zvr_colorpicker picker;
  picker.set_colour(0.2f, 0.4f, 0.6f, 0.8f);
  add("colour-picker", picker);
  zvr_choice choice(0, 1, 0, 1);
  add("choice", choice);
  zvr_choice2 dropdown;
  add("dropdown-choice", dropdown);
  // Closes the root that was opened when the collecting began.
  out.put("control_xml", "seed-all", all + "</Show>");
  out.put(
      "control_xml", "seed-odd-values",
      "<Show><Slider value=\"1e300\" loval=\"nan\" hival=\"-inf\"/><ColorPicker Red=\"2\" Green=\"-1\" "
      "Blue=\"nan\" Alpha=\"inf\"><Button value=\"0.5\"/></ColorPicker><Pivot transX=\"inf\" scale=\"-0\"/>"
      "</Show>");
}

// Keystone elements as the keystone file holds them, written by the
// element's own writer, and the grid numbers a file must not be trusted with.
void write_keystone(const corpus_writer& out) {
  using rect = zvr_keystone2element::rect;
  // Builds the file's root around one element, so each seed is a complete file with a single
  // element.
  const auto in_file = [](zvr_keystone2element& e) {
    TiXmlElement file("ZorvanderKeystone2File");
    file.SetAttribute("Version", "3222");
    e.save_xml(&file);
    return zvr_fuzz::printed(file);
  };
  const rect unit{{-0.5f, -0.5f, 0.5f, 0.5f}}, texture{{0.0f, 0.0f, 1.0f, 1.0f}};
  {
    zvr_keystone2element plain(unit, texture, 0.1f, 10, 0);
    out.put("keystone_element", "seed-plain", in_file(plain));
  }
  {
    zvr_keystone2element warped(unit, texture, 0.1f, 3, 16, 3);
    // The pivots must exist before they are changed. Three to a side are numbered 0 to 8, so 4 is
    // the middle one and 8 the last.
    warped.create_pivots(false);
    warped.base.pivots[4]->transX = 0.2f;
    warped.base.pivots[8]->colour[2] = 0.25f;
    warped.base.pivots[2]->store_state(1);
    warped.element_name = wxString::FromUTF8("Leinwand \xc3\xa4");
    warped.helper_texture = "Raster_White";
    warped.helper_texture_size = "1920x1080";
    warped.video_track_number = 1;
    warped.base.frotation = 4500;
    warped.base.applied_rotation = 4500;
    out.put("keystone_element", "seed-warped-overlap", in_file(warped));
  }
  {
    zvr_keystone2element fine(unit, texture, 0.0f, 8, 32, 0);
    fine.create_pivots(false);
    out.put("keystone_element", "seed-eight-pivots", in_file(fine));
  }
  {
    zvr_keystone2element softedge(unit, texture, 0.0f, 10, 5);
    out.put("keystone_element", "seed-softedge", in_file(softedge));
  }
  const std::string plain_file = [&] {
    zvr_keystone2element plain(unit, texture, 0.1f, 10, 0);
    return in_file(plain);
  }();
  // Replaces the first place where the text occurs. If it does not occur, the plain file comes
  // back unchanged, so the search texts below have to follow the spelling and values the element's
  // writer gives.
  const auto with = [&plain_file](const std::string& from, const std::string& to) {
    std::string text = plain_file;
    const std::size_t at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
  };
  // Only the stated count changes here and in the next two; the pivots in the file stay those of
  // the plain element.
  out.put("keystone_element", "fault-one-pivot", with("inumpivots=\"2\"", "inumpivots=\"1\""));
  out.put("keystone_element", "fault-nine-pivots", with("inumpivots=\"2\"", "inumpivots=\"9\""));
  // The largest 32-bit int, whose square no longer fits such a number.
  out.put("keystone_element", "fault-huge-pivots", with("inumpivots=\"2\"", "inumpivots=\"2147483647\""));
  out.put("keystone_element", "fault-scale-zero", with("iscale=\"100\"", "iscale=\"0\""));
  out.put("keystone_element", "fault-huge-precision", with("iprecision=\"10\"", "iprecision=\"1000000000\""));
  out.put("keystone_element", "fault-helper-outside-skin",
          with("helper_texture=\"Video\"", "helper_texture=\"../../../../etc/passwd\""));
}

// The 3D element as the keystone file holds it, written by its own writer:
// a cube and a flat SVG mesh (by file name; the fuzz target finds them in
// its scratch meshes/), facet slots, a positioned vertex and a camera.
// Two pivots per side keep the seeds small.
void write_keystone_3d(const corpus_writer& out) {
  // The window gives the GL context for the meshes and must live to the end of the function.
  // Without one, only these seeds are left out and the program goes on.
  const zvr_test::gl_test_window window(64, 64);
  if (!window.ok()) {
    std::fprintf(stderr, "no GL: 3D keystone element seeds not written\n");
    return;
  }
  const std::string folder = zvr_test::scratch_directory() + "meshes/";
  // The folder has to exist before the two mesh files are written into it.
  fs::create_directories(folder);
  zvr_test::write_scratch_file("meshes/cube.obj", zvr_test::cube_obj_text());
  zvr_test::write_scratch_file("meshes/square.svg", zvr_test::svg_with_path("M 10 10 L 90 10 L 90 90 L 10 90 Z"));
  // Cuts the saved path down to the file name, so the seeds do not carry this machine's scratch
  // folder. It has to be set before the first element is saved.
  mapping3d_links().make_path_relative = [](const wxString& path) { return wxFileName(path).GetFullName(); };
  // The order matters: set up with the mesh, give the pivot count, create the pivots from it, then
  // edit, then save. The edit thus finds a finished element and its changes reach the file.
  const auto in_file = [&folder](const char* mesh, int width, int height,
                                 const std::function<void(zvr_keystone2element_3D&)>& edit) {
    zvr_keystone2element_3D e;
    const int monitor[4] = {0, 0, 64, 36}, render[4] = {0, 0, width, height};
    e.set_up(monitor, render, wxString::FromUTF8((folder + mesh).c_str()));
    e.base.inumpivots = 2;
    e.create_pivots(true);
    edit(e);
    TiXmlElement file(keystone_file_root);
    file.SetAttribute("Version", keystone_file_version);
    e.save_xml(&file);
    return zvr_fuzz::printed(file);
  };
  // The faults below are made by replacing text in this file, so they depend on these values: slot
  // 3 with its one facet, vertex 2 and the size 64 by 36. Change them together.
  const std::string cube = in_file("cube.obj", 64, 36, [](zvr_keystone2element_3D& e) {
    e.facet_assignments[1] = {0, 3, 11};
    e.facet_assignments[3] = {5};
    e.facet_content[3] = {2, 1, 5};
    e.projector_camera.fov = 40.0f;
    e.mapped_object.mesh()->position_vertex(2, 0.25, 0.75, 1.0f, 1.0f, 1.0f);
  });
  out.put("keystone_element_3d", "seed-cube", cube);
  out.put("keystone_element_3d", "seed-square-svg", in_file("square.svg", 0, 0, [](zvr_keystone2element_3D& e) {
            e.current_projector_mode = zvr_keystone2element_3D::placement_projector;
            e.facet_assignments[2] = {1};
          }));
  // The links are shared by the whole program, so the hook is taken out again once the last
  // element is saved.
  mapping3d_links().make_path_relative = nullptr;
  // As for the flat element, text that is not found leaves the cube file unchanged.
  const auto with = [&cube](const std::string& from, const std::string& to) {
    std::string text = cube;
    const std::size_t at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
  };
  // Read as facet 0 once, the vertex id cast beyond int, and targets of gigabytes allocated.
  out.put("keystone_element_3d", "fault-facet-data-not-base64", with("data=\"AwUAAAA=\"", "data=\"!!!!\""));
  // The count is raised from 1 to 4 while the data still holds the one facet.
  out.put("keystone_element_3d", "fault-facet-count-beyond-data",
          with("slot_index=\"3\" facet_count=\"1\"", "slot_index=\"3\" facet_count=\"4\""));
  // 1e10 is well past 2147483647, the largest 32-bit int.
  out.put("keystone_element_3d", "fault-vertex-id-beyond-int", with("SelectedVertex id=\"2\"", "SelectedVertex id=\"1e10\""));
  // 16000 by 16000 is 256 million pixels, about a gigabyte at four bytes each.
  out.put("keystone_element_3d", "fault-render-size-beyond-memory",
          with("render_res_x=\"64\" render_res_y=\"36\"", "render_res_x=\"16000\" render_res_y=\"16000\""));
}

// A widget with nothing but a type id of its own, so the seeds hold just what the base class
// saves.
class plain_widget : public zvr_widget {
 public:
  int32_t get_type_id() const override { return 22; }
};

void write_widgets(const corpus_writer& out) {
  // The routes refer to these widgets by address, so all four must live until the saving is done.
  plain_widget beat, a, b, c;
  beat.set_name("/zvr/beatslider");
  c.set_box(0.5f, 0.0f, 1.0f, 2.0f);
  const auto route = [](zvr_widget& from, zvr_widget& to, const char* formula) {
    from.store_w(zvr_wptr<zvr_widget>(&to));
    // store_w has just added the route, so the last one in the list is the one to receive the
    // formula.
    from.outgoing_routes->back()->set_formula(formula);
  };
  // The routes run from a to b to c, and between beat and c in both directions, so the graph has a
  // circle.
  route(a, b, "1.0 - x // invert");
  route(b, c, "clamp(x * 2, 0.1, 0.9) + mod(millis, 1000) / 10000");
  route(beat, c, "x");
  route(c, beat, "x * x + delta");
  TiXmlElement show("Show");
  for (zvr_widget* w :
       {static_cast<zvr_widget*>(&a), static_cast<zvr_widget*>(&b), static_cast<zvr_widget*>(&c)})
    w->save_xml(&show);
  out.put("widget_xml", "seed-routes", zvr_fuzz::printed(show));
  // The first route leads to a widget that comes later in the file, so its target cannot be known
  // yet when the route is read.
  out.put("widget_xml", "seed-nested",
          "<Show><Group><InnerWidget id=\"000012\" bboxx2=\"3\">"
          "<Route Function=\"ceil(x)\" from_id=\"000012\" to_id=\"000013\"/>"
          "</InnerWidget><InnerWidget id=\"000013\"/></Group>"
          "<InnerWidget id=\"000000\"><Route Function=\"midi(1, 2) + dmx(3)\" "
          "from_id=\"master\" to_id=\"000000\"/></InnerWidget></Show>");
  out.put("widget_xml", "seed-bad-formula",
          "<Show><InnerWidget id=\"000001\"><Route Function=\"x +\" "
          "from_id=\"000001\" to_id=\"/zvr/beatcircle\"/></InnerWidget></Show>");
}

void write_config(const corpus_writer& out) {
  // The file that the save below writes and that is then read back as the seed.
  const std::string file = zvr_test::resources_directory() + "config/config.xml";
  {
    SingletonAccessor<zvr_config> cfg;
    cfg->get_int("/performance/", "framerate", 25);
    cfg->get_bool("/windows/out/", "showoutwin", true);
    cfg->set_double("/windows/out/", "aspect", 1.7777);
    cfg->set_string("/filecache/", "abspath", "/home/show/cache/");
    wxArrayString recent;
    recent.Add("/shows/opening.zvr");
    recent.Add(wxString::FromUTF8("/shows/zw\xc3\xb6lf.zvr"));
    cfg->set_string_array("/filesaving/", "recent", recent);
    // Saving comes before the end of the block, so the accessor is gone and the file written when
    // it is read.
    cfg->save();
  }
  std::ifstream in(file, std::ios::binary);
  // Stream buffer iterators skip no white space, so the seed equals the file byte for byte.
  out.put("config", "seed-saved",
          bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
  // No declaration, a Latin-1 value ending in a letter that UTF-8 would take
  // for the start of a sequence: once saved (declared UTF-8) it did not load.
  out.put("config", "fault-latin1-value-lost-after-save",
          "<ZorvanderConfiguration20><Configuration0><filecache abspath=\"/home/jos\xe9\" />"
          "<lastfile path=\"/shows/caf\xe9\" /><performance framerate=\"30\" /></Configuration0>"
          "</ZorvanderConfiguration20>\n");
  // The outer elements are never closed, one number is too large for 32 bits, one has a decimal
  // comma, and the list announces three items but gives one.
  out.put("config", "seed-damaged",
          "<?xml version=\"1.0\"?><ZorvanderConfiguration20><Configuration0>"
          "<performance framerate=\"abc\"/><windows><out sizeX=\"99999999999\" "
          "aspect=\"1,5\"/></windows><list string_array_count=\"3\" item_0=\"a\"/>");
}

// The packet is built in the local buffer and copied out before it goes. A packet, its padding
// included, must fit in the 1024 bytes.
bytes osc_packet(const std::function<void(osc::OutboundPacketStream&)>& fill) {
  char buffer[1024];
  osc::OutboundPacketStream p(buffer, sizeof buffer);
  fill(p);
  return bytes(p.Data(), p.Size());
}

void write_osc(const corpus_writer& out) {
  out.put("osc_value", "seed-float", osc_packet([](osc::OutboundPacketStream& p) {
            p << osc::BeginMessage("/layer1/opacity") << 0.5f << osc::EndMessage;
          }));
  out.put("osc_value", "seed-int", osc_packet([](osc::OutboundPacketStream& p) {
            p << osc::BeginMessage("/layer1/solo") << osc::int32(1) << osc::EndMessage;
          }));
  // A string comes before the number, so the value is not the first argument.
  out.put("osc_value", "seed-id-then-float", osc_packet([](osc::OutboundPacketStream& p) {
            p << osc::BeginMessage("/clip") << "clip7" << 0.25f << osc::EndMessage;
          }));
  out.put("osc_value", "seed-trigger",
          osc_packet([](osc::OutboundPacketStream& p) { p << osc::BeginMessage("/go") << osc::EndMessage; }));
  // One bundle lies inside another, with a message in each; each begin needs its end, innermost
  // first.
  out.put("osc_value", "seed-bundle", osc_packet([](osc::OutboundPacketStream& p) {
            p << osc::BeginBundleImmediate << osc::BeginMessage("/a") << 2.0f << osc::EndMessage
              << osc::BeginBundle(7) << osc::BeginMessage("/b") << "x" << osc::int32(-3) << osc::EndMessage
              << osc::EndBundle << osc::EndBundle;
          }));
}

// Written byte by byte, since the packet stream would not make such messages. Their sizes, 48 and
// 20, are multiples of four as OSC demands, so size alone gives no ground to refuse them.
void write_osc_faults(const corpus_writer& out) {
  // Forty blob tags and no arguments: oscpack 1.1 reads the blobs' sizes past the message.
  out.put("osc_value", "fault-oscpack-reads-blobs-past-the-message",
          bytes("er\x02\0,T", 6) + bytes(40, 'b') + bytes(2, '\0'));
  // Type tags padded with more than NULs: oscpack takes the padding for more
  // of the tags and the blob's size for a word past the message.
  out.put("osc_value", "fault-oscpack-reads-padding-as-type-tags",
          bytes("/a\0\0,bbb\0\0\0\x08\0\0\0\x16\0\0\0\0", 20));
}

void write_shader_cache(const corpus_writer& out) {
  // Compiling needs a GL context; without one these seeds are skipped and the run goes on.
  const zvr_test::gl_test_window window(64, 64);
  if (!window.ok()) {
    std::fprintf(stderr, "no GL: shader cache seeds not written\n");
    return;
  }
  const std::string vertex = "#version 120\nvoid main() { gl_Position = gl_Vertex; }\n";
  const std::string fragment = "#version 120\nuniform vec4 colour;\nvoid main() { gl_FragColor = colour; }\n";
  {
    zvr_glslproxy proxy;
    proxy.compileProgram("seed", vertex, fragment);
    proxy.compileProgram("seed vertex only", vertex, "");
  }  // the last proxy saves the cache
  // With the error code, a cache folder that cannot be opened gives an empty loop, not an
  // exception.
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(to_bytes(shader_cache_dir()), ec)) {
    std::ifstream in(entry.path(), std::ios::binary);
    const bytes file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // The writer's names are keys; here what each holds names it.
    const bool both = file.find("gl_FragColor") != bytes::npos;
    // The folder should hold just the two programs compiled above, as a further file would get one
    // of these two names and replace that seed.
    out.put("shader_cache", both ? "seed-program-with-binary" : "seed-vertex-only-with-binary", file);
  }
  // A file of an older writer: sources only, no driver binary.
  const uint32_t key = shader_cache_key(vertex, fragment);
  // The layout is version, key, then each source with its length in front. The key is computed
  // from the same two sources, so it agrees with them.
  out.put("shader_cache", "seed-sources-only",
          le32(3222) + le32(key) + le32(static_cast<uint32_t>(vertex.size())) + vertex +
              le32(static_cast<uint32_t>(fragment.size())) + fragment);
  drop_shader_cache();
}

}  // namespace

// The order counts: the environment starts before anything of the toolkit is used, and the widget
// registry exists before the first control and outlasts the last one.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
    return 2;
  }
  const corpus_writer out{fs::path(argv[1])};
  zvr_fuzz::start_environment("seeds", zvr_fuzz::t_toolkit::display);
  write_blockpack(out);
  write_packed_blob(out);
  // Both forms of the character map get a font. A refusal is only reported, and the seed is
  // written all the same.
  for (const int format : {0, 4}) {
    const bytes font = minimal_font(format);
    const std::string problem =
        truetype_font_problem(reinterpret_cast<const unsigned char*>(font.data()), font.size());
    if (!problem.empty())
      std::fprintf(stderr, "the format %d font is refused: %s\n", format, problem.c_str());
    out.put("truetype_check", "seed-cmap-format" + std::to_string(format), font);
  }
  // hmtx at offset 0: stb_truetype takes the table for missing and refuses the font the check passed.
  bytes no_metrics = minimal_font(0);
  // Entries of 16 bytes start after the 12-byte header, with the tag first and the table's offset
  // at byte 8. Four bytes replace four, so nothing else moves.
  for (std::size_t entry = 12; entry + 16 <= no_metrics.size(); entry += 16)
    if (no_metrics.compare(entry, 4, "hmtx") == 0) no_metrics.replace(entry + 8, 4, be32(0));
  out.put("truetype_check", "fault-table-at-offset-zero", no_metrics);
  write_texts(out);
  write_curves(out);
  write_config(out);
  write_osc(out);
  write_osc_faults(out);
  g_widgetregistry = new zvr_widgetregistry;
  zvr_fuzz::queue_dialog_answers(8);
  write_controls(out);
  write_widgets(out);
  write_keystone(out);
  write_keystone_3d(out);
  // The registry is emptied while the global pointer still leads to it, then deleted, and the
  // pointer is cleared so that nothing later finds the old address.
  g_widgetregistry->clear();
  delete g_widgetregistry;
  g_widgetregistry = nullptr;
  write_shader_cache(out);
  // Turns the byte vectors of the SWF seeds into the strings that the corpus writer takes.
  zvr_fuzz_seeds::write_swf_seeds([&out](const std::string& name, const std::vector<uint8_t>& content) {
    out.put("swf_reader", name, bytes(content.begin(), content.end()));
  });
  return 0;
}
