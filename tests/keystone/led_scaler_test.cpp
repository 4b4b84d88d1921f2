// The LED scaler: its geometry from the dialog's values, the cut scaled into
// a texture of the fixture's LED count and drawn at the destination, the
// corners that follow, and the dialog with its ranges.
#include <GL/glew.h>

#include <wx/spinctrl.h>

#include <cmath>
#include <memory>
#include <vector>

#include "gl/render_output.h"
#include "core/modal_answers.h"
#include "keystone/keystone_editor.h"
#include "keystone/keystone_element_list.h"
#include "keystone/led_scaler.h"
#include "keystone/led_scaler_dialog.h"
#include "keystone_fixture.h"
#include "media/globalmediacache.h"
#include "widgets/undo_group.h"

namespace {

using zvr_ktest::keystone_gl_test;

// Adds to the GL fixture a render output for the scaler to cut from, and clears the global state
// these tests change: the render output pointer, the queued dialog answers and the undo groups.
// Each is reset after a test, so one test cannot feed the next.
class LedScaler : public keystone_gl_test {
 protected:
  void TearDown() override {
    // The context has to be current while GL objects are released. The base TearDown runs last
    // because the window is still needed here.
    if (window) window->make_current();
    // The global pointer refers to this fixture's own output member and would dangle once the
    // fixture is destroyed.
    zvr_set_render_output(nullptr);
    zvr_modal_answers::clear();
    clear_undo_groups();
    current_undo_group().widgets.clear();
    keystone_gl_test::TearDown();
  }
  static t_led_scaler_geometry defaults() {
    t_led_scaler_geometry g;
    wxString why;
    // ASSERT_TRUE cannot be used here, as it returns without a value and this function returns the
    // geometry.
    EXPECT_TRUE(zvr_led_scaler_geometry(t_led_scaler_values{}, g, why)) << why;
    return g;
  }
  // An output whose red says x and green says y (0 ... 252 over 64 texels).
  uint32_t position_picture() {
    std::vector<uint8_t> rgba(static_cast<std::size_t>(size) * size * 4);
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x) {
        uint8_t* p = &rgba[(static_cast<std::size_t>(y) * size + x) * 4];
        p[0] = static_cast<uint8_t>(x * 4);
        p[1] = static_cast<uint8_t>(y * 4);
        p[2] = 0;
        p[3] = 255;
      }
    return make_texture(size, size, rgba, GL_NEAREST);
  }
  // glGetTexImage writes the whole level and knows nothing of the vector's length, so w and h must
  // be the texture's real size.
  std::vector<uint8_t> texture_pixels(uint32_t texture, int w, int h) {
    std::vector<uint8_t> px(static_cast<std::size_t>(w) * h * 4);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return px;
  }
  t_render_output output;
};

TEST_F(LedScaler, TheDialogDefaultsGiveTheFixtureTheLedCountAndTheDestination) {
  const t_led_scaler_geometry g = defaults();
  EXPECT_FLOAT_EQ(g.fixture[0], 50.0f / 800.0f);
  // Heights are turned to count from the bottom: top 50 and height 50 in a scene of 400 give 1 -
  // 100 / 400 = 0.75 for the lower edge and 1 - 50 / 400 = 0.875 for the upper.
  EXPECT_FLOAT_EQ(g.fixture[1], 300.0f / 400.0f);
  EXPECT_FLOAT_EQ(g.fixture[2], 100.0f / 800.0f);
  EXPECT_FLOAT_EQ(g.fixture[3], 350.0f / 400.0f);
  // 500 / 6, from a fixture width of 50 and a pitch of 6. The texture takes 83 texels, while the
  // destination keeps the fraction.
  EXPECT_NEAR(g.led_width, 83.333333, 1e-5);
  // The destination uses the unrounded LED size.
  EXPECT_FLOAT_EQ(g.destination[0], 1.0f);
  EXPECT_FLOAT_EQ(g.destination[1], static_cast<float>((1080.0 - 500.0 / 6.0) / 1080.0));
  // That is 1.0434, so horizontally the picture begins at 1.0, where the output ends. The lower
  // edge above is 0.9228.
  EXPECT_FLOAT_EQ(g.destination[2], static_cast<float>((1920.0 + 500.0 / 6.0) / 1920.0));
  EXPECT_FLOAT_EQ(g.destination[3], 1.0f);

  // Values nothing follows from are refused, never divided by.
  for (auto change : std::vector<void (*)(t_led_scaler_values&)>{
           [](t_led_scaler_values& v) { v.pixel_pitch = 0; }, [](t_led_scaler_values& v) { v.render_width = 0; },
           [](t_led_scaler_values& v) { v.render_height = 0; }, [](t_led_scaler_values& v) { v.real_scene_width = 0; }}) {
    // New defaults for each case, so exactly one value is zero and the refusal can be traced to
    // it.
    t_led_scaler_values v;
    change(v);
    t_led_scaler_geometry out;
    wxString why;
    EXPECT_FALSE(zvr_led_scaler_geometry(v, out, why));
    EXPECT_TRUE(why.StartsWith("K045")) << why;
  }
}

TEST_F(LedScaler, TheCutIsScaledIntoAnEightyThreeTexelTextureAndShownAtItsDestination) {
  zvr_keystone2element_LEDscaler led(defaults());
  output.output_texture = position_picture();
  zvr_set_render_output(&output);
  // Scaling starts from the default framebuffer; begin_draw further down sets up the target again
  // before the result is drawn.
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  led.before_draw_and_render();
  ASSERT_NE(led.led_texture(), 0u);
  EXPECT_EQ(led.led_texture_size(), std::make_pair(83, 83));
  GLint w = 0, h = 0;
  glBindTexture(GL_TEXTURE_2D, led.led_texture());
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
  EXPECT_EQ(w, 83);
  EXPECT_EQ(h, 83);

  // The texture holds the fixture's part of the output: x 0.0625 ... 0.125, y 0.75 ... 0.875.
  const std::vector<uint8_t> led_px = texture_pixels(led.led_texture(), 83, 83);
  auto at = [&](int x, int y) { return &led_px[(static_cast<std::size_t>(y) * 83 + x) * 4]; };
  // The output is 64 texels wide, so the cut covers columns 4 to 7 and rows 48 to 55, each worth 4
  // levels. The tolerance of 4 allows for a neighbouring texel.
  EXPECT_NEAR(at(0, 0)[0], 4 * 4, 4);
  EXPECT_NEAR(at(82, 0)[0], 4 * 7, 4);
  EXPECT_NEAR(at(0, 0)[1], 4 * 48, 4);
  EXPECT_NEAR(at(0, 82)[1], 4 * 55, 4);

  // Shown at the destination: the target stands for output x and y 0.9 ... 1.1.
  begin_draw();
  matrix_mode(GL_PROJECTION);
  matrix_load_identity();
  matrix_ortho(0.9f, 1.1f, 0.9f, 1.1f, -1.0f, 1.0f);
  matrix_mode(GL_MODELVIEW);
  led.draw_output();
  const std::vector<uint8_t> px = read_target();
  auto pixel = [&](double ox, double oy) {
    // The 0.2 wide view covers 64 pixels: x = 1.02 gives column 38 and y = 0.96 gives row 19.
    const int x = static_cast<int>((ox - 0.9) / 0.2 * size), y = static_cast<int>((oy - 0.9) / 0.2 * size);
    return &px[(static_cast<std::size_t>(y) * size + x) * 4];
  };
  // x = 1.02 lies 46 percent across the destination, which is 4 + 4 * 0.46 = 5.8 in the output, so
  // column 5. y = 0.96 gives row 51 in the same way.
  EXPECT_NEAR(pixel(1.02, 0.96)[0], 4 * 5, 6) << "inside the destination: the LED picture";
  EXPECT_NEAR(pixel(1.02, 0.96)[1], 4 * 51, 8);
  // Green is at least 192 throughout the cut, so a green of 0 means that nothing was drawn at this
  // point.
  EXPECT_EQ(pixel(0.98, 0.96)[1], 0) << "left of it: nothing";
  EXPECT_EQ(pixel(1.02, 1.02)[1], 0) << "above it: nothing";
  EXPECT_EQ(pixel(1.06, 0.96)[1], 0) << "right of it: nothing";
}

TEST_F(LedScaler, TheCornersFollowWithoutAnUndoStepPerFrameAndTheKindIsNoCopy) {
  zvr_keystone2element_LEDscaler led(defaults());
  pivot(led, 0, 1).transX = 0.02f;   // pivot 1, top left
  pivot(led, 1, 0).transY = 0.70f;   // pivot 2, bottom right
  // Counted after the two moves and before the draws, so a difference later can only come from
  // drawing.
  const std::size_t element_steps = led.history.size();
  const std::size_t pivot_steps = pivot(led, 0, 0).history.size();
  const std::size_t grouped = current_undo_group().widgets.size();
  for (int frame = 0; frame < 10; ++frame) led.draw();
  // Pivots (0, 1) and (1, 0) lead. The lower left takes its x from the first and its y from the
  // second; the upper right takes them the other way round.
  EXPECT_FLOAT_EQ(pivot(led, 0, 0).transX, 0.02f);
  EXPECT_FLOAT_EQ(pivot(led, 0, 0).transY, 0.70f);
  EXPECT_FLOAT_EQ(pivot(led, 1, 1).transX, pivot(led, 1, 0).transX);
  EXPECT_FLOAT_EQ(pivot(led, 1, 1).transY, pivot(led, 0, 1).transY);
  const auto cut = led.cut_rect();
  EXPECT_FLOAT_EQ(cut[0], 0.02f);
  EXPECT_FLOAT_EQ(cut[1], 0.70f);
  // The corners are set again while drawing. If that stored a step, ten frames would already bury
  // the user's own changes in the undo history.
  EXPECT_EQ(led.history.size(), element_steps);
  EXPECT_EQ(pivot(led, 0, 0).history.size(), pivot_steps);
  EXPECT_EQ(current_undo_group().widgets.size(), grouped);

  EXPECT_FALSE(led.can_duplicate());
  EXPECT_FALSE(led.has_texture_choice());
  EXPECT_THROW(led.duplicate(), std::runtime_error);

  // A file's LED size outside what a texture can be is refused and the present one kept.
  auto root = saved(led);
  TiXmlElement* e = root->FirstChildElement(zvr_keystone2element_LEDscaler::xml_tag);
  ASSERT_NE(e, nullptr);
  e->SetAttribute("led_width", "0");
  zvr_keystone2element_LEDscaler other(defaults());
  // Differs from the 83.33 of the defaults, so keeping the present value can be told from falling
  // back to the default.
  other.led_width = 12.0;
  other.load_xml(e, 0);
  EXPECT_TRUE(log.contains("K046"));
  EXPECT_DOUBLE_EQ(other.led_width, 12.0);
}

TEST_F(LedScaler, CreateElementOpensTheDialogAndItsRangesKeepThePitchAboveZero) {
  // Declared outside the block so that it outlives the editor, which is built on it.
  zvr_keystone_element_list list;
  {
    zvr_keystone2 editor(list, t_keystone_editor_links());
    EXPECT_NE(editor.element_kind_names.Index(wxGetTranslation("LED Scaler")), wxNOT_FOUND);
    const std::size_t before = list.size();
    // The answer has to be queued before create_element opens the modal dialog, since no user is
    // there to close it.
    zvr_modal_answers::queue_result(wxID_CANCEL);
    editor.create_element(wxGetTranslation("LED Scaler"));
    EXPECT_EQ(list.size(), before) << "a cancelled dialog makes nothing";
    zvr_modal_answers::queue_result(wxID_OK);
    editor.create_element(wxGetTranslation("LED Scaler"));
    // Must stop the test on failure, because the next line reads the last element of the list.
    ASSERT_EQ(list.size(), before + 1);
    auto* led = dynamic_cast<zvr_keystone2element_LEDscaler*>(list.elements().back().get());
    ASSERT_NE(led, nullptr);
    EXPECT_EQ(led->led_texture_size(), std::make_pair(83, 83));
    EXPECT_EQ(led->element_name, wxGetTranslation("LED Scaler"));
  }
  list.clear();

  zvr_dialog_led_scaler dialog(nullptr);
  const t_led_scaler_values v = dialog.values();
  const t_led_scaler_values d;
  EXPECT_EQ(std::vector<int>({v.real_scene_width, v.real_scene_height, v.render_width, v.render_height, v.output_left,
                              v.output_top, v.fixture_width, v.fixture_height, v.fixture_left, v.fixture_top,
                              v.pixel_pitch}),
            std::vector<int>({800, 400, 1920, 1080, 1920, 1080, 50, 50, 50, 50, 6}));
  (void)d;
  EXPECT_EQ(dialog.GetTitle(), wxGetTranslation("LED Scaler"));
  struct range {
    wxSpinCtrl* control;
    int low, high;
  };
  // Pitch and scene width start at 1 because the geometry refuses 0 for them. The render sizes may
  // be 0 in the dialog, and zvr_led_scaler_geometry then refuses them with K045.
  for (const range& r : std::vector<range>{{dialog.pixel_pitch, 1, 100},
                                           {dialog.real_scene_width, 1, 100000},
                                           {dialog.fixture_height, 1, 1000},
                                           {dialog.fixture_width, 0, 1000},
                                           {dialog.render_width, 0, 19200},
                                           {dialog.render_height, 0, 10800},
                                           {dialog.output_top, 0, 19200}}) {
    // The control pulls a value outside its range to the nearest limit: a pitch of 0 reads back as
    // 1 and 101 as 100.
    r.control->SetValue(r.low - 1);
    EXPECT_EQ(r.control->GetValue(), r.low);
    r.control->SetValue(r.high + 1);
    EXPECT_EQ(r.control->GetValue(), r.high);
  }
}

}  // namespace
