/*
 * Checks, on short literal sources, how shader text is decoded, stripped of comments and read for
 * annotated uniforms. Some tests call one stage directly to pin its rules. The others go through
 * scan(), which chains decoding, stripping and scanning in that order. It hands the scanner an
 * opener that records each path and returns a fake medium or null, so no texture file has to
 * exist.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "effects/shader_source.h"

namespace {

constexpr uint32_t k_att0 = 0x8CE0;

std::string narrow(const wxString& s) { return std::string(s.utf8_str()); }

// A fake medium address for pack textures: only compared, never used.
zvr_cached_media* const k_texture = reinterpret_cast<zvr_cached_media*>(0x1000);

struct t_scan {
  bool ok;
  wxString error;
  t_effect_declarations found;
  std::vector<wxString> opened;
};

t_scan scan(const wxString& source, const wxString& effect = "Fx", bool textures_open = true) {
  t_scan s;
  const auto opener = [&](const wxString& path) -> zvr_cached_media* {
    s.opened.push_back(path);
    return textures_open ? k_texture : nullptr;
  };
  s.ok = scan_shader_annotations(strip_shader_comments(shader_text_from_bytes(std::string(source.utf8_str()))),
                                 effect, "/tmp/x/", opener, s.found, s.error);
  return s;
}

TEST(ShaderSource, ReadsEveryLineEndingAsOneLineFeed) {
  // A last line without a line feed gets one, as "d" does here, while the empty input further down
  // stays empty.
  EXPECT_EQ(narrow(shader_text_from_bytes("a\r\nb\rc\nd")), "a\nb\nc\nd\n");
  EXPECT_EQ(narrow(shader_text_from_bytes("\xEF\xBB\xBFx\n")), "x\n") << "byte-order mark dropped";
  EXPECT_EQ(narrow(shader_text_from_bytes("caf\xE9\n")), "caf\xC3\xA9\n") << "not UTF-8: Latin-1";
  EXPECT_EQ(narrow(shader_text_from_bytes("")), "");
}

TEST(ShaderSource, StripsCommentsBlocksFirst) {
  struct row {
    const char* in;
    const char* out;
    const char* why;
  };
  // In the last row, cutting the x block leaves the slash before it next to the star after it. The
  // joined pair opens a second block around q, so the search has to look again from before the
  // cut; that leaves "pr".
  const row rows[] = {
      {"a/*x*/b\n", "ab\n", "block comment"},
      {"a/*/b\n", "ab\n", "\"/*/\" is a whole comment"},
      {"a/*/b*/c\n", "ab*/c\n", "the closing search starts at the opener's star"},
      {"a/*x\ny\n", "a/*x\ny\n", "unterminated block stays"},
      {"a/*x//y*/b\n", "ab\n", "\"//\" inside a block goes with it"},
      {"a//x/*y\nb*/c\n", "a\n", "blocks first: a \"/*\" after \"//\" still opens a block"},
      {"a// one\nb\n", "a\nb\n", "the line feed stays"},
      {"#define A 1 // x\nfloat y;\n", "#define A 1 \nfloat y;\n", "no line pulled into a directive"},
      {"a//\n//\nb\n", "a\n\nb\n", "consecutive line comments"},
      {"a/*1*//*2*/b\n", "ab\n", "adjacent blocks"},
      {"a//*x*/\nb\n", "a/\nb\n", "the block inside a \"//\" goes first"},
      {"p//*x*/*q*/r\n", "pr\n", "a removal that joins \"/\" and \"*\" opens a new block"},
  };
  for (const row& r : rows)
    EXPECT_EQ(narrow(strip_shader_comments(wxString::FromUTF8(r.in))), r.out) << r.why << ": " << r.in;
}

TEST(ShaderSource, DeclarationsMatchLongestFromTheLeft) {
  struct row {
    const char* piece;
    bool match;
    const char* type;
    const char* name;
  };
  const row rows[] = {
      {"uniform float zvr_millis_zvr;", true, "float", "zvr_millis_zvr"},
      {"\nuniform\tvec4 c;", true, "vec4", "c"},
      {"uniform  float a;", true, " float", "a"},               // two blanks: the type takes one
      {"uniform float a ;", true, "float a", ""},               // blank before ";": empty name
      {"uniform highp float a;", true, "highp float", "a"},     // the type runs to the last blank
      {"uniform float\na;", false, "", ""},                     // a line break is no blank
      {"varying vec2 v;", false, "", ""},
      {"uniform float a; uniform vec4 b;", true, "vec4", "b"},  // the last "uniform" that fits
  };
  for (const row& r : rows) {
    wxString type, name;
    const bool m = match_uniform_declaration(wxString::FromUTF8(r.piece), type, name);
    EXPECT_EQ(m, r.match) << r.piece;
    if (!m || !r.match) continue;
    EXPECT_EQ(narrow(type), r.type) << r.piece;
    EXPECT_EQ(narrow(name), r.name) << r.piece;
  }
}

// Four uniforms are there to be passed over without an error: zvr_a_b_zvr, the vec4 zvr_x_zvr, the
// unmarked plain and the int zvr_millis_zvr. The exact sizes below prove that they add nothing.
TEST(ShaderSource, AnnotationsBecomeSamplersParametersAndBuiltins) {
  const t_scan s = scan(
      "uniform sampler2D zvr_tex_plus_0_zvr;\n"
      "uniform sampler2D zvr_tex_minus_2_zvr;\n"
      "uniform sampler2D zvr_accum_buffer_0_zvr;\n"
      "uniform sampler2D zvr_accum_buffer_1_zvr;\n"
      "uniform sampler2D zvr_tex_render_minus_3_zvr;\n"
      "uniform sampler2D zvr_tex_my_noise_png_zvr;\n"
      "uniform float zvr_MILLIS_zvr;\n"
      "uniform float zvr_framecounter_environment_zvr;\n"
      "uniform float zvr_vertslider_Amount_0_1_0x5_zvr;\n"
      "uniform float zvr_vertslider_Mix_0_1_1_zvr;\n"
      "uniform vec4 zvr_colorcontrol_Tint_1_0x5_0_1_zvr;\n"
      "uniform float zvr_a_b_zvr;\n"
      "uniform vec4 zvr_x_zvr;\n"
      "uniform float plain;\n"
      "uniform int zvr_millis_zvr;\n"
      "void main() {}\n",
      "Grain");
  ASSERT_TRUE(s.ok) << s.error;
  ASSERT_EQ(s.found.samplers.size(), 6u);
  const int values[] = {0, -2, 0, 1, -3, 0};
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(s.found.samplers[i].value, values[i]) << i;
  EXPECT_EQ(s.found.frame_samplers.size(), 5u) << "pack textures are not frame samplers";
  EXPECT_EQ(s.found.samplers[5].media, k_texture);
  ASSERT_EQ(s.opened.size(), 1u);
  // The effect name is put straight before the rest of the uniform name, and only the last
  // underscore turns into the point of the extension: Grain and my_noise_png give
  // Grainmy_noise.png.
  EXPECT_EQ(narrow(s.opened[0]), "/tmp/x/Grainmy_noise.png");
  // Accumulation buffers 0 and 1 bring the list to three consecutive values, one more than there
  // are buffers.
  EXPECT_EQ(s.found.draw_buffers, (std::vector<uint32_t>{k_att0, k_att0 + 1, k_att0 + 2}));

  ASSERT_EQ(s.found.builtins.size(), 2u);
  // Found although the source writes MILLIS in capitals.
  EXPECT_EQ(s.found.builtins[0].kind, 1);
  EXPECT_EQ(s.found.builtins[1].kind, 13);

  ASSERT_EQ(s.found.parameters.size(), 3u);
  const zvr_effect_parameter& amount = s.found.parameters[0];
  EXPECT_EQ(narrow(amount.label), "Amount");
  EXPECT_EQ(amount.kind, 2);
  EXPECT_DOUBLE_EQ(amount.values[1], 1.0);
  // The numbers follow the label in order, so the third one, 0x5, lands in values[2] as 0.5. The x
  // replaces the point, which a GLSL identifier cannot hold.
  EXPECT_DOUBLE_EQ(amount.values[2], 0.5);
  EXPECT_EQ(narrow(s.found.parameters[1].label), "Mix") << "an x stands for a point in the numbers only";
  const zvr_effect_parameter& tint = s.found.parameters[2];
  EXPECT_EQ(tint.kind, 34);
  EXPECT_EQ(narrow(tint.label), "Tint");
  EXPECT_DOUBLE_EQ(tint.values[1], 0.5);
  EXPECT_DOUBLE_EQ(tint.values[3], 1.0);
}

TEST(ShaderSource, FirstAnnotationErrorEndsTheScan) {
  struct row {
    const char* source;
    const char* error;
  };
  // The doubled underscore gives an empty token, hence the blank before the comma in its message.
  // The token inf is refused although strtod would take it.
  const row rows[] = {
      {"uniform float zvr_speed_zvr;", "unknown uniform named speed Fx"},
      {"uniform float zvr_vertslider_A_0_1_0z5_zvr;", "ill formatted number (token,fx name) 0z5,Fx"},
      {"uniform float zvr_vertslider_A_0__1_zvr;", "ill formatted number (token,fx name) ,Fx"},
      {"uniform float zvr_vertslider_A_0_inf_1_zvr;", "ill formatted number (token,fx name) inf,Fx"},
      {"uniform float zvr_hslider_A_0_1_1_zvr;", "unknown effect widget type (token,fx name) hslider,Fx"},
      {"uniform vec4 zvr_colour_A_0_1_1_1_zvr;", "unknown effect widget type (token,fx name) colour,Fx"},
  };
  for (const row& r : rows) {
    // The valid line after the bad one would add a builtin if the scan went on, which the check
    // for an empty list would catch.
    const t_scan s = scan(wxString::FromUTF8(r.source) + "\nuniform float zvr_millis_zvr;");
    EXPECT_FALSE(s.ok) << r.source;
    EXPECT_EQ(narrow(s.error), r.error) << r.source;
    EXPECT_TRUE(s.found.builtins.empty()) << "nothing after the failure is read";
  }
  // The declarations are filled in as the scan goes and are not rolled back, so a caller has to
  // look at the result before using them.
  const t_scan before = scan("uniform float zvr_millis_zvr;\nuniform float zvr_speed_zvr;");
  EXPECT_EQ(before.found.builtins.size(), 1u) << "what came before the failure stays";
}

TEST(ShaderSource, MissingOrEscapingPackTexturesFail) {
  const t_scan missing = scan("uniform sampler2D zvr_tex_dot_png_zvr;", "Fx", false);
  EXPECT_FALSE(missing.ok);
  EXPECT_EQ(narrow(missing.error), "corrupt shader missing aux texture Fxdot.png Fx");
  // Joined up, this would be /tmp/x/Fx../../etc/x.png. The refusal has to come before the opener
  // is called, so opened stays empty.
  const t_scan escaping = scan("uniform sampler2D zvr_tex_../../etc/x_png_zvr;");
  EXPECT_FALSE(escaping.ok);
  EXPECT_TRUE(escaping.opened.empty()) << "a name with a folder part is never opened";
}

TEST(ShaderSource, CommentsHideDeclarationsAndUnterminatedBlocksDoNot) {
  // A scan that reads zvr_speed_zvr fails, so success here proves that the comment hid it.
  EXPECT_TRUE(scan("/* uniform float zvr_speed_zvr; */").ok);
  EXPECT_TRUE(scan("// uniform float zvr_speed_zvr;\n").ok);
  const t_scan open = scan("/* open\nuniform float zvr_millis_zvr;");
  EXPECT_EQ(open.found.builtins.size(), 1u) << "an unterminated block hides nothing";
}

TEST(ShaderSource, HugeIndicesStayInRange) {
  // The two literals join without a line feed, so both declarations have to be found on one line.
  // The index does not fit 32 bits; it must stay huge with its sign and not wrap to a small
  // number.
  const t_scan s = scan("uniform sampler2D zvr_accum_buffer_99999999999999_zvr;"
                        "uniform sampler2D zvr_tex_minus_99999999999999_zvr;");
  ASSERT_TRUE(s.ok);
  EXPECT_GT(s.found.samplers[0].value, 1000000);
  EXPECT_LT(s.found.samplers[1].value, -1000000);
}

}  // namespace
