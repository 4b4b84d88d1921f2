// The output renderer's controls: neutral defaults, Reset, the panel
// toggles, the run-time counter, the clock row, OSC, the preview picture
// and the final effect's parameter widgets.
#include <oscpack/osc/OscOutboundPacketStream.h>
#include <oscpack/osc/OscReceivedElements.h>

#include <regex>
#include <string>
#include <vector>

#include <wx/menu.h>

#include "../net/udp_listener.h"
#include "../show/osc_request.h"
#include "controls/audio_slider.h"
#include "net/osc_module.h"
#include "render_fixture.h"

namespace zvr_rtest {
namespace {

using zvr_stest::osc_request;

// Builds an otherwise zeroed event in a 64 by 64 window. As the tests below use it, kind 0 is a
// press, 1 a release and 2 a double click, all with button 0.
t_widget_mouse_event mouse(int32_t kind) {
  t_widget_mouse_event e{};
  e.window_width = e.window_height = 64;
  e.kind = kind;
  e.button = 0;
  return e;
}

// What a slider's spin control shows for its value.
double shown(const zvr_widget& w) { return w.value_low + w.getValue() * (w.value_high - w.value_low); }

// One expected slider. The member pointer lets a single constant table serve every test, each
// applying it to its own renderer. low and high bound the number shown to the user, while neutral
// is the slider's own value from 0 to 1: Scale at 0.2 on 0 to 500 shows 100.
struct t_transform {
  zvr_slider_ext zvr_render::*slider;
  const char* child;
  double low, high;
  float neutral;
  int32_t id;
};
// Row order is part of the expectation, because the first test walks this table in step with
// transform_sliders. The ids are not consecutive: Rotation is 12, after ScaleXY's 10.
const t_transform transforms[] = {
    {&zvr_render::slider_opacity, "Opacity", 0.0, 1.0, 1.0f, 6},
    {&zvr_render::slider_translationX, "TranslationX", -1.0, 1.0, 0.5f, 7},
    {&zvr_render::slider_translationY, "TranslationY", -1.0, 1.0, 0.5f, 8},
    {&zvr_render::slider_scale, "Scale", 0.0, 500.0, 0.2f, 9},
    {&zvr_render::slider_scaleratio, "ScaleXY", 0.0, 1.0, 0.5f, 10},
    {&zvr_render::slider_rotation, "Rotation", 0.0, 360.0, 0.0f, 12},
};

using RenderControls = render_fixture;

TEST_F(RenderControls, StartsNeutralNamedAndPublished) {
  zvr_render& r = make_render();
  EXPECT_EQ(r.get_type_id(), 6);
  EXPECT_EQ(g_render, &r);
  EXPECT_EQ(zvr_render_output(), &r.output);
  EXPECT_EQ(&r.output_texture, &r.output.output_texture);
  EXPECT_EQ(registry_->find_by_name("/zvr/render").get(), &r);
  EXPECT_EQ(r.final_effect_name, "0-No-Effect");
  EXPECT_EQ(r.effect_choice.shown_text.text, "0-No-Effect");
  // Compares addresses, so an equal but separate array would fail.
  EXPECT_EQ(r.effect_choice.elements, &effects_->effect_names) << "the registry's list, not a copy";
  EXPECT_EQ(r.wipe_source, tracks_->wipe_mode_code);
  EXPECT_EQ(r.wipe_modes, tracks_->wipe_mode_names);
  EXPECT_TRUE(r.rebuild_program);
  EXPECT_TRUE(r.audio_sliders.empty());
  EXPECT_EQ(r.syphon_server, nullptr) << "\"start_syphon_server\" is off by default";
  EXPECT_FLOAT_EQ(r.preview_effect_check.getValue(), 1.0f);
  EXPECT_FLOAT_EQ(r.effects_toggle.getValue(), 0.0f);
  EXPECT_FLOAT_EQ(r.transforms_toggle.getValue(), 0.0f);
  EXPECT_EQ(r.view_toggle.text, "Normal");

  // Fatal on mismatch, since the loop below indexes six entries of both lists.
  ASSERT_EQ(r.transform_sliders.size(), 6u);
  for (std::size_t i = 0; i < 6; ++i) {
    const t_transform& t = transforms[i];
    zvr_slider_ext& s = r.*(t.slider);
    SCOPED_TRACE(t.child);
    EXPECT_EQ(r.transform_sliders[i].get(), &s) << "panel order";
    EXPECT_EQ(r.find_child(t.child).get(), &s);
    EXPECT_EQ(s.label_text, t.child);
    EXPECT_EQ(s.child_index, t.id);
    EXPECT_EQ(s.parent.get(), &r);
    EXPECT_EQ(s.value_low, t.low);
    EXPECT_EQ(s.value_high, t.high);
    EXPECT_FLOAT_EQ(s.getValue(), t.neutral);
    EXPECT_FLOAT_EQ(s.getDefaultValue(), t.neutral);
    // Each spin control points to its successor, so the link is checked from the previous slider;
    // the first one has no predecessor.
    if (i > 0) {
      EXPECT_EQ(r.transform_sliders[i - 1]->spin.next_spinctrl.get(), &s.spin) << "Tab order";
    }
  }
  // What the spin controls show: scale 100, both translations 0.
  EXPECT_NEAR(shown(r.slider_scale), 100.0, 1e-4);
  // -1 + 0.5 * 2 is exactly 0, which allows a much tighter tolerance than the scale, whose 0.2 has
  // no exact float form.
  EXPECT_NEAR(shown(r.slider_translationX), 0.0, 1e-9);
  EXPECT_NEAR(shown(r.slider_translationY), 0.0, 1e-9);

  EXPECT_EQ(r.find_child("effect").get(), &r.effect_choice);
  EXPECT_EQ(r.find_child("Reset").get(), &r.reset_button);
  EXPECT_EQ(r.find_child("Runtime").get(), &r.runtime_display);
  EXPECT_EQ(r.reset_button.text, "Reset");

  // Destroying the renderer has to clear the global pointer and the published output with it; r
  // dangles from here on.
  render_.reset();
  EXPECT_EQ(g_render, nullptr);
  EXPECT_EQ(zvr_render_output(), nullptr);
}

TEST_F(RenderControls, ConstructionNeedsTheTrackManager) {
  // The track manager must go before the renderer is built, as the constructor is what throws. A
  // failed construction must not leave g_render pointing at a half-built object.
  tracks_.reset();
  EXPECT_THROW(make_render(), std::runtime_error);
  EXPECT_EQ(g_render, nullptr);
}

TEST_F(RenderControls, ResetRestoresTheNeutralTransformsAndTheirDefaults) {
  zvr_render& r = make_render();
  // Value and default are moved to different numbers, so a reset that merely copied the current
  // default into the value would give 0.66 and fail.
  for (const t_transform& t : transforms) {
    (r.*(t.slider)).setValue(0.77f);
    (r.*(t.slider)).setDefaultValue(0.66f);
  }
  // The button's value falling to 0 reports a release, as IO and OSC send it.
  r.reset_button.setValue(0.0f);
  for (const t_transform& t : transforms) {
    SCOPED_TRACE(t.child);
    EXPECT_FLOAT_EQ((r.*(t.slider)).getValue(), t.neutral);
    EXPECT_FLOAT_EQ((r.*(t.slider)).getDefaultValue(), t.neutral);
  }
  (r.slider_scale).setValue(0.9f);
  // The second way in: the same reset reached through a mouse event instead of a value. One
  // displaced slider is enough to show that it ran.
  r.reset_button.on_mouse(mouse(1));
  EXPECT_FLOAT_EQ(r.slider_scale.getValue(), 0.2f) << "a mouse release too";
}

TEST_F(RenderControls, PanelTogglesKeepAtMostOnePanelOpen) {
  zvr_render& r = make_render();
  struct t_step {
    zvr_openpanelchoice zvr_render::*clicked;
    float effects, transforms;
    const char* why;
  };
  // The steps build on each other, each click starting from the state the previous one left. The
  // third therefore switches panels directly, and the fourth closes the panel that is already
  // open.
  const t_step steps[] = {
      {&zvr_render::effects_toggle, 1.0f, 0.0f, "effects open"},
      {&zvr_render::transforms_toggle, 0.0f, 1.0f, "transforms open, effects closed"},
      {&zvr_render::effects_toggle, 1.0f, 0.0f, "effects open, transforms closed"},
      {&zvr_render::effects_toggle, 0.0f, 0.0f, "both closed"},
  };
  for (const t_step& s : steps) {
    (r.*(s.clicked)).on_mouse(mouse(1));
    EXPECT_FLOAT_EQ(r.effects_toggle.getValue(), s.effects) << s.why;
    EXPECT_FLOAT_EQ(r.transforms_toggle.getValue(), s.transforms) << s.why;
  }
  r.view_toggle.on_mouse(mouse(1));
  EXPECT_EQ(r.view_toggle.text, "Keystone");
  r.view_toggle.on_mouse(mouse(1));
  EXPECT_EQ(r.view_toggle.text, "Normal");
}

TEST_F(RenderControls, RunTimeRestartsOnDoubleClickOrAValueWhileThePointerIsElsewhere) {
  zvr_render& r = make_render();
  zvr_textbutton& runtime = r.runtime_display;
  // The pointer is read from the system: a rectangle around everything
  // holds it, one far off the screen never does.
  const t_rect4f under_pointer{-1e6f, -1e6f, 1e6f, 1e6f};
  // One unit wide at minus a million, where a float still resolves steps of 1, so the rectangle
  // does not collapse to nothing.
  const t_rect4f elsewhere{-1e6f, -1e6f, -1e6f + 1.0f, -1e6f + 1.0f};

  struct t_case {
    const char* why;
    t_rect4f rect;
    bool by_value;  // setValue as IO, OSC and scripts send; else a mouse event
    float value_or_kind;
    bool restarts;
  };
  const t_case cases[] = {
      {"a press under the pointer", under_pointer, false, 0, false},
      {"a release under the pointer", under_pointer, false, 1, false},
      {"a double click", under_pointer, false, 2, true},
      {"value 1 while hovered", under_pointer, true, 1, false},
      {"value 0 while hovered", under_pointer, true, 0, false},
      {"value 1 with the pointer elsewhere", elsewhere, true, 1, true},
      {"value 0 with the pointer elsewhere", elsewhere, true, 0, true},
      {"a value between is a kind 0 too", elsewhere, true, 0.5f, true},
  };
  int32_t now = 1000;
  for (const t_case& c : cases) {
    SCOPED_TRACE(c.why);
    // 7 is a marker that no frame time here equals, as those run from 2000 to 9000. Finding it
    // afterwards proves the counter was left alone.
    r.runtime_start = 7;
    now += 1000;
    set_frame_time(now);
    runtime.screen_rect = c.rect;
    // Cleared for each case so that no hover state carries over from the one before.
    runtime.hover_start = 0;
    if (c.by_value)
      runtime.setValue(c.value_or_kind);
    else
      runtime.on_mouse(mouse(static_cast<int32_t>(c.value_or_kind)));
    // A restart stores the current frame time as the new start, so the comparison also catches a
    // restart that used a stale time.
    EXPECT_EQ(r.runtime_start, c.restarts ? now : 7);
  }
  set_frame_time(0);
}

TEST_F(RenderControls, ClockAndRunTimeTextsChangeOnlyEveryTwentyFifthFrame) {
  zvr_render& r = make_render();
  begin_frame(64, 64);
  r.set_box(0.0f, 0.0f, 5.0f, 5.0f);
  // Kept so the frame counter, which the test overwrites, can be put back at the end.
  const int32_t counter = frame_counter;
  r.runtime_start = 1000;

  frame_counter = 49;
  // 3,723,000 ms is 3,600,000 + 120,000 + 3,000, that is 1 hour, 2 minutes and 3 seconds after the
  // start. Frame 49 is no multiple of 25, so both texts must stay empty.
  set_frame_time(1000.0 + 3723000.0);
  r.draw_panel();
  EXPECT_TRUE(r.clock_display.text.empty());
  EXPECT_TRUE(r.runtime_display.text.empty());

  frame_counter = 50;
  r.draw_panel();
  // Only the shape is matched, as the time of day differs from run to run.
  EXPECT_TRUE(std::regex_match(std::string(r.clock_display.text.utf8_str()), std::regex("\\d\\d:\\d\\d:\\d\\d")))
      << r.clock_display.text;
  EXPECT_EQ(r.runtime_display.text, "01:02:03");

  frame_counter = 51;
  // 90,000,000 ms is 25 hours. The time has moved on, but at frame 51 the old text has to stay
  // until frame 75.
  set_frame_time(1000.0 + 90000000.0);
  r.draw_panel();
  EXPECT_EQ(r.runtime_display.text, "01:02:03");
  frame_counter = 75;
  r.draw_panel();
  EXPECT_EQ(r.runtime_display.text, "25:00:00") << "hours go on past a day";

  // Both panels draw too, the effect's parameters included.
  r.final_effect_name = "Gains";
  for (zvr_openpanelchoice* t : {&r.transforms_toggle, &r.effects_toggle}) {
    t->on_mouse(mouse(1));
    r.draw_panel();
    r.draw_open_panel();
  }
  // The second click closed the transforms panel, so this rectangle was set in the first pass and
  // is still kept.
  EXPECT_GT(r.slider_opacity.screen_rect.x2, r.slider_opacity.screen_rect.x1) << "drawn while its panel was open";
  ASSERT_TRUE(r.get_effect_param_widget(1));
  EXPECT_GT(r.get_effect_param_widget(1)->screen_rect.x2, 0.0f);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  frame_counter = counter;
  set_frame_time(0);
}

TEST_F(RenderControls, FinalEffectFollowsTheChoiceAndItsWidgetsGoWithTheRenderer) {
  zvr_render& r = make_render();
  // Looked up by name, so the test does not depend on the effect's position in the list; the
  // choice's value is that index as a float.
  const int gains = effects_->effect_names.Index("Gains");
  ASSERT_NE(gains, wxNOT_FOUND);
  r.effect_choice.setValue(static_cast<float>(gains));
  EXPECT_EQ(r.final_effect_name, "Gains");

  // A weak pointer that does not keep the widget alive, which is what lets the last check see it
  // vanish with the renderer.
  const zvr_wptr<zvr_widget> gain = r.get_effect_param_widget(0);
  ASSERT_TRUE(gain);
  EXPECT_TRUE(r.get_effect_param_widget(1));
  EXPECT_FALSE(r.get_effect_param_widget(2));
  EXPECT_FALSE(r.get_effect_color_widget(0)) << "the effect has no colour controls";
  r.final_effect_name = "Unknown";
  EXPECT_FALSE(r.get_effect_param_widget(0));

  render_.reset();
  EXPECT_FALSE(gain) << "the effect forgets the renderer as an owner";
}

TEST_F(RenderControls, OscPreviewAnswersAndNumbersSetTheMasterOpacity) {
  zvr_test::udp_listener listener;
  ASSERT_TRUE(listener.ok());
  // Loopback for all three sections keeps every packet on this machine.
  for (const char* section : {"/osc/sending/", "/osc/sendingreply/", "/osc/broadcast/"})
    cfg().set_string(section, "address", "127.0.0.1");
  cfg().set_int("/osc/sendingreply/", "port", listener.port());
  cfg().set_bool("/osc/", "sendingreply", true);
  auto module = std::make_unique<zvr_osc>();
  // The module is registered by raw pointer while the local unique_ptr keeps ownership, so it has
  // to be unregistered before the test returns.
  set_osc_module(module.get());
  zvr_render& r = make_render();
  // A picture to answer with, as after the first frame.
  GLuint picture = 0;
  glGenTextures(1, &picture);
  glBindTexture(GL_TEXTURE_2D, picture);
  const uint8_t texel[4] = {0, 0, 255, 255};
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
  glBindTexture(GL_TEXTURE_2D, 0);
  r.output_texture = picture;

  struct t_case {
    const char* why;
    osc_request request;
    wxString message_id;
    bool answers;
    float opacity;  // after the message, from 0.6
  };
  const t_case cases[] = {
      {"\"preview\"", osc_request("/zvr/render", "preview"), "", true, 0.6f},
      {"in any case", osc_request("/zvr/render", "PreView"), "", true, 0.6f},
      {"after the message id", osc_request("/zvr/render", "MSGID4", "preview"), "MSGID4", true, 0.6f},
      {"a float", osc_request("/zvr/render", 0.3f), "", false, 0.3f},
      {"an int", osc_request("/zvr/render", 0), "", false, 0.0f},
      {"no argument", osc_request("/zvr/render"), "", false, 1.0f},
  };
  for (const t_case& c : cases) {
    SCOPED_TRACE(c.why);
    // Every case starts from 0.6, set through the renderer's own value. The preview rows thus also
    // show that this value reaches the opacity slider and that a preview request leaves it alone.
    r.setValue(0.6f);
    EXPECT_TRUE(r.receive_osc(c.request.message(), c.message_id));
    EXPECT_FLOAT_EQ(r.slider_opacity.getValue(), c.opacity);
    // The longer limit is for rows that expect a reply, the short one for rows that expect
    // silence; an empty packet means nothing arrived.
    const std::vector<char> packet = listener.receive(c.answers ? 2000 : 100);
    EXPECT_EQ(!packet.empty(), c.answers);
    if (c.answers && !packet.empty()) {
      // Built from the range rather than a C string, because an OSC packet contains zero bytes
      // that would cut the text short.
      const std::string bytes(packet.begin(), packet.end());
      EXPECT_NE(bytes.find("/zvr/reply"), std::string::npos);
    }
  }
  // Cleared before deletion, so the renderer is not destroyed while holding a texture name the
  // test has already freed.
  r.output_texture = 0;
  glDeleteTextures(1, &picture);
  render_.reset();
  set_osc_module(nullptr);
}

TEST_F(RenderControls, PreviewShowsTheOutputBeforeKeystoneWithoutAMenuBar) {
  zvr_render& r = make_render();
  // Makes a 2 by 2 texture of one colour. Nearest filtering is required as well as simple: the
  // default minifying filter expects mipmaps, and with level 0 alone the texture would be
  // incomplete.
  const auto solid = [](uint8_t red, uint8_t green) {
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    const uint8_t texels[16] = {red, green, 0, 255, red, green, 0, 255, red, green, 0, 255, red, green, 0, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    glBindTexture(GL_TEXTURE_2D, 0);
    return t;
  };
  // Red before keystone and green after it, so the colour read back tells which picture the
  // preview was taken from.
  GLuint before = solid(255, 0), after = solid(0, 255);
  r.output_texture = before;
  r.keystone_texture = after;
  EXPECT_EQ(r.tap_picture(), before);
  r.refresh_preview(4, 4, 0);
  // Fatal, because glGetTexImage writes the whole texture and the buffer below holds only 4 * 4 *
  // 3 = 48 bytes.
  ASSERT_EQ(r.preview_width(), 4);
  uint8_t rgb[4 * 4 * 3] = {};
  glBindTexture(GL_TEXTURE_2D, r.preview_texture());
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, rgb);
  glBindTexture(GL_TEXTURE_2D, 0);
  // Wide thresholds rather than exact values: strong red with little green identifies the picture
  // before keystone.
  EXPECT_GT(rgb[0], 200);
  EXPECT_LT(rgb[1], 50);
  r.output_texture = 0;
  r.keystone_texture = 0;
  glDeleteTextures(1, &before);
  glDeleteTextures(1, &after);
}

}  // namespace
}  // namespace zvr_rtest
