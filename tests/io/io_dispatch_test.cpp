/*
 * Posts events on probe devices and steps frames at chosen millisecond times, then checks what the
 * map lines did to the receiving widgets. An event waits in its device's queue until a frame
 * dispatches it, so a post shows no effect before the next frame() call. Receivers are found by
 * address, either through the renderer's children or through a name, and the tests read their
 * value or their recorded set calls. Ramps run on frame time too, which is why the tests choose
 * times that fall halfway, at the end and after it. Pressed state belongs to the receiver and is
 * shared by the devices that trigger it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <utility>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/textctrl.h>

#include "io_test_support.h"
#include "log_capture.h"
#include "test_environment.h"

using namespace zvr_iotest;

namespace {

class IoDispatch : public io_fixture {};

// Compared with == against at_1500, which works because the table stores this very constant. The
// receivers' values lie between 0 and 1, so -1 cannot be mistaken for an expected value.
constexpr double any = -1.0;  // a value checked by range instead

TEST_F(IoDispatch, EveryActionTypeMovesTheReceiverAsItsRampSays) {
  // The receiver starts at 0.2; the event (value 0.6, fix) is dispatched at
  // 1000 ms, then frames run at 1500, 2000 and 2040 ms.
  struct {
    // The action type of the map line under test.
    int32_t type;
    const char* receiver;
    double delta;
    // Expected values after each of the four frames. With a ramp of 1000 ms, 1500 is halfway, 2000
    // is the end, and 2040 shows that the end value holds. Type 3 goes from 0.2 to 0.8 and stands
    // at 0.2 + 0.6 * 0.5 = 0.5 halfway. Type 7 would reach 0.2 + 0.9 = 1.1 and wraps to 0.1, while
    // type 8 reflects the same 1.1 to 0.9.
    double at_dispatch, at_1500, at_2000, at_2040;
    const char* why;
  } cases[] = {
      {0, "level", 0.8, 0.2, 0.2, 0.2, 0.2, "do nothing"},
      {1, "level", 0.8, 0.6, 0.6, 0.6, 0.6, "pass value at once"},
      {2, "level", 0.8, 0.2, 0.4, 0.4, 0.4, "opposite, on the next frame (time forced to 0)"},
      {3, "level", 0.8, 0.2, 0.5, 0.8, 0.8, "go to: halfway at half time"},
      {4, "level", 0.8, 0.2, 0.0, 0.8, 0.8, "reserved: 0 while running, then delta"},
      {5, "level", 0.8, 0.2, 0.0, 0.8, 0.8, "as 4"},
      {6, "level", 0.5, 0.2, 0.45, 0.7, 0.7, "go for and stop"},
      {7, "level", 0.9, 0.2, 0.65, 0.1, 0.1, "go for and loop wraps through 1"},
      {8, "level", 0.9, 0.2, 0.65, 0.9, 0.9, "go for and bounce reflects at 1"},
      {9, "level", 0.8, 0.2, any, 0.8, 0.8, "jitter: 0.5 plus at most 0.1"},
      {10, "level", 0.8, 0.2, any, 0.6, 0.6, "random, then the event value"},
      {11, "level", 0.8, 0.6, 0.6, 0.6, 0.6, "double precision passes"},
      {12, "go", 0.0, 0.0, 0.0, 0.0, 0.0, "press triggers (sets 0) above 0.5"},
      {13, "stop", 0.0, 0.2, 0.2, 0.2, 0.2, "release does nothing on a press"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    node& w = child(c.receiver);
    // Rows with the same receiver share one node, so a ramp left by the row before could overwrite
    // the 0.2 set next. A node may have no ramp yet.
    if (w.value_ramp) *w.value_ramp = t_value_ramp();
    w.setValue(0.2f);
    const std::string address = std::string("/zvr/render/") + c.receiver;
    device->apply_maplines(*map_of({{0, 5, address.c_str(), c.type, c.delta, 1000.0}}));
    device->post_event(0, 5, 0.6f, io_mode_fix, io_tag_midi);
    frame(1000.0);
    EXPECT_NEAR(w.getValue(), c.at_dispatch, 1e-6);
    frame(1500.0);
    if (c.at_1500 == any) {
      // Jitter must land in 0.5 to 0.6 and random in 0 to 1. Both may touch their ends, hence the
      // small tolerance on either side.
      const double low = c.type == 9 ? 0.5 : 0.0;
      EXPECT_GE(w.getValue(), low - 1e-6);
      EXPECT_LE(w.getValue(), low + (c.type == 9 ? 0.1 : 1.0) + 1e-6);
    } else {
      EXPECT_NEAR(w.getValue(), c.at_1500, 1e-6);
    }
    frame(2000.0);
    EXPECT_NEAR(w.getValue(), c.at_2000, 1e-6);
    frame(2040.0);
    EXPECT_NEAR(w.getValue(), c.at_2040, 1e-6);
    // Release the trigger for the next case.
    device->post_event(0, 5, 0.0f, io_mode_fix, io_tag_midi);
    // The release is dispatched by this frame. Without it the event would still be queued when the
    // next row starts at 1000 again.
    frame(2080.0);
  }
}

// One step is 0.1 over 200 ms. A decrement from 0.5 passes 0.45 at 1100 and ends at 0.4 at 1200.
// io_mode_none steps up just as an increment does.
TEST_F(IoDispatch, DecrementAndIncrementEventsMoveTheStepDownAndUp) {
  device->apply_maplines(*map_of({{0, 5, "/zvr/render/level", 6, 0.1, 200}}));
  struct {
    int32_t mode;
    double expected;
  } cases[] = {{io_mode_decrement, 0.4}, {io_mode_increment, 0.6}, {io_mode_none, 0.6}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    child("level").setValue(0.5f);
    // The event value is 0 in every row, so the direction of the step can come from the mode
    // alone.
    device->post_event(0, 5, 0.0f, c.mode, io_tag_midi);
    frame(1000.0);
    frame(1100.0);
    EXPECT_NEAR(child("level").getValue(), (0.5 + c.expected) / 2, 1e-6) << "halfway";
    frame(1200.0);
    EXPECT_NEAR(child("level").getValue(), c.expected, 1e-6);
  }
}

TEST_F(IoDispatch, OneEventPerPairAndFrameOldestFirstPairsInKeyOrder) {
  std::vector<std::pair<int32_t, float>> seen;
  struct recorder : probe_device {
    using probe_device::probe_device;
    // Points at the test's own vector, which is declared before the device and so outlives it.
    std::vector<std::pair<int32_t, float>>* seen = nullptr;
    void on_input(const t_ioevent& e, const t_eventmap& line) override { seen->push_back({line.keyB, e.value}); }
  };
  // The list owns its devices, so pointers to them end here. The rest of the test works with rec
  // alone.
  devices.clear();
  cfg->remove_section("/recordermappings/");
  auto rec = std::make_unique<recorder>("recorder", io_tag_midi);
  rec->seen = &seen;
  // Step lines (type 6) count their events: none may be merged.
  rec->apply_maplines(*map_of({{0, 6, "/zvr/render/speed", 6, 0.1}, {0, 5, "/zvr/render/opacity", 6, 0.1}}));
  // Three events wait on (0, 5) and one on (0, 6). The first frame takes 0.1 and 0.9, the next two
  // take 0.2 and 0.3, and the fourth finds nothing left. The lines were given with keyB 6 first,
  // so the order seen comes from the keys and not from the map.
  for (float v : {0.1f, 0.2f, 0.3f}) rec->post_event(0, 5, v, io_mode_fix, io_tag_midi);
  rec->post_event(0, 6, 0.9f, io_mode_fix, io_tag_midi);
  frame(40.0);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], std::make_pair(5, 0.1f));
  EXPECT_EQ(seen[1], std::make_pair(6, 0.9f));
  frame(80.0);
  frame(120.0);
  frame(160.0);
  const std::vector<std::pair<int32_t, float>> expected = {{5, 0.1f}, {6, 0.9f}, {5, 0.2f}, {5, 0.3f}};
  EXPECT_EQ(seen, expected);
  EXPECT_NEAR(child("opacity").getValue(), 0.3, 1e-6) << "three steps of 0.1";
}

TEST_F(IoDispatch, PairsPostedByAnActionJoinThePassInKeyOrder) {
  // The widget on (0, 5) posts for (0, 9) and (0, 1) when it is set: the
  // later pair still comes in this frame, the earlier one in the next.
  struct posting_node : node {
    posting_node() : node(2) {}
    void setValue(float v) override {
      node::setValue(v);
      if (!target) return;
      // The target is cleared before posting, so the poster's second event, in the next frame,
      // posts nothing more.
      probe_device* d = std::exchange(target, nullptr);
      d->post_event(0, 9, 0.9f, io_mode_fix, io_tag_midi);
      d->post_event(0, 1, 0.1f, io_mode_fix, io_tag_midi);
    }
    probe_device* target = nullptr;
  } poster;
  poster.set_name("/zvr/gen/poster");
  poster.target = device;
  // (0, 5) also steps a slider, so its two events take a frame each.
  device->apply_maplines(*map_of({{0, 5, "/zvr/gen/poster", 1},
                                  {0, 5, "/zvr/render/opacity", 6, 0.1},
                                  {0, 9, "/zvr/render/level", 1},
                                  {0, 1, "/zvr/render/speed", 1}}));
  // In the first frame 0.5 reaches the poster, which adds (0, 9) and (0, 1) while the pass is
  // running. The 0.6 stays queued, so a second set call in that frame would mean that (0, 5) was
  // visited twice.
  device->post_event(0, 5, 0.5f, io_mode_fix, io_tag_midi);
  device->post_event(0, 5, 0.6f, io_mode_fix, io_tag_midi);
  frame(40.0);
  EXPECT_EQ(poster.set_calls.size(), 1u) << "one event of (0, 5) in the pass, however the list grew";
  EXPECT_FLOAT_EQ(child("level").getValue(), 0.9f) << "(0, 9) after (0, 5): the same pass";
  EXPECT_FLOAT_EQ(child("speed").getValue(), 0.0f) << "(0, 1) before (0, 5): the next frame";
  frame(80.0);
  EXPECT_FLOAT_EQ(child("speed").getValue(), 0.1f);
}

// Type 12 fires when the value rises through 0.5 and type 13 when it falls through it. With 0,
// 0.8, 0.9, 0.2 that is index 1 for a press and index 3 for a release. The first row ends on 0.2,
// so the second starts from a released receiver.
TEST_F(IoDispatch, TriggersFireOnceOnTheCrossingAndShareThePressedStateAcrossDevices) {
  struct {
    int32_t type;
    std::vector<float> values;
    std::size_t fired_after;  // index of the value that triggers
  } cases[] = {{12, {0.0f, 0.8f, 0.9f, 0.2f}, 1}, {13, {0.0f, 0.8f, 0.9f, 0.2f}, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    node& go = child("go");
    device->apply_maplines(*map_of({{0, 1, "/zvr/render/go", c.type}}));
    double t = 1000.0;
    for (std::size_t i = 0; i < c.values.size(); ++i) {
      // Cleared for each value, so the count below belongs to this one event.
      go.set_calls.clear();
      device->post_event(0, 1, c.values[i], io_mode_fix, io_tag_midi);
      frame(t += 40.0);
      EXPECT_EQ(go.set_calls.size(), i == c.fired_after ? 1u : 0u) << "value " << c.values[i];
    }
  }
  // Exactly 0.5 changes nothing; a second device's press waits for a release.
  node& go = child("go");
  probe_device* other = make_device("other", io_tag_dmx);
  device->apply_maplines(*map_of({{0, 1, "/zvr/render/go", 12}}));
  other->apply_maplines(*map_of({{9, 9, "/zvr/render/go", 12}}));
  go.set_calls.clear();
  device->post_event(0, 1, 0.5f, io_mode_fix, io_tag_midi);
  frame(2000.0);
  EXPECT_TRUE(go.set_calls.empty());
  device->post_event(0, 1, 1.0f, io_mode_fix, io_tag_midi);
  frame(2040.0);
  other->post_event(9, 9, 1.0f, io_mode_fix, io_tag_dmx);
  frame(2080.0);
  EXPECT_EQ(go.set_calls.size(), 1u) << "the second press is ignored";
  // The other device's release is enough to clear the shared state, although the first device has
  // sent none. The press after it therefore counts as the second trigger.
  other->post_event(9, 9, 0.0f, io_mode_fix, io_tag_dmx);
  frame(2120.0);
  other->post_event(9, 9, 1.0f, io_mode_fix, io_tag_dmx);
  frame(2160.0);
  EXPECT_EQ(go.set_calls.size(), 2u);
}

TEST_F(IoDispatch, APressedReceiverThatGoesIsForgotten) {
  auto doomed = std::make_unique<node>(1);
  render->add_child("doomed", zvr_wptr<zvr_widget>(doomed.get()));
  device->apply_maplines(*map_of({{0, 1, "/zvr/render/doomed", 12}}));
  device->post_event(0, 1, 1.0f, io_mode_fix, io_tag_midi);
  frame(40.0);
  ASSERT_EQ(io_pressed_receiver_count(), 1u);
  // Destroying the widget must drop it from the pressed set at once; no frame runs before the
  // count is read.
  doomed.reset();
  EXPECT_EQ(io_pressed_receiver_count(), 0u);
  // A widget made in its place starts released: its first press triggers it.
  auto fresh = std::make_unique<node>(1);
  // The old child entry still carries the name "doomed" for a widget that is gone, so it is
  // removed before the new one is added.
  render->children->clear();
  render->add_child("doomed", zvr_wptr<zvr_widget>(fresh.get()));
  device->post_event(0, 1, 1.0f, io_mode_fix, io_tag_midi);
  frame(80.0);
  EXPECT_EQ(fresh->set_calls.size(), 1u);
  device->post_event(0, 1, 0.0f, io_mode_fix, io_tag_midi);
  frame(120.0);
  EXPECT_EQ(io_pressed_receiver_count(), 0u);
}

// The go-to line would take the level from 0 to 1 in 1000 ms. The value passed at 1540 must stop
// that ramp, not just cover it for a frame.
TEST_F(IoDispatch, APassedValueOutlastsARunningRamp) {
  node& level = child("level");
  level.setValue(0.0f);
  device->apply_maplines(*map_of({{0, 1, "/zvr/render/level", 3, 1.0, 1000}, {0, 2, "/zvr/render/level", 1}}));
  device->post_event(0, 1, 1.0f, io_mode_fix, io_tag_midi);
  frame(1000.0);
  frame(1500.0);
  ASSERT_NEAR(level.getValue(), 0.5, 1e-6);
  device->post_event(0, 2, 0.1f, io_mode_fix, io_tag_midi);
  frame(1540.0);
  EXPECT_FLOAT_EQ(level.getValue(), 0.1f);
  // 1580 lies inside the old ramp, which would give 0.58, and 2100 lies past its end, which would
  // give 1.
  for (double t : {1580.0, 2100.0}) {
    frame(t);
    EXPECT_FLOAT_EQ(level.getValue(), 0.1f) << "at " << t;
  }
}

TEST_F(IoDispatch, UnresolvedReceiversAreNotedFromLogLevelTwo) {
  device->apply_maplines(*map_of({{0, 1, "/zvr/render/nothing", 1}}));
  for (int level : {1, 2}) {
    SCOPED_TRACE(level);
    cfg->set_int("/stability/", "loglevel", level);
    // A new capture for each level keeps one round's messages out of the other's check.
    zvr_test::log_capture log;
    device->post_event(0, 1, 1.0f, io_mode_fix, io_tag_midi);
    frame(40.0 * level);
    EXPECT_EQ(log.contains("IO001: Cannot resolve widget: /zvr/render/nothing"), level == 2);
  }
}

// Both windows start disabled, so being enabled shows that the dispatched pair reached them. The
// text control also receives the pair as text, while the button is only enabled.
TEST_F(IoDispatch, LearnWindowsTakeTheFirstDispatchedPairOnly) {
  ZVR_REQUIRE_DISPLAY();
  auto* frame_window = new wxFrame(nullptr, wxID_ANY, "learn");
  auto* text = new wxTextCtrl(frame_window, wxID_ANY);
  auto* button = new wxButton(frame_window, wxID_ANY, "ok");
  text->Disable();
  button->Disable();
  device->add_learn_window(text->GetId());
  device->add_learn_window(button->GetId());
  // An id without a window must not stop the others from being served.
  device->add_learn_window(wxWindow::NewControlId());  // names no window
  device->post_event(2, 64, 1.0f, io_mode_fix, io_tag_midi);
  frame(40.0);
  EXPECT_EQ(text->GetValue(), "2/64");
  EXPECT_TRUE(text->IsEnabled());
  EXPECT_TRUE(button->IsEnabled());
  device->post_event(3, 1, 1.0f, io_mode_fix, io_tag_midi);
  frame(80.0);
  EXPECT_EQ(text->GetValue(), "2/64");
  // wxWidgets puts off deleting a top-level window until events are handled, so the loop is pumped
  // before the test ends.
  frame_window->Destroy();
  zvr_test::pump_events(20);
}

TEST_F(IoDispatch, TheFrameStepRunsEveryDeviceInListOrder) {
  probe_device* second = make_device("second", io_tag_dmx);
  device->apply_maplines(*map_of({{0, 1, "/zvr/render/level", 1}}));
  second->apply_maplines(*map_of({{0, 1, "/zvr/render/level", 1}}));
  // Both devices write to the same receiver in one frame, so the value that remains tells which of
  // them ran last.
  device->post_event(0, 1, 0.3f, io_mode_fix, io_tag_midi);
  second->post_event(0, 1, 0.7f, io_mode_fix, io_tag_dmx);
  frame(40.0);
  EXPECT_FLOAT_EQ(child("level").getValue(), 0.7f) << "the later device's value lands last";
}

}  // namespace
