/*
 * Writes small effect packs into the fixture's effects folder, lets the effect manager scan them,
 * and checks what it registers, which widgets it builds and which pixels a pass produces. The
 * usual path is pack() to write a file, scan_effects() to register it, renderWithFx() to draw for
 * one owner and read_texture() to fetch the result. A pack that changes on disk counts from the
 * next scan on. Parameter values belong to an effect and an owner together, so several tests use
 * two owners. GL objects and the framebuffer stack outlive a pass, so tests delete their input
 * textures.
 */
#include <GL/glew.h>
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <sys/stat.h>

#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "gl/framebuffer_object.h"
#include "controls/colour_picker.h"
#include "controls/extended_slider.h"
#include "effect_fixtures.h"
#include "effects/effect_base.h"
#include "effects/effect_manager.h"
#include "effects/effect_pack.h"
#include "log_capture.h"
#include "test_environment.h"
#include <wx/wfstream.h>
#include <wx/zipstrm.h>
#include "media/globalmediacache.h"
#include "widgets/widget_registry.h"

using namespace zvr_fxtest;

namespace {

// Inverts the colour and keeps alpha, so a byte of 10 comes back as 245 and an expected picture
// can be worked out by hand.
const char* const k_invert =
    "uniform sampler2D zvr_tex_plus_0_zvr;\n"
    "void main() {\n"
    "  vec4 c = texture2D(zvr_tex_plus_0_zvr, gl_TexCoord[0].st);\n"
    "  gl_FragColor = vec4(1.0 - c.rgb, c.a);\n"
    "}\n";

// Every parameter kind, in the order slider, colour, slider, colour, slider.
const char* const k_mixed =
    "uniform sampler2D zvr_tex_plus_0_zvr;\n"
    "uniform float zvr_vertslider_Gain_2_4_0x5_zvr;\n"
    "uniform vec4 zvr_colorcontrol_Tint_1_0x5_0_0x2_zvr;\n"
    "uniform float zvr_vertslider_Back_10_0_0x25_zvr;\n"
    "uniform vec4 zvr_colorcontrol_Other_0_0_1_1_zvr;\n"
    "uniform float zvr_vertslider_Last_0_1_1_zvr;\n"
    "void main() {\n"
    "  vec4 c = texture2D(zvr_tex_plus_0_zvr, gl_TexCoord[0].st);\n"
    "  gl_FragColor = vec4(zvr_vertslider_Gain_2_4_0x5_zvr / 4.0, zvr_colorcontrol_Tint_1_0x5_0_0x2_zvr.g,\n"
    "                      zvr_colorcontrol_Tint_1_0x5_0_0x2_zvr.a * 0.5 + 0.0 * (zvr_vertslider_Back_10_0_0x25_zvr\n"
    "                      + zvr_colorcontrol_Other_0_0_1_1_zvr.r + zvr_vertslider_Last_0_1_1_zvr), c.a);\n"
    "}\n";

// Rounds to the nearest byte: 0.75 gives 191.25, plus 0.5 is 191.75, cut to 191. The value must
// lie in 0..1, or the result does not fit the byte.
uint8_t byte(float v) { return static_cast<uint8_t>(v * 255.0f + 0.5f); }

class EffectRegistryTest : public effects_test {
 protected:
  // Writing the file registers nothing; the test has to call scan_effects() afterwards. Using the
  // same file name again puts a changed pack in place of the old one.
  void pack(const std::string& file, const std::string& shader) { make_pack(effects_dir() / file, shader); }
  // The four pixels differ in colour and have the alphas 255, 255, 128 and 0, so a pass that
  // touches alpha or swaps pixels shows up. The caller deletes the texture.
  uint32_t two_by_two() {
    return make_texture(2, 2, {10, 20, 30, 255, 200, 100, 0, 255, 0, 0, 0, 128, 255, 255, 255, 0});
  }
};

// The order ignores case: "bloom" comes before "Blur", where a plain byte order would put every
// capital first. Names equal but for case, such as "B" and "b", both stay, the capital first.
TEST_F(EffectRegistryTest, ScanListsUserPacksInNameOrder) {
  for (const char* f : {"Blur.fxpack", "bloom.fxpack", "Alpha.fxpack", "b.fxpack", "B.fxpack", "_old.fxpack",
                        "sys_yuv.fxpack", "Both.bundle.zip", "Zipped.zip"})
    pack(f, k_invert);
  // Shares the folder with the packs, to show that the scan goes by the kind of file and does not
  // take in whatever lies there.
  std::ofstream(effects_dir() / "notes.txt") << "not an effect";
  effects->scan_effects();

  std::vector<std::string> names;
  for (const wxString& n : effects->effect_names) names.push_back(n.ToStdString());
  // Both.bundle.zip is a plug-in bundle and a pack: registered twice, the pack found.
  EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "B", "b", "bloom", "Blur", "Both.bundle", "Both.bundle", "Zipped"}));
  // The cast gives null both for a missing effect and for one of another class, so this one check
  // covers the two.
  EXPECT_NE(dynamic_cast<zvr_fxpack*>(effects->find("Both.bundle")), nullptr);
  EXPECT_NE(effects->find("sys_yuv"), nullptr) << "system effects are registered, not listed";
  EXPECT_EQ(effects->find("_old"), nullptr);
  EXPECT_EQ(effects->find("notes"), nullptr);
  // The eight listed names, with Both.bundle counted twice, and sys_yuv make nine.
  EXPECT_EQ(effects->effects.size(), 9u);

  // A rescan starts from nothing.
  fs::remove(effects_dir() / "Alpha.fxpack");
  // If the rescan added to the old registry instead of emptying it, the count below would be 17
  // and Alpha would still be found.
  effects->scan_effects();
  EXPECT_EQ(effects->find("Alpha"), nullptr);
  EXPECT_EQ(effects->effects.size(), 8u);
}

// Each pack fails at another stage: a refused version line, an unknown uniform, a compile error,
// no source at all, or a pass that is refused only when it is drawn. Whatever the stage, the user
// sees the untouched picture and one message.
TEST_F(EffectRegistryTest, EffectsThatCannotRunPassTheirPictureThroughReportedOnce) {
  pack("Old.fxpack", std::string("#version 130\n") + k_invert);
  pack("Commented.fxpack", std::string("/* #version 130 */\n") + k_invert);
  pack("Bad.fxpack", "uniform float zvr_speed_zvr;\nvoid main() { gl_FragColor = vec4(zvr_speed_zvr); }\n");
  pack("NoCompile.fxpack", "void main() { gl_FragColor = no_such_thing; }\n");
  // Compiles, but samples nothing the host binds: its pass is refused.
  pack("Unbound.fxpack", "uniform sampler2D zvr_tex_plus_0_zvr;\nvoid main() { gl_FragColor = vec4(1.0); }\n");
  // The shader text itself is valid here. The entry name effect.txt is what keeps the scan from
  // finding a source.
  make_pack(effects_dir() / "Empty.fxpack", k_invert, {}, "effect.txt");
  // Has to exist before the scan, as the first messages checked are written during it.
  zvr_test::log_capture log;
  effects->scan_effects();

  const std::string empty_path = (effects_dir() / "Empty.fxpack").string();
  EXPECT_TRUE(log.contains("No shader source in effect pack " + empty_path));
  // The message runs the effect's name straight into the path, so the expected text has no space
  // between them either.
  EXPECT_TRUE(log.contains("unknown uniform named speed Bad" + (effects_dir() / "Bad.fxpack").string()));
  EXPECT_TRUE(effects->load_effect("Commented")) << "\"#version 130\" inside a comment is no refusal";
  // Unbound is not among them, because it compiles and is turned down only when a pass wants to
  // draw it.
  EXPECT_EQ(effects->last_scan().failed, 4) << "Old, Bad, NoCompile and Empty";

  test_owner owner;
  const uint32_t input = two_by_two();
  // Read before any pass, so that the comparison below does not depend on what a pass may do to
  // the input.
  const std::vector<uint8_t> unchanged = read_texture(input);
  const struct {
    const char* name;
    const char* message;
  } cases[] = {
      {"nosuch", "FX002: Shader does not exist nosuch"},
      {"Old", "FX003: Shader cannot be loadedOld"},
      {"NoCompile", "FX003: Shader cannot be loadedNoCompile"},
      {"Empty", "FX003: Shader cannot be loadedEmpty"},
      {"Unbound", "FX005: Effect cannot run, its picture passes through unchanged: Unbound"},
  };
  // The second round starts from the rescan at the end of the first. It shows that the memory of
  // what was already reported goes with a scan, not with the process.
  for (int scan = 0; scan < 2; ++scan) {
    // Drops the messages of the scan and of the round before, so that the counts below cover only
    // this round's passes.
    log.clear();
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      for (int use = 0; use < 3; ++use) {
        const int32_t out = effects->renderWithFx(nullptr, 2, 2, input, c.name, wp(&owner));
        ASSERT_GT(out, 0);
        EXPECT_NE(static_cast<uint32_t>(out), zvr_globalmediacache::default_texture);
        EXPECT_FALSE(effects->last_pass_ran());
        EXPECT_EQ(read_texture(static_cast<uint32_t>(out)), unchanged) << "the picture passes through";
      }
      size_t reports = 0;
      // The comparison yields 0 or 1, so the sum counts exact matches; a message with extra text
      // around it would not count.
      for (const std::string& t : log.texts(wxLOG_Status)) reports += t == c.message;
      EXPECT_EQ(reports, 1u) << "once, not at every use";
    }
    // A pass that samples a medium has no picture to pass on.
    frames_medium medium(2, 2, 2);
    // With a medium and no input texture there is nothing to hand through, so the result is
    // negative. Callers have to test the sign before they cast it to an unsigned texture name.
    EXPECT_EQ(effects->renderWithFx(&medium, 2, 2, 0, "nosuch", wp(&owner)), -33);
    EXPECT_FALSE(effects->get_parameter_widget("Old", wp(&owner), 0));
    // A reload reports again what still cannot run.
    effects->scan_effects();
  }
  // Refused passes must not leave an error pending, or a later check would blame it on unrelated
  // GL calls.
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  glDeleteTextures(1, &input);
}

// Saved values have to follow the label and not the position, since an edited pack may reorder its
// uniforms.
TEST_F(EffectRegistryTest, ReloadKeepsEachOwnersParameterValuesByLabel) {
  pack("Mixed.fxpack", k_mixed);
  effects->scan_effects();
  test_owner a, b;
  // The index counts sliders and colours together in order of declaration, so 0 is Gain and 4 is
  // Last.
  effects->get_parameter_widget("Mixed", wp(&a), 0)->setValue(0.3f);
  effects->get_parameter_widget("Mixed", wp(&a), 4)->setValue(0.7f);
  // Here the index counts colours alone: Tint is colour 0 although it is parameter 1.
  dynamic_cast<zvr_colorpicker*>(effects->get_color_widget("Mixed", wp(&a), 0).get())->set_colour(0.1f, 0.2f, 0.3f, 0.4f);
  effects->get_parameter_widget("Mixed", wp(&b), 0)->setValue(0.9f);

  // The pack changes under the operator: "Back" is gone, "Last" moved ahead
  // of "Gain", a new "Fresh" came.
  pack("Mixed.fxpack",
       "uniform sampler2D zvr_tex_plus_0_zvr;\n"
       "uniform float zvr_vertslider_Last_0_1_1_zvr;\n"
       "uniform float zvr_vertslider_Gain_2_4_0x5_zvr;\n"
       "uniform float zvr_vertslider_Fresh_0_1_0x25_zvr;\n"
       "uniform vec4 zvr_colorcontrol_Tint_1_0x5_0_0x2_zvr;\n"
       "void main() {\n"
       "  gl_FragColor = texture2D(zvr_tex_plus_0_zvr, gl_TexCoord[0].st) * zvr_vertslider_Last_0_1_1_zvr *\n"
       "                 zvr_vertslider_Gain_2_4_0x5_zvr * zvr_vertslider_Fresh_0_1_0x25_zvr *\n"
       "                 zvr_colorcontrol_Tint_1_0x5_0_0x2_zvr;\n"
       "}\n");
  // Kept for its address only. The rescan puts a new object under the name, so this pointer must
  // not be followed afterwards.
  const zvr_effectbase* before = effects->find("Mixed");
  effects->scan_effects();
  ASSERT_NE(effects->find("Mixed"), before);
  // Asks for the widget anew at each call, by its index in the changed pack; widgets fetched
  // before the rescan belong to the old effect.
  const auto value = [this](test_owner& o, int i) { return effects->get_parameter_widget("Mixed", wp(&o), i)->getValue(); };
  // Matched by position, index 0 would carry Gain's old 0.3; matched by label it carries the 0.7
  // set on Last, which was index 4.
  EXPECT_FLOAT_EQ(value(a, 0), 0.7f) << "Last";
  EXPECT_FLOAT_EQ(value(a, 1), 0.3f) << "Gain";
  // The default is the last number in the uniform's name, where 0x25 is read as 0.25.
  EXPECT_FLOAT_EQ(value(a, 2), 0.25f) << "Fresh: its default";
  const auto* tint = dynamic_cast<zvr_colorpicker*>(effects->get_color_widget("Mixed", wp(&a), 0).get());
  ASSERT_NE(tint, nullptr);
  EXPECT_FLOAT_EQ(tint->colour[0], 0.1f);
  EXPECT_FLOAT_EQ(tint->colour[3], 0.4f);
  EXPECT_FLOAT_EQ(value(b, 1), 0.9f) << "each owner its own";
  // Owner b moved only Gain, so Last takes the 1 from its uniform's name and not the 0.7 of owner
  // a.
  EXPECT_FLOAT_EQ(value(b, 0), 1.0f) << "never moved: the default";
}

TEST_F(EffectRegistryTest, InvertPassReadsBackInvertedBytes) {
  pack("Invert.fxpack", k_invert);
  effects->scan_effects();
  test_owner owner;
  const uint32_t input = two_by_two();
  const int32_t out = effects->renderWithFx(nullptr, 2, 2, input, "Invert", wp(&owner));
  ASSERT_GT(out, 0);
  EXPECT_NE(static_cast<uint32_t>(out), zvr_globalmediacache::default_texture);
  // Colour bytes are 255 minus the input, as 10 becomes 245, while the alphas 255, 255, 128 and 0
  // stay. The last pixel turns black but keeps alpha 0, so blending must not have altered the
  // written bytes.
  const std::vector<uint8_t> expected = {245, 235, 225, 255, 55, 155, 255, 255,
                                         255, 255, 255, 128, 0,   0,   0,   0};
  EXPECT_EQ(read_texture(static_cast<uint32_t>(out)), expected);
  // One width and height pair for the single sampler the shader declares.
  EXPECT_EQ(effects->find("Invert")->bound_sizes, (std::vector<int32_t>{2, 2}));
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  glDeleteTextures(1, &input);
}

// The shader writes Gain to red, Tint's green to green and Tint's alpha to blue, so each can be
// read from one pixel. The other parameters are multiplied by 0.0: they stay in the source without
// changing the result.
TEST_F(EffectRegistryTest, ParametersReachTheShaderThroughTheOwnersWidgets) {
  pack("Mixed.fxpack", k_mixed);
  effects->scan_effects();
  test_owner a, b;
  const uint32_t input = two_by_two();

  int32_t out = effects->renderWithFx(nullptr, 2, 2, input, "Mixed", wp(&a));
  ASSERT_GT(out, 0);
  std::vector<uint8_t> px = read_texture(static_cast<uint32_t>(out));
  // A slider holds a fraction of its range: 2 + 0.5 * (4 - 2) is 3.0, which the shader divides by
  // 4 to get 0.75, or byte 191.
  EXPECT_NEAR(px[0], byte(3.0f / 4.0f), 1) << "range 2..4 at 0.5 gives 3.0";
  EXPECT_NEAR(px[1], byte(0.5f), 1) << "the colour's green";
  // Blue is alpha times 0.5. The default 0.2 would give about 26, while the 1.0 sent in its place
  // gives 128.
  EXPECT_NEAR(px[2], byte(0.5f), 1) << "alpha 0.2 reaches the shader as 1.0";

  zvr_wptr<zvr_widget> gain = effects->get_parameter_widget("Mixed", wp(&a), 0);
  ASSERT_TRUE(gain);
  // Moving the widget is enough; the next pass picks up the value without a rescan.
  gain->setValue(1.0f);
  out = effects->renderWithFx(nullptr, 2, 2, input, "Mixed", wp(&a));
  EXPECT_NEAR(read_texture(static_cast<uint32_t>(out))[0], 255, 1) << "the slider's top is 4.0";
  // Owner b gets the default 0.5 again, which shows that a's change is not kept in the effect
  // itself.
  out = effects->renderWithFx(nullptr, 2, 2, input, "Mixed", wp(&b));
  EXPECT_NEAR(read_texture(static_cast<uint32_t>(out))[0], byte(0.75f), 1) << "another owner, its own value";
  glDeleteTextures(1, &input);
}

// Covers the life of the widgets: they are reached by index, kept apart by owner, and deleted when
// the owner is forgotten.
TEST_F(EffectRegistryTest, ParameterWidgetsPerOwner) {
  pack("Mixed.fxpack", k_mixed);
  effects->scan_effects();
  test_owner a, b;
  zvr_effectbase* fx = effects->find("Mixed");
  ASSERT_NE(fx, nullptr);
  ASSERT_EQ(fx->parameter_count(), 5u);

  // Both calls must give the same widget, not a copy, or a colour set through one would be missed
  // through the other.
  EXPECT_EQ(effects->get_parameter_widget("Mixed", wp(&a), 1), effects->get_color_widget("Mixed", wp(&a), 0));
  EXPECT_EQ(effects->get_parameter_widget("Mixed", wp(&a), 3), effects->get_color_widget("Mixed", wp(&a), 1));
  // The five parameters have the indices 0 to 4, so 5 is one past the end. Bad indices give an
  // empty pointer.
  EXPECT_FALSE(effects->get_parameter_widget("Mixed", wp(&a), 5));
  EXPECT_FALSE(effects->get_parameter_widget("Mixed", wp(&a), -1));
  EXPECT_FALSE(effects->get_color_widget("Mixed", wp(&a), 2));

  // Only the ends of the range are swapped. The stored fraction stays 0.25 and is not mirrored to
  // 0.75.
  auto* back = dynamic_cast<zvr_slider_ext*>(effects->get_parameter_widget("Mixed", wp(&a), 2).get());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->value_low, 0.0) << "minimum 10 and maximum 0 make the range 0..10";
  EXPECT_EQ(back->value_high, 10.0);
  EXPECT_FLOAT_EQ(back->getValue(), 0.25f);
  EXPECT_EQ(back->label_text, "Back");
  auto* gain = dynamic_cast<zvr_slider_ext*>(effects->get_parameter_widget("Mixed", wp(&a), 0).get());
  // Parameter 1 between them is a colour without a spin control of this kind, so the chain goes
  // from slider 0 straight to slider 2.
  EXPECT_EQ(gain->spin.next_spinctrl.get(), &back->spin) << "Tab walks the parameters in order";
  auto* tint = dynamic_cast<zvr_colorpicker*>(effects->get_color_widget("Mixed", wp(&a), 0).get());
  ASSERT_NE(tint, nullptr);
  // The widget keeps the 0.2 it was declared with, although the shader is sent an alpha of 1.0.
  EXPECT_FLOAT_EQ(tint->colour[3], 0.2f);

  // These pointers turn empty once their widget is deleted, which is how the checks below see the
  // deletion.
  zvr_wptr<zvr_widget> a_gain = effects->get_parameter_widget("Mixed", wp(&a), 0);
  zvr_wptr<zvr_widget> b_gain = effects->get_parameter_widget("Mixed", wp(&b), 0);
  EXPECT_NE(a_gain, b_gain);
  a_gain->setValue(0.9f);
  b_gain->setValue(0.1f);
  fx->forget_owner(wp(&a));
  EXPECT_FALSE(a_gain) << "the owner's widgets are deleted";
  EXPECT_TRUE(b_gain) << "another owner's stay";
  EXPECT_FLOAT_EQ(b_gain->getValue(), 0.1f);
  // Asking again builds a new widget with the declared default; the 0.9 set earlier is gone with
  // the old one.
  EXPECT_FLOAT_EQ(effects->get_parameter_widget("Mixed", wp(&a), 0)->getValue(), 0.5f) << "fresh defaults";
  fx->forget_owner(wp(&b));
  fx->forget_owner(wp(&b));  // an owner it no longer knows
}

// Parameters are loaded back by index, so the saved children must keep the declared order; grouped
// by kind, an index would meet the wrong child.
TEST_F(EffectRegistryTest, SavedParametersKeepTheirOrder) {
  pack("Mixed.fxpack", k_mixed);
  effects->scan_effects();
  test_owner a;
  TiXmlElement element("fx");
  effects->save_parameters("Mixed", wp(&a), &element);
  std::vector<std::string> kinds;
  for (const TiXmlElement* e = element.FirstChildElement(); e; e = e->NextSiblingElement()) kinds.push_back(e->Value());
  EXPECT_EQ(kinds, (std::vector<std::string>{"Slider", "ColorPicker", "Slider", "ColorPicker", "Slider"}));

  effects->get_parameter_widget("Mixed", wp(&a), 0)->setValue(0.8f);
  TiXmlElement changed("fx");
  effects->save_parameters("Mixed", wp(&a), &changed);
  // A second owner takes the load, so the 0.8 can only have come from the XML and not from a's
  // widget.
  test_owner b;
  effects->load_parameter("Mixed", wp(&b), 0, changed.FirstChildElement(), 0);
  // The value has been through XML, so a small rounding difference is allowed.
  EXPECT_NEAR(effects->get_parameter_widget("Mixed", wp(&b), 0)->getValue(), 0.8f, 1e-6);
  effects->save_parameters("nosuch", wp(&b), &changed);  // nothing, no crash
}

TEST_F(EffectRegistryTest, PassSizes) {
  pack("Invert.fxpack", k_invert);
  effects->scan_effects();
  set_render_size(48, 24);
  const uint32_t input = two_by_two();
  // One request and the size it must yield: the owner's type number, the size asked for, whether
  // its settings are open, and the output size.
  struct row {
    int32_t type;
    double w, h;
    bool settings_open;
    int32_t out_w, out_h;
    const char* why;
  };
  // Closed preload clips halve both sides until the width is at most 512: 1920 x 1080 goes to 960
  // x 540, then 480 x 270. At the limits, a negative side becomes 1 and a huge one 16384.
  const row rows[] = {
      {58, 0, 0, false, 48, 24, "0 means the render size"},
      {58, 40, 20, false, 40, 20, "a clip renders at the size it asks"},
      {6, 40, 20, false, 48, 24, "the output renderer at the render size"},
      {13, 1920, 1080, false, 480, 270, "a closed preload clip at most 512 wide"},
      {13, 1024, 512, false, 512, 256, "1024 halves once"},
      {13, 1920, 1080, true, 1920, 1080, "open settings: full size"},
      {58, -5, 1e300, false, 1, 16384, "sizes the GL cannot make are bounded"},
      {13, std::numeric_limits<double>::infinity(), 8, false, 512, 1, "an endless width ends the halving"},
  };
  for (const row& r : rows) {
    // A new owner for each row, so no size kept for an earlier one can reach the next.
    test_owner owner(r.type);
    owner.settings_open = r.settings_open;
    const int32_t out = effects->renderWithFx(nullptr, r.w, r.h, input, "Invert", wp(&owner));
    ASSERT_GT(out, 0) << r.why;
    int32_t w = 0, h = 0;
    getTexSizeCached(static_cast<uint32_t>(out), w, h);
    EXPECT_EQ(w, r.out_w) << r.why;
    EXPECT_EQ(h, r.out_h) << r.why;
  }
  // The variable gives the null pointer a type. A pass without an owner throws instead of
  // returning a code.
  test_owner* none = nullptr;
  EXPECT_THROW(effects->renderWithFx(nullptr, 2, 2, input, "Invert", zvr_wptr<zvr_widget>(none)),
               std::runtime_error);
  glDeleteTextures(1, &input);
}

// A pass must leave the stack so that one unbind() leads back to the framebuffer its caller was
// drawing into.
TEST_F(EffectRegistryTest, NestedPassesRestoreTheOuterFramebuffer) {
  pack("Invert.fxpack", k_invert);
  effects->scan_effects();
  test_owner owner;
  const uint32_t input = two_by_two();
  FramebufferObject outer;
  outer.bind();
  const int32_t once = effects->renderWithFx(nullptr, 2, 2, input, "Invert", wp(&owner));
  // Feeds the first result into the second pass, which must not draw into the texture it is
  // reading from.
  const int32_t twice = effects->renderWithFx(nullptr, 2, 2, static_cast<uint32_t>(once), "Invert", wp(&owner));
  EXPECT_EQ(read_texture(static_cast<uint32_t>(twice)), read_texture(input)) << "inverted twice";
  // Two passes add one entry, not two, because the effects' framebuffer is already on top when the
  // second begins.
  EXPECT_EQ(FramebufferObject::bind_stack_entries(),
            (std::vector<unsigned int>{0, outer.name(), effects->framebuffer->name()}));
  effects->framebuffer->unbind();
  GLint bound = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
  EXPECT_EQ(static_cast<unsigned int>(bound), outer.name());
  // The outer framebuffer is still on the shared stack and is about to be destroyed, so its entry
  // must not remain for the next test.
  FramebufferObject::reset_bind_stack();
  glDeleteTextures(1, &input);
}

}  // namespace

namespace {

TEST_F(EffectRegistryTest, PackTexturesAreSampledByTheirUniformName) {
  // One red and one blue pixel, so a mirrored or stretched texture would show.
  const std::vector<uint8_t> dot = png_bytes(2, 1, {255, 0, 0, 255, 0, 0, 255, 255});
  // The uniform name is the file name with its dot turned into an underscore. The discard never
  // happens, as a colour is not below -1; it only keeps the input picture's sampler in use.
  make_pack(effects_dir() / "Grain.fxpack",
            "uniform sampler2D zvr_tex_plus_0_zvr;\nuniform sampler2D zvr_tex_my_dot_png_zvr;\n"
            "void main() { vec4 c = texture2D(zvr_tex_plus_0_zvr, gl_TexCoord[0].st);\n"
            "  gl_FragColor = texture2D(zvr_tex_my_dot_png_zvr, gl_TexCoord[0].st);\n"
            "  if (c.r < -1.0) discard; }\n",
            {{"my_dot.png", dot}});
  effects->scan_effects();
  const fs::path extracted = fs::path(std::string(zvr_effectbase::temp_folder().utf8_str())) / "Grainmy_dot.png";
  EXPECT_TRUE(fs::exists(extracted)) << "extracted under the effect's name";
  ASSERT_TRUE(effects->load_effect("Grain"));

  test_owner owner;
  // Black input: the red awaited below can come only from the pack's own picture.
  const uint32_t input = make_texture(1, 1, {0, 0, 0, 255});
  std::vector<uint8_t> px;
  // The picture loads on its own thread; until then the placeholder shows.
  const bool loaded = zvr_test::pump_until([&] {
    // Renders again at each turn, since the result changes only once the loader has finished. The
    // size is tested first, so px[0] is not read from an empty vector.
    px = read_texture(static_cast<uint32_t>(effects->renderWithFx(nullptr, 2, 1, input, "Grain", wp(&owner))));
    return px.size() == 8 && px[0] == 255;
  });
  ASSERT_TRUE(loaded);
  EXPECT_EQ(px, (std::vector<uint8_t>{255, 0, 0, 255, 0, 0, 255, 255}));
  // Sizes follow the samplers' order: 1 x 1 for the input, then 2 x 1 for the pack's picture.
  EXPECT_EQ(effects->find("Grain")->bound_sizes, (std::vector<int32_t>{1, 1, 2, 1}));
  glDeleteTextures(1, &input);
}

TEST_F(EffectRegistryTest, PackEntriesNeverWriteOutsideTheirFolder) {
  const fs::path folder = fs::path(std::string(zvr_effectbase::temp_folder().utf8_str()));
  struct stat info {};
  ASSERT_EQ(stat(folder.c_str(), &info), 0);
  // The mask drops the file type bits, leaving the permissions: everything for the owner, nothing
  // for others.
  EXPECT_EQ(info.st_mode & 0777, 0700u) << "a private folder of this process";
  EXPECT_NE(folder.parent_path(), fs::path("/tmp")) << folder;

  // Entry names as a hand-made archive may hold them.
  const fs::path pack = effects_dir() / "Sneaky.fxpack";
  {
    // The inner block matters: the zip stream and then the file are closed at its end, so the
    // archive is complete before the scan reads it.
    wxFFileOutputStream file(pack.string());
    wxZipOutputStream zip(file);
    // The first name climbs out of the folder, the second lies in a subfolder, and the third is a
    // real shader, so the pack itself still has to load.
    for (const char* entry : {"textures/../../escaped.png", "textures/sub/nested.png", "effects/a.zvf"}) {
      zip.PutNextEntry(entry);
      const std::string body = std::string(entry) == "effects/a.zvf" ? k_invert : "png";
      zip.Write(body.data(), body.size());
    }
  }
  effects->scan_effects();
  EXPECT_TRUE(effects->load_effect("Sneaky"));
  // Looks both where the climbing path would lead and under the flattened names, so the entries
  // must have been left out, not merely renamed.
  for (const fs::path& p : {folder.parent_path() / "escaped.png", folder / "Sneakyescaped.png",
                            folder / "Sneakynested.png", effects_dir().parent_path() / "escaped.png"})
    EXPECT_FALSE(fs::exists(p)) << p;
  EXPECT_TRUE(is_plain_entry_name("noise.png"));
  // Both kinds of slash count as separators on every platform, and the empty name and the dot
  // names are no file names.
  for (const char* bad : {"", ".", "..", "a/b.png", "a\\b.png"}) EXPECT_FALSE(is_plain_entry_name(bad)) << bad;
}

}  // namespace
