// The canvas's spin control typed into with the real keys: a formula's
// operators reach the field, and Return sets the slider to its result.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app/render.h"
#include "controls/extended_slider.h"
#include "controls/spin_control.h"
#include "real_main_window.h"

namespace {

class RealCanvasSpinTyping : public zvr_test::real_main_window_test {};

// Key symbols of a text of digits, points and the operators.
std::vector<std::pair<std::string, bool>> key_steps(const std::string& text) {
  std::vector<std::pair<std::string, bool>> steps;
  for (const char c : text) {
    std::string key(1, c);
    if (c == '.') key = "period";
    if (c == '-') key = "minus";
    if (c == '/') key = "slash";
    steps.push_back({key, true});
    steps.push_back({key, false});
  }
  return steps;
}

TEST_F(RealCanvasSpinTyping, AFormulaTypedIntoTheOpacitySpinSetsItsResult) {
  open_main_window({60, 100, 1800, 900}, {});
  if (IsSkipped() || HasFatalFailure()) return;
  ASSERT_TRUE(frame());
  ASSERT_TRUE(frame());
  // The renderer's transform sliders show once their toggle is pressed.
  ASSERT_GT(g_render->transforms_toggle.screen_rect.x2 - g_render->transforms_toggle.screen_rect.x1, 0.0f);
  ASSERT_TRUE(move_to(screen_point_of(g_render->transforms_toggle, 0.5f)) && frame());
  ASSERT_TRUE(real({"click", "1"}, [] { return g_render->transforms_toggle.getValue() > 0.5f; }));
  ASSERT_TRUE(frame());
  ASSERT_TRUE(frame());
  zvr_spinctrl& spin = g_render->slider_opacity.spin;
  ASSERT_GT(spin.screen_rect.x2 - spin.screen_rect.x1, 0.0f) << "the opacity spin is drawn";
  const struct {
    std::string typed;
    float value;
  } rows[] = {{"0.9-0.4", 0.5f}, {"1/4", 0.25f}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.typed);
    // The pointer over the field gives it the keys; a press puts the caret.
    ASSERT_TRUE(move_to(screen_point_of(spin, 0.5f)) && frame());
    ASSERT_TRUE(real({"click", "1"}, [] { return true; }) && frame());
    spin.text.clear();
    spin.cursor = 0;
    ASSERT_TRUE(keys(key_steps(r.typed), [&] { return spin.text == r.typed; })) << "shown: " << spin.text;
    ASSERT_TRUE(keys({{"Return", true}, {"Return", false}},
                     [&] { return std::abs(g_render->slider_opacity.getValue() - r.value) < 1e-4f; }))
        << "opacity " << g_render->slider_opacity.getValue();
  }
}

}  // namespace
