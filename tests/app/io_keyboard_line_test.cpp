// The keyboard device in the running program: a real key through a map line
// to the renderer's opacity slider, frame by frame of the stepped clock.
#include <gtest/gtest.h>

#include <memory>
#include <tinyxml.h>

#include "app/gl_canvas.h"
#include "app/render.h"
#include "core/process_state.h"
#include "io/io_keyboard.h"
#include "real_main_window.h"
#include "test_environment.h"
#include "widgets/value_ramp.h"

namespace {

// Sends a key press through the keyboard device and checks where it ends up: the key is queued on
// g_iokeyboard, the next frame dispatches it through the matching map line, and the value ramp
// then moves the opacity slider as frame_time_ms advances. The map lines go in and come out as
// XML, which also serves for the comparison after saving and loading. The fixture's open() may
// skip or fail, so a test has to check for that before it touches the device.
constexpr int k_window_x = 230;
constexpr int k_window_y = 150;

// Equal strings mean the same lines with the same attributes in the same order; a map without
// lines gives "".
std::string lines_of(const TiXmlElement& map) {
  std::string out;
  for (const TiXmlElement* e = map.FirstChildElement("iomapline"); e; e = e->NextSiblingElement("iomapline")) {
    TiXmlPrinter p;
    e->Accept(&p);
    out += p.CStr();
  }
  return out;
}

class RealKeyboardLine : public zvr_test::real_main_window_test {
 protected:
  // A fatal assertion in here returns from open() alone, not from the test that called it.
  // Settings the program reads at start-up have to come in through extra.
  void open(const std::vector<zvr_test::setting>& extra = {}) {
    open_main_window({k_window_x, k_window_y, 800, 520}, extra);
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_NE(g_iokeyboard, nullptr);
    ASSERT_NE(g_render, nullptr);
    ASSERT_TRUE(frame());
  }
};

TEST_F(RealKeyboardLine, KeyAMovesTheSliderToHalfOverOneSecondOfFrameTime) {
  open();
  if (IsSkipped() || HasFatalFailure()) return;
  TiXmlElement map("config0");
  TiXmlElement line("iomapline");
  line.SetAttribute("keyA", 0);
  line.SetAttribute("keyB", 97);
  line.SetAttribute("receiver", "/zvr/render/opacity");
  line.SetAttribute("delta", "0.5");
  line.SetAttribute("time", "1000");
  line.SetAttribute("type", 3);
  map.InsertEndChild(line);
  g_iokeyboard->apply_maplines(map);
  zvr_slider_ext& opacity = g_render->slider_opacity;
  opacity.setValue(0.0f);
  canvas_->SetFocus();
  zvr_test::pump_events(50);

  ASSERT_TRUE(real({"keydown", "a"}, [] { return g_iokeyboard->queued_count(0, 97) > 0; }));
  ASSERT_TRUE(frame());  // dispatched: the ramp starts at this frame's time
  const int32_t start_ms = frame_time_ms;
  EXPECT_NEAR(opacity.getValue(), 0.0f, 1e-6f);
  while (frame_time_ms - start_ms < 500) ASSERT_TRUE(frame());
  // Frames need not land on 500 ms exactly, so the expected value scales with the time really
  // passed: at 520 ms it is 0.25 * 520 / 500 = 0.26.
  EXPECT_NEAR(opacity.getValue(), 0.25f * (frame_time_ms - start_ms) / 500.0f, 0.03f) << "linear on the way";
  while (frame_time_ms - start_ms < 1000) ASSERT_TRUE(frame());
  ASSERT_TRUE(frame());
  EXPECT_FLOAT_EQ(opacity.getValue(), 0.5f);
  EXPECT_EQ(opacity.get_value_ramp().mode, 0) << "ended";
  ASSERT_TRUE(real({"keyup", "a"}, [] { return g_iokeyboard->queued_count(0, 97) > 0; }));
  ASSERT_TRUE(frame());
  EXPECT_FLOAT_EQ(g_iokeyboard->get_value(0, 97), 0.0f);

  // The map as a file and back: the same lines.
  const std::string before = lines_of(*g_iokeyboard->get_config_element());
  const std::string path = zvr_test::scratch_directory() + "keys.keyboardmappings";
  ASSERT_TRUE(g_iokeyboard->save_file(wxFileName(path)));
  // Emptied first, so that the lines compared below can only have come from the file.
  g_iokeyboard->apply_maplines(TiXmlElement("config0"));
  ASSERT_EQ(lines_of(*g_iokeyboard->get_config_element()), "");
  ASSERT_TRUE(g_iokeyboard->load_file(wxFileName(path)));
  EXPECT_EQ(lines_of(*g_iokeyboard->get_config_element()), before);
  EXPECT_NE(before.find(R"(receiver="/zvr/render/opacity" delta="0.5" time="1000" type="3")"), std::string::npos)
      << before;
}

TEST_F(RealKeyboardLine, TheStartUpCommandIsPostedAndDispatchedOnTheFirstFrames) {
  // The two commands must arrive as key pair 0, 32 with value 1 and key pair 1, 98 with value 0.5:
  // the shift goes into keyA, the character code into keyB.
  open({{"/windows/misc/", "default_start_io_command", "Keyboard (space) 1, keyboard (shift+)b 0.5"}});
  if (IsSkipped() || HasFatalFailure()) return;
  ASSERT_TRUE(frame());
  EXPECT_FLOAT_EQ(g_iokeyboard->get_value(0, 32), 1.0f);
  EXPECT_FLOAT_EQ(g_iokeyboard->get_value(1, 98), 0.5f);
}

}  // namespace
