// Addresses of the output renderer: its fixed address, its controls and the
// parameter and colour widgets of its final effect.
// GLEW before the canvas header's GL.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include <wx/event.h>

#include "app/gl_canvas.h"
#include "app/main_frame.h"
#include "app/widget_resolver_show_links.h"
#include "app/zvr_app.h"
#include "app_session.h"
#include "core/zvr_clock.h"
#include "render_fixture.h"
#include "test_environment.h"
#include "widgets/widget_resolver.h"
#include "widgets/widget_resolver_links.h"

namespace zvr_rtest {
namespace {

// A slider and a colour control.
const char* const tint_shader =
    "uniform sampler2D zvr_tex_plus_0_zvr;\n"
    "uniform float zvr_vertslider_Amount_0_1_0x5_zvr;\n"
    "uniform vec4 zvr_colorcontrol_Tint_1_0x5_0_1_zvr;\n"
    "void main() { gl_FragColor = texture2D(zvr_tex_plus_0_zvr, gl_TexCoord[0].st)\n"
    "  * zvr_colorcontrol_Tint_1_0x5_0_1_zvr * zvr_vertslider_Amount_0_1_0x5_zvr; }\n";

class WidgetResolverRender : public render_fixture {
 protected:
  void SetUp() override {
    render_fixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    effects_->register_effect("Tint", new text_effect("Tint", tint_shader));
    widget_resolver_links() = t_widget_resolver_links();
    install_widget_resolver_links();
  }
  void TearDown() override {
    widget_resolver_links() = t_widget_resolver_links();
    render_fixture::TearDown();
  }
  zvr_widget* resolved(const char* address) { return resolver_.resolve(address).get(); }

  zvr_widgetresolver resolver_;
};

TEST_F(WidgetResolverRender, TheRenderersControlsAndFinalEffectHaveAddresses) {
  EXPECT_EQ(resolved("/zvr/render"), nullptr) << "no renderer yet";
  zvr_render& r = make_render();
  r.final_effect_name = "Gains";
  const std::vector<std::pair<const char*, zvr_widget*>> cases = {
      {"/zvr/render", &r},
      {"/zvr/trackmanager", tracks_.get()},
      {"/zvr/render/opacity", &r.slider_opacity},
      {"/zvr/render/scalexy", &r.slider_scaleratio},
      {"/zvr/render/translationx", &r.slider_translationX},
      {"/zvr/render/reset", &r.reset_button},
      {"/zvr/render/effect", &r.effect_choice},
      {"/zvr/render/nosuch", nullptr},
      // The effect's number is read and not used: there is one final effect.
      {"/zvr/render/effect/9/param/2", r.get_effect_param_widget(1).get()},
      {"/zvr/render/effect/1/param/1", r.get_effect_param_widget(0).get()},
      {"/zvr/render/effect/1/param/3", nullptr},
      {"/zvr/render/effect/1/param", nullptr},
      {"/zvr/render/effect/1/color/1/red", nullptr},
  };
  ASSERT_NE(r.get_effect_param_widget(1).get(), nullptr);
  for (const auto& c : cases) EXPECT_EQ(resolved(c.first), c.second) << c.first;

  // Its colour controls follow the effect that is chosen now.
  r.final_effect_name = "Tint";
  zvr_widget* colour = r.get_effect_color_widget(0).get();
  ASSERT_NE(colour, nullptr);
  EXPECT_EQ(resolved("/zvr/render/effect/1/color/1/red"), colour->find_child("Red").get());
  EXPECT_EQ(resolved("/zvr/render/effect/1/color/1/Value"), colour->find_child("Value").get());
  EXPECT_EQ(resolved("/zvr/render/effect/1/color/2/red"), nullptr);
  EXPECT_EQ(resolved("/zvr/render/effect/1/param/2"), colour);
}

// The wheel of the running program steps the widget "defaulttarget" names,
// found like any address: here a control of the renderer, which no name reaches.
class WidgetResolverWheel : public zvr_test::app_session_test {
 protected:
  void TearDown() override {
    session_.reset();
    zvr_clock::release();
    app_session_test::TearDown();
  }
  std::unique_ptr<zvr_test::app_session> session_;
};

TEST_F(WidgetResolverWheel, TheWheelStepsTheRenderersOpacityByItsAddress) {
  if (!zvr_test::have_display()) GTEST_SKIP() << "no X display";
  zvr_clock::set_ms(30000.0);
  zvr_test::write_settings({{"/windows/misc/", "defaulttarget", "/zvr/render/opacity"},
                            {"/windows/misc/", "fadersensivity", "100"}});
  session_ = std::make_unique<zvr_test::app_session>();
  ASSERT_TRUE(session_->start());
  zvrGLCanvas* canvas = session_->app().main_frame()->canvas;
  ASSERT_NE(canvas, nullptr);
  ASSERT_NE(g_render, nullptr);
  EXPECT_EQ(g_widgetregistry->find_by_name("/zvr/render/opacity").get(), nullptr);
  const float before = g_render->slider_opacity.getValue();
  wxMouseEvent notch(wxEVT_MOUSEWHEEL);
  notch.SetEventObject(canvas);
  notch.m_wheelRotation = -120;
  notch.m_wheelDelta = 120;
  canvas->ProcessWindowEvent(notch);
  EXPECT_NEAR(g_render->slider_opacity.getValue(), before - 0.1f, 1e-6f);
  // The gesture's timer thread ends a second of clock time after the notch:
  // it must be gone before the process ends.
  zvr_clock::step_ms(1010.0);
  zvr_test::pump_events(300);
  session_->close();
}

}  // namespace
}  // namespace zvr_rtest
