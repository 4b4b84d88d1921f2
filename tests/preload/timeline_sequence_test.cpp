/*
 * Drops a patch onto a receiving button and follows the sequence this creates, from the container
 * on the timeline to the values it plays. The fixture replaces two outputs with recorders: spline
 * points sent as MIDI feedback go to one list, and values the timeline drives into receivers go to
 * another. Time moves only when a test calls advance, so steps are exact. The choice lists, the
 * instance sets and the active pointers are static and shared between sequences, so the tests
 * compare counts before and after instead of assuming fixed sizes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include "../clips/clip_test_support.h"
#include "preload/timeline_sequence.h"
#include "preload/timeline_sequence_prompt.h"
#include "preload/timeline_sequence_timeline.h"
#include "controls/pivot.h"
#include "show/layer_links.h"
#include "show/patch.h"
#include "show/patch_links.h"

using namespace zvr_ctest;

namespace {

class TimelineSequenceTest : public clip_test {
 protected:
  void SetUp() override {
    clip_test::SetUp();
    // A fatal failure or skip in the base setup only returns from that function, so it has to be
    // checked here before anything is built on it.
    if (HasFatalFailure() || IsSkipped()) return;
    install_sequence_links();
    // The button keeps the address of the timeline, so the timeline has to outlive it. Teardown
    // resets the button explicitly.
    button = std::make_unique<zvr_patchreceiving_textbutton>(&timeline);
    layer_links().send_midi_feedback = [this](const wxString& address, float value) {
      sent.emplace_back(address, value);
    };
    timeline.drive = [this](const wxString& receiver, float value) { driven.emplace_back(receiver, value); };
    patch = new zvr_patch();
    patch->set_title_text("Look A");
  }
  void TearDown() override {
    // The containers go first, while the button and the patch they came from still exist.
    timeline.clear();
    button.reset();
    // The fixture owns the patch through a raw pointer. If setup stopped early the pointer is
    // still null, and deleting null does nothing.
    delete patch;
    // This link is global and its lambda captures the fixture, so it must not stay installed once
    // the fixture is gone.
    layer_links().send_midi_feedback = nullptr;
    patch_links().create_sequence = nullptr;
    zvr_receiver_name_answers::clear();
    clip_test::TearDown();
  }
  // The patch dragged onto the receiving button and released there.
  zvr_sequence_container* drop_patch() {
    g_widgetregistry->drop_target = zvr_wptr<zvr_widget>(static_cast<zvr_widget*>(button.get()));
    t_widget_mouse_event release{640, 480, 10, 10, 0, 0, 640, 480, 1, 0};
    patch->on_mouse(release);
    g_widgetregistry->drop_target.release();
    return timeline.containers.empty() ? nullptr : timeline.containers.back();
  }
  void motor_faders(bool on) { cfg().set_bool("/io/midi/", "send_to_motorfader", on); }

  zvr_timeline timeline;
  std::unique_ptr<zvr_patchreceiving_textbutton> button;
  zvr_patch* patch = nullptr;
  std::vector<std::pair<wxString, float>> sent;
  std::vector<std::pair<wxString, float>> driven;
};

// The point number, counted from 1, and the name of the axis are appended to this address.
const wxString k_prefix = "/zvr/sequencer/timeline/active/sequence_container/active/sequence/active/pivot/";

TEST_F(TimelineSequenceTest, DroppedPatchMakesASequenceThatPlaysItsSplineOverFrameSteps) {
  motor_faders(true);
  zvr_sequence_container* container = drop_patch();
  ASSERT_NE(container, nullptr);
  EXPECT_EQ(container->get_type_id(), 49);
  EXPECT_EQ(container->title_button.text, "Look A");
  EXPECT_FLOAT_EQ(container->unfold_direction, 1.0f);
  EXPECT_FLOAT_EQ(container->unfold_step, 0.12f);
  ASSERT_EQ(container->sequences.size(), 1u);
  zvr_sequence* sequence = container->sequences[0];
  EXPECT_EQ(zvr_sequence_container::active, container);
  EXPECT_EQ(zvr_sequence::active, sequence);
  EXPECT_EQ(sequence->end_choice.shown_text.text, "Repeat");
  EXPECT_EQ(sequence->curve.repeat_mode, 1);
  EXPECT_EQ(sequence->receiver_choice.shown_text.text, "Layer 1 - Scale");
  EXPECT_EQ(sequence->receiver_choice.row_count, 8u);
  EXPECT_EQ(sequence->end_choice.row_count, 3u);

  // Four points, eight values: 1 x, 1 y, 2 x, 2 y ...
  const float points[4][2] = {{0.25f, 0.0f}, {0.333f, 0.33f}, {0.416f, 0.66f}, {0.5f, 1.0f}};
  // With motor faders on, creating the sequence already sends each of the four points as an x and
  // y pair, before the timeline has moved.
  ASSERT_EQ(sent.size(), 8u);
  for (std::size_t i = 0; i < 4; ++i) {
    const wxString n = wxString() << (i + 1);
    EXPECT_EQ(sent[2 * i].first, k_prefix + n + "/xposition");
    EXPECT_FLOAT_EQ(sent[2 * i].second, points[i][0]);
    EXPECT_EQ(sent[2 * i + 1].first, k_prefix + n + "/yposition");
    EXPECT_FLOAT_EQ(sent[2 * i + 1].second, points[i][1]);
  }

  // Fixed steps of 1/12 play the curve's values at 1/12, 2/12, ...; past the
  // points (their x span is 1/4) they repeat every three steps.
  const double step = 1.0 / 12.0;
  std::vector<float> curve_values;
  // Samples 4/12, 5/12 and 6/12, inside the x range 3/12 to 6/12 of the points. Time 1/12 lies one
  // period of 3/12 before the first sample and so plays the same value.
  for (int i = 1; i <= 3; ++i) curve_values.push_back(sequence->value_at((3 + i) * step));
  // On a flat curve, repeating and bouncing would give equal values and the checks below could not
  // fail.
  EXPECT_GT(std::fabs(curve_values[1] - curve_values[0]), 0.05f) << "the curve is not flat";
  for (int i = 0; i < 9; ++i) ASSERT_TRUE(timeline.advance(step));
  ASSERT_EQ(driven.size(), 9u);
  for (std::size_t i = 0; i < driven.size(); ++i) {
    EXPECT_EQ(driven[i].first, "Layer 1 - Scale");
    EXPECT_NEAR(driven[i].second, curve_values[i % 3], 1e-4) << "step " << i + 1;
  }

  // "Bounce" reflects past the end: 7/12 mirrors to 5/12 instead of wrapping to 4/12.
  sequence->end_choice.select_index(2);
  // Selecting the entry alone does not change the curve. The sequence reads the choice when
  // child_changed arrives with 1, a release, as last argument.
  sequence->child_changed(zvr_sequence::end_index, 0.0f, 0.0f, 1.0f);
  EXPECT_EQ(sequence->curve.repeat_mode, 2);
  // One more step from 6/12 leads to 7/12, the first position past the last point.
  timeline.position = 6.0 * step;
  driven.clear();
  timeline.advance(step);
  ASSERT_EQ(driven.size(), 1u);
  EXPECT_NEAR(driven[0].second, curve_values[1], 1e-4);
  EXPECT_GT(std::fabs(driven[0].second - curve_values[0]), 0.05f);
  sequence->end_choice.select_index(0);
  sequence->child_changed(zvr_sequence::end_index, 0.0f, 0.0f, 4.0f);
  EXPECT_EQ(sequence->curve.repeat_mode, 2) << "only a release acts";
}

TEST_F(TimelineSequenceTest, SecondPatchReusesTheListsAndClicksActivate) {
  motor_faders(false);
  zvr_sequence_container* first = drop_patch();
  ASSERT_NE(first, nullptr);
  const std::size_t receivers = zvr_sequence::receiver_list().GetCount();
  const std::size_t ends = zvr_sequence::end_behaviour_list().GetCount();
  zvr_sequence_container* second = drop_patch();
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first, second);
  EXPECT_EQ(zvr_sequence::receiver_list().GetCount(), receivers);
  EXPECT_EQ(zvr_sequence::end_behaviour_list().GetCount(), ends);
  EXPECT_EQ(ends, 3u);
  EXPECT_EQ(zvr_sequence_container::instances.count(first) + zvr_sequence_container::instances.count(second), 2u);
  EXPECT_EQ(zvr_sequence_container::active, second);
  EXPECT_TRUE(sent.empty()) << "motor faders off: nothing sent";

  t_widget_mouse_event click{640, 480, 10, 10, 0, 0, 640, 480, 1, 0};
  first->on_mouse(click);
  EXPECT_EQ(zvr_sequence_container::active, first);
  // Activating a container also activates its last sequence, so the two static pointers change
  // together.
  EXPECT_EQ(zvr_sequence::active, first->sequences.back());

  // Double click folds an unfolded container and unfolds a folded one.
  click.kind = 2;
  first->on_mouse(click);
  EXPECT_FLOAT_EQ(first->unfold_direction, -1.0f);
  // Set by hand to the fully folded state, since no frames run here to carry out the folding.
  first->unfolding = 0.0f;
  first->on_mouse(click);
  EXPECT_FLOAT_EQ(first->unfold_direction, 1.0f);

  // A gone active sequence plays nothing.
  zvr_sequence* gone = first->sequences.back();
  // Taken out of the container before it is deleted, so that the container does not keep a
  // dangling pointer. The active pointer empties by itself, and advance then returns false.
  first->sequences.pop_back();
  delete gone;
  EXPECT_FALSE(timeline.advance(0.1));
}

TEST_F(TimelineSequenceTest, CustomReceiverJoinsTheSharedList) {
  zvr_sequence_container* container = drop_patch();
  ASSERT_NE(container, nullptr);
  zvr_sequence* sequence = container->sequences.back();
  const std::size_t before = zvr_sequence::receiver_list().GetCount();

  // Another entry changes nothing else.
  sequence->receiver_choice.select_string("Clip 1 - Speed");
  sequence->child_changed(zvr_sequence::receiver_index, 0.0f, 0.0f, 1.0f);
  EXPECT_EQ(zvr_sequence::receiver_list().GetCount(), before);
  // The receiver member is filled only by a custom name. An entry picked from the list leaves it
  // empty.
  EXPECT_TRUE(sequence->receiver.empty());

  zvr_receiver_name_answers::queue("");  // cancelled
  sequence->receiver_choice.select_string("Custom ...");
  sequence->child_changed(zvr_sequence::receiver_index, 0.0f, 0.0f, 1.0f);
  // An empty queue shows that the prompt really was opened and its cancelled answer used.
  EXPECT_EQ(zvr_receiver_name_answers::pending(), 0u);
  EXPECT_EQ(zvr_sequence::receiver_list().GetCount(), before) << "a cancelled entry adds nothing";
  EXPECT_TRUE(sequence->receiver.empty());

  zvr_receiver_name_answers::queue("Layer 2 - Scale");
  sequence->receiver_choice.select_string("Custom ...");
  sequence->child_changed(zvr_sequence::receiver_index, 0.0f, 0.0f, 1.0f);
  EXPECT_EQ(zvr_receiver_name_answers::pending(), 0u);
  ASSERT_EQ(zvr_sequence::receiver_list().GetCount(), before + 1);
  EXPECT_EQ(zvr_sequence::receiver_list().Last(), "Layer 2 - Scale");
  EXPECT_EQ(sequence->receiver_choice.shown_text.text, "Layer 2 - Scale");
  EXPECT_EQ(sequence->receiver, "Layer 2 - Scale");
  // A single step drives one value, now under the custom name instead of the default receiver.
  timeline.advance(0.3);
  ASSERT_EQ(driven.size(), 1u);
  EXPECT_EQ(driven[0].first, "Layer 2 - Scale");
}

TEST_F(TimelineSequenceTest, GonePatchMakesNothing) {
  // The instance sets are static and may hold objects from elsewhere, so their sizes are compared
  // instead of being expected to be 0.
  const std::size_t containers = zvr_sequence_container::instances.size();
  const std::size_t sequences = zvr_sequence::instances.size();
  zvr_wptr<zvr_patch> gone;
  // The patch pointer must be checked before a container or sequence registers itself, or the
  // exception would leave one behind in the sets.
  EXPECT_THROW(zvr_sequence_container::create_for_patch(*button, gone), std::runtime_error);
  EXPECT_EQ(zvr_sequence_container::instances.size(), containers);
  EXPECT_EQ(zvr_sequence::instances.size(), sequences);
  EXPECT_TRUE(timeline.containers.empty());
}

}  // namespace
