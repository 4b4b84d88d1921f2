// Several events of one key pair queued before a frame: lines that only
// pass the value on take the newest at once, with each press and release
// before it; every other line takes them
// one a frame, oldest first, as a single event each.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "io/io_mapline.h"
#include "io_test_support.h"

using namespace zvr_iotest;

namespace {

// Records the values dispatched to its lines, frame by frame.
class recorder : public probe_device {
 public:
  using probe_device::probe_device;
  // Writes into the newest slot, so a test has to add one before each frame that may dispatch. It
  // is called once for each line, so a pair with two lines records a value twice.
  void on_input(const t_ioevent& e, const t_eventmap&) override { frame_values.back().push_back(e.value); }
  std::vector<std::vector<float>> frame_values;
};

class IoDispatchCollapse : public io_fixture {
 protected:
  // Replaces the fixture's devices with a single recorder, after its stored mappings are removed
  // so that it starts without lines.
  void SetUp() override {
    io_fixture::SetUp();
    devices.clear();
    cfg->remove_section("/recordermappings/");
    devices.push_back(std::make_unique<recorder>("recorder", io_tag_dmx));
    // A plain view of the recorder; devices owns it.
    rec = static_cast<recorder*>(devices.back().get());
  }
  // From a released pair, posts 0.3, 0.9, 0.6 for (0, 5), then runs frames
  // until its queue is empty, and one more.
  void post_three_and_run() {
    // Gives the releasing event a slot to write to; the slots are cleared again so that the result
    // holds the three posts only.
    rec->frame_values.assign(1, {});
    rec->post_event(0, 5, 0.0f, io_mode_fix, io_tag_dmx);
    frame(clock_ms += 40.0);
    rec->frame_values.clear();
    for (float v : {0.3f, 0.9f, 0.6f}) rec->post_event(0, 5, v, io_mode_fix, io_tag_dmx);
    double t = clock_ms;
    // The body runs before the test, so even a queue that empties at once gets its frame, and each
    // frame has its own slot.
    do {
      rec->frame_values.emplace_back();
      frame(t += 40.0);
    } while (rec->queued_count(0, 5) > 0);
    // One frame more shows that nothing is dispatched late; it gives the empty slot at the end of
    // both expected lists.
    rec->frame_values.emplace_back();
    frame(t += 40.0);
    // Leaves a second between runs, and keeps time moving forwards for the next one.
    clock_ms = t + 1000.0;
  }
  recorder* rec = nullptr;
  double clock_ms = 1000.0;
};

const std::vector<std::vector<float>> newest_at_once = {{0.6f}, {}};
const std::vector<std::vector<float>> one_a_frame = {{0.3f}, {0.9f}, {0.6f}, {}};

// Goes through every action type, so a new type has to take each event singly or be added to the
// passing ones here.
TEST_F(IoDispatchCollapse, OnlyPassingLinesLetTheNewestValueStandForTheQueue) {
  for (int32_t type = 0; type < io_action_count; ++type) {
    SCOPED_TRACE(io_action_name(type).ToStdString() + " (" + std::to_string(type) + ")");
    node& level = child("level");
    // A ramp left by the type before would go on moving the level after it is set.
    if (level.value_ramp) *level.value_ramp = t_value_ramp();
    level.setValue(0.2f);
    rec->apply_maplines(*map_of({{0, 5, "/zvr/render/level", type, 0.5, 100.0}}));
    post_three_and_run();
    const bool passes = type == io_action_pass || type == io_action_pass_double || type == io_action_pass_opposite;
    EXPECT_EQ(rec->frame_values, passes ? newest_at_once : one_a_frame);
    // The raw input is recorded, even where the line passes on its opposite: 0.6 here and 0.4 on
    // the node.
    EXPECT_FLOAT_EQ(rec->get_value(0, 5), 0.6f);
    if (type == io_action_pass || type == io_action_pass_double) {
      EXPECT_FLOAT_EQ(level.getValue(), 0.6f);
    } else if (type == io_action_pass_opposite) {
      EXPECT_FLOAT_EQ(level.getValue(), 0.4f);
    }
    rec->post_event(0, 5, 0.0f, io_mode_fix, io_tag_dmx);  // releases a trigger
    frame(clock_ms);
  }
}

// Splits the queue into runs on the pressed or the released side and gives the newest value of
// each run, all in one frame. For 0.7, 1.0, 0.0, 0.1 the runs end in 1.0 and 0.1. A first run on
// the side already held is dropped: after the release, 0.3 before 0.9 and 0.6 leaves just 0.6.
TEST_F(IoDispatchCollapse, PassingLinesKeepEachPressAndReleaseOfTheQueue) {
  // A button pressed and let go within one frame: a receiver that acts on
  // the press (a preload place held) must see it.
  const struct {
    std::vector<float> posted;
    std::vector<float> given;
    const char* why;
  } cases[] = {
      {{1.0f, 0.0f}, {1.0f, 0.0f}, "press and release"},
      {{0.9f, 0.2f, 0.8f}, {0.9f, 0.2f, 0.8f}, "press, release, press"},
      {{0.7f, 1.0f, 0.0f, 0.1f}, {1.0f, 0.1f}, "the newest of each side"},
      {{0.2f, 0.3f}, {0.3f}, "no crossing: the newest alone"},
      {{0.3f, 0.9f, 0.6f}, {0.6f}, "a first run on the side already held adds nothing"},
  };
  rec->apply_maplines(*map_of({{0, 5, "/zvr/render/level", io_action_pass}}));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    rec->frame_values.assign(1, {});
    // Sets the side held before the queue, on which the handling of the first run depends.
    rec->post_event(0, 5, 0.0f, io_mode_fix, io_tag_dmx);
    frame(clock_ms += 40.0);
    rec->frame_values.clear();
    for (float v : c.posted) rec->post_event(0, 5, v, io_mode_fix, io_tag_dmx);
    rec->frame_values.emplace_back();
    frame(clock_ms += 40.0);
    EXPECT_EQ(rec->frame_values.back(), c.given);
    EXPECT_EQ(rec->queued_count(0, 5), 0u);
    EXPECT_FLOAT_EQ(child("level").getValue(), c.posted.back());
  }
}

// One line that needs each event makes the whole pair go one a frame, so its passing lines get the
// older values as well.
TEST_F(IoDispatchCollapse, APairKeepsEveryEventWhenAnyOfItsLinesNeedsThem) {
  TiXmlElement with_script("iomapline");
  with_script.SetAttribute("keyA", 0);
  with_script.SetAttribute("keyB", 5);
  with_script.SetAttribute("receiver", "/zvr/render/opacity");
  with_script.SetAttribute("type", 1);
  // The script attribute holds the encoded form, not the plain text.
  with_script.SetAttribute("script", encode_script_text("function on_trigger(v) {}").ToStdString().c_str());
  auto scripted = map_of({});
  scripted->InsertEndChild(with_script);
  const struct {
    std::unique_ptr<TiXmlElement> map;
    const std::vector<std::vector<float>>& expected;
    const char* why;
  } cases[] = {
      {map_of({{0, 5, "/zvr/render/opacity", 1}, {0, 5, "/zvr/render/level", 6, 0.1, 100.0}}), one_a_frame,
       "a step line counts the events"},
      {map_of({{0, 5, "/zvr/render/opacity", 1}, {0, 5, "/zvr/render/speed", 11}}), newest_at_once,
       "two passing lines"},
      {std::move(scripted), one_a_frame, "a script sees every event"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    rec->apply_maplines(*c.map);
    post_three_and_run();
    // Each line sees each dispatched value.
    std::vector<std::vector<float>> per_line;
    // With two lines a frame records 0.3 twice, so taking every second entry gives the values as
    // one line saw them.
    const std::size_t lines = rec->find_entry(0, 5)->maplines.size();
    for (const auto& f : rec->frame_values) {
      per_line.emplace_back();
      for (std::size_t i = 0; i < f.size(); i += lines) per_line.back().push_back(f[i]);
    }
    EXPECT_EQ(per_line, c.expected);
  }
}

// Without lines nothing needs the older events: one frame empties the queue and keeps the last
// value, 0.6.
TEST_F(IoDispatchCollapse, APairWithoutLinesRecordsItsNewestValueInOneFrame) {
  for (float v : {0.3f, 0.9f, 0.6f}) rec->post_event(4, 4, v, io_mode_fix, io_tag_dmx);
  rec->frame_values.emplace_back();
  frame(40.0);
  EXPECT_FLOAT_EQ(rec->get_value(4, 4), 0.6f);
  EXPECT_EQ(rec->queued_count(4, 4), 0u);
}

}  // namespace
