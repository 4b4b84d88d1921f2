// The set widget: its addresses, numbering, the list operations, the step
// commands, the debounced values from IO and OSC, and its undo snapshots.
#include <oscpack/osc/OscOutboundPacketStream.h>
#include <oscpack/osc/OscReceivedElements.h>

#include <functional>
#include <string>
#include <vector>

#include "log_capture.h"
#include "set_fixture.h"
#include "test_environment.h"

namespace zvr_stest {
namespace {

using strings = std::vector<std::string>;

// An OSC message built by `fill` between the address and the end, handed to w.
bool send_osc(zvr_widget& w, const char* address, const std::function<void(osc::OutboundPacketStream&)>& fill,
              const wxString& message_id = wxString()) {
  char buffer[256];
  osc::OutboundPacketStream p(buffer, sizeof buffer);
  p << osc::BeginMessage(address);
  fill(p);
  p << osc::EndMessage;
  osc::ReceivedPacket packet(p.Data(), static_cast<osc::osc_bundle_element_size_t>(p.Size()));
  return w.receive_osc(osc::ReceivedMessage(packet), message_id);
}

class set_test : public set_fixture {};

TEST_F(set_test, is_reached_by_its_address_and_names_its_command_children) {
  EXPECT_EQ(set().get_type_id(), 8);
  EXPECT_EQ(g_set, &set());
  EXPECT_EQ(g_widgetregistry->find_by_name("/zvr/set").get(), &set());
  // Its own value comes back to it as child 4.
  EXPECT_EQ(set().parent.get(), &set());
  EXPECT_EQ(set().child_index, 4);
  const std::vector<std::pair<const char*, zvr_widget*>> children = {
      {"first", &set().first_button},        {"play", &set().play_button},
      {"prev", &set().prev_button},          {"next", &set().next_button},
      {"play_patch_indexed", &set().play_indexed}, {"stop_patch_indexed", &set().stop_indexed},
      {"pause_patch_indexed", &set().pause_indexed}, {"active_patch_indexed", &set().active_indexed},
      {"active_patch_action_indexed", &set().active_action_indexed}};
  int32_t expected_index[] = {0, 1, 2, 3, 5, 6, 7, 8, 9};
  for (std::size_t i = 0; i < children.size(); ++i) {
    EXPECT_EQ(set().find_child(children[i].first).get(), children[i].second) << children[i].first;
    EXPECT_EQ(children[i].second->child_index, expected_index[i]) << children[i].first;
  }
  EXPECT_EQ(set().active_index, -33);
  EXPECT_FLOAT_EQ(set().scrollbar.getValue(), 1.0f);
}

TEST_F(set_test, remembered_values_come_from_the_settings_and_the_fade_trio_is_written_only_with_a_mode) {
  cfg().set_string("/windows/misc/set", "last_name", "Intro");
  cfg().set_int("/windows/misc/set", "last_fade_in_time", 750);
  zvr_set& s = make_set();
  EXPECT_EQ(s.last_name, "Intro");
  EXPECT_EQ(s.last_fade_in_time, 750);
  EXPECT_FALSE(s.last_keep_running);

  // No fade mode at shut-down: the stored time of an earlier run stays.
  s.last_fade_in_time = 100;
  s.last_name = "Outro";
  set_.reset();
  EXPECT_EQ(cfg().get_int("/windows/misc/set", "last_fade_in_time", 0), 750);
  EXPECT_EQ(cfg().get_string("/windows/misc/set", "last_name", ""), "Outro");
  EXPECT_EQ(g_set, nullptr);

  zvr_set& again = make_set();
  again.last_fademode = "Wipe";
  again.last_fade_in_time = 250;
  again.last_keep_running = true;
  set_.reset();
  EXPECT_EQ(cfg().get_string("/windows/misc/set", "last_fademode", ""), "Wipe");
  EXPECT_EQ(cfg().get_int("/windows/misc/set", "last_fade_in_time", 0), 250);
  EXPECT_TRUE(cfg().get_bool("/windows/misc/set", "last_keep_running", false));
}

TEST_F(set_test, renumbering_gives_positions_and_retitles_only_empty_or_plain_number_titles) {
  // title given -> title after renumbering at position i
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "0"}, {"12", "1"}, {"Intro", "Intro"}, {"#7", "#7"}, {"-4", "4"}, {"3b", "3b"}, {"Intro/3", "Intro/3"}};
  for (const auto& c : cases) add_patch(wxString::FromUTF8(c.first.c_str()));
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(titles()[i], cases[i].second) << "title '" << cases[i].first << "'";
    EXPECT_EQ(set().patches[i]->index, static_cast<int32_t>(i));
  }
}

TEST_F(set_test, moving_puts_the_patch_where_the_target_stood) {
  struct move_case {
    int from, onto;
    strings expected;
  };
  const std::vector<move_case> cases = {
      {0, 2, {"B", "C", "A", "D"}},  // towards the end: lands behind the target
      {3, 1, {"A", "D", "B", "C"}},  // towards the front: lands before it
      {1, 1, {"A", "B", "C", "D"}},  // onto itself: unchanged
  };
  for (const move_case& c : cases) {
    make_set();
    for (const char* t : {"A", "B", "C", "D"}) add_patch(t);
    set().move_patch(set().patches[c.from], set().patches[c.onto]);
    EXPECT_EQ(titles(), c.expected) << c.from << " onto " << c.onto;
  }
  // A patch in no set goes in before the target; empty pointers do nothing.
  auto* outside = new zvr_patch();
  outside->set_title_text("X");
  set().move_patch(zvr_wptr<zvr_patch>(outside), set().patches[2]);
  EXPECT_EQ(titles(), (strings{"A", "B", "X", "C", "D"}));
  set().move_patch(zvr_wptr<zvr_patch>(), set().patches[0]);
  set().move_patch(set().patches[0], zvr_wptr<zvr_patch>());
  EXPECT_EQ(titles(), (strings{"A", "B", "X", "C", "D"}));
}

TEST_F(set_test, removing_defers_the_deletion_and_keeps_the_active_patch_pointer_and_index) {
  add_patch("A");
  zvr_patch& b = add_patch("B");
  add_patch("");
  const zvr_wptr<zvr_patch> removed(&b);
  set().set_active_patch(removed);
  EXPECT_EQ(set().active_index, 1);
  set().remove_patch(removed);
  EXPECT_EQ(titles(), (strings{"A", "1"}));  // the untitled one follows its new place
  EXPECT_TRUE(removed);                     // until the registry's next pass
  EXPECT_EQ(set().active_patch, removed);
  pass(1000);
  EXPECT_FALSE(removed);
  EXPECT_FALSE(set().active_patch);
  EXPECT_EQ(set().active_index, 1);

  // A patch that is in no set: only renumbering.
  zvr_patch outside;
  set().remove_patch(zvr_wptr<zvr_patch>(&outside));
  EXPECT_EQ(titles(), (strings{"A", "1"}));
}

TEST_F(set_test, the_active_patch_may_be_outside_the_list_or_none) {
  add_patch("A");
  zvr_patch& b = add_patch("B");
  set().set_active_patch(zvr_wptr<zvr_patch>(&b));
  EXPECT_EQ(set().active_index, 1);
  zvr_patch outside;
  set().set_active_patch(zvr_wptr<zvr_patch>(&outside));
  EXPECT_EQ(set().active_patch.get(), &outside);
  EXPECT_EQ(set().active_index, 1);
  set().set_active_patch(zvr_wptr<zvr_patch>());
  EXPECT_FALSE(set().active_patch);
}

// ---- step buttons ----

class set_steps_test : public set_fixture {
 protected:
  // A release of a step button, as the button reports it.
  void step(int child) { set().child_changed(static_cast<float>(child), 0.0f, 0.0f, 1.0f); }
  int active_position() const {
    for (std::size_t i = 0; i < set_->patches.size(); ++i)
      if (set_->patches[i] == set_->active_patch) return static_cast<int>(i);
    return -1;
  }
};

TEST_F(set_steps_test, play_and_next_start_from_the_first_patch_after_start_up_and_after_first) {
  for (const char* t : {"A", "B", "C"}) add_patch(t);
  // next with nothing stepped to yet goes to the first patch, as play does.
  step(3);
  EXPECT_EQ(set().active_index, 0);
  EXPECT_EQ(active_position(), 0);

  make_set();
  for (const char* t : {"A", "B", "C"}) add_patch(t);
  step(1);  // play
  EXPECT_EQ(set().active_index, 0);
  EXPECT_EQ(active_position(), 0);
  EXPECT_TRUE(set().scroll_to_active);
  step(1);
  step(1);
  step(1);  // past the last: repeats the last, no wrap-around
  EXPECT_EQ(set().active_index, 2);

  step(0);  // first: the first patch active, stepping starts before it
  EXPECT_EQ(active_position(), 0);
  EXPECT_EQ(set().active_index, -1);
  step(1);
  EXPECT_EQ(set().active_index, 0);

  // prev at 0 stays and makes patch 0 active again; next moves without loading.
  set().set_active_patch(set().patches[2]);
  set().active_index = 0;
  step(2);
  EXPECT_EQ(set().active_index, 0);
  EXPECT_EQ(active_position(), 0);
  step(3);
  EXPECT_EQ(active_position(), 1);
}

TEST_F(set_steps_test, an_empty_set_steps_to_nothing) {
  step(1);
  EXPECT_FALSE(set().active_patch);
  step(3);
  EXPECT_FALSE(set().active_patch);
  step(2);
  EXPECT_EQ(set().active_index, 0);
  zvr_patch outside;
  set().set_active_patch(zvr_wptr<zvr_patch>(&outside));
  step(0);  // first clears the active patch
  EXPECT_FALSE(set().active_patch);
  EXPECT_EQ(set().active_index, -1);
}

TEST_F(set_steps_test, play_advances_the_active_track_unless_the_patch_keeps_running) {
  for (const char* t : {"A", "B", "C"}) add_patch(t);
  manager_->set_active_track(0);
  // keep running off: consecutive patches land in consecutive tracks, wrapping.
  std::vector<int> tracks;
  for (int i = 0; i < 3; ++i) {
    step(1);
    tracks.push_back(manager_->active_track);
  }
  EXPECT_EQ(tracks, (std::vector<int>{1, 0, 1}));

  for (const zvr_wptr<zvr_patch>& p : set().patches) p->keep_running_toggle.setValue(1.0f);
  step(0);
  manager_->set_active_track(1);
  for (int i = 0; i < 3; ++i) {
    step(1);
    EXPECT_EQ(manager_->active_track, 1);
  }
}

TEST_F(set_steps_test, button_values_step_only_at_release_values) {
  for (const char* t : {"A", "B"}) add_patch(t);
  // A value above 0.001 reports kind 0, which the set ignores.
  set().next_button.setValue(1.0f);
  EXPECT_EQ(set().active_index, -33);
  set().next_button.setValue(0.0f);
  EXPECT_EQ(set().active_index, 0);
}

// ---- values from IO and OSC ----

TEST_F(set_test, io_values_below_one_are_scaled_by_the_media_divisor) {
  struct scale_case {
    int divisor;
    float in, out;
  };
  const std::vector<scale_case> cases = {{0, 0.5f, 128.0f}, {1, 0.5f, 64.0f}, {2, 0.5f, 0.5f},
                                         {0, 3.0f, 3.0f},   {1, 3.0f, 3.0f},  {0, 1.0f, 1.0f}};
  for (const scale_case& c : cases) {
    cfg().set_int("/io", "io_media_divisor", c.divisor);
    EXPECT_FLOAT_EQ(zvr_set::scale_io_value(c.in), c.out) << c.divisor << " " << c.in;
  }
}

TEST_F(set_test, osc_values_are_one_based_and_a_leading_string_comes_before_the_value) {
  struct osc_case {
    const char* what;
    std::function<void(osc::OutboundPacketStream&)> fill;
    wxString message_id;
    bool handled;
    float value;
  };
  const std::vector<osc_case> cases = {
      {"no argument", [](osc::OutboundPacketStream&) {}, "", true, 0.0f},
      {"int 1", [](osc::OutboundPacketStream& p) { p << int32_t(1); }, "", true, 0.0f},
      {"int 5", [](osc::OutboundPacketStream& p) { p << int32_t(5); }, "", true, 4.0f},
      {"float 2.5", [](osc::OutboundPacketStream& p) { p << 2.5f; }, "", true, 1.5f},
      {"int 0", [](osc::OutboundPacketStream& p) { p << int32_t(0); }, "", true, 0.0f},
      {"string alone", [](osc::OutboundPacketStream& p) { p << "hello"; }, "", false, 0.0f},
      {"string, int 3", [](osc::OutboundPacketStream& p) { p << "hello" << int32_t(3); }, "", true, 2.0f},
      {"message id, float 2", [](osc::OutboundPacketStream& p) { p << "MSGID4" << 2.0f; }, "MSGID4", true, 1.0f},
      {"message id alone", [](osc::OutboundPacketStream& p) { p << "MSGID4"; }, "MSGID4", false, 0.0f},
      {"a double", [](osc::OutboundPacketStream& p) { p << 2.0; }, "", false, 0.0f},
  };
  for (const osc_case& c : cases) {
    set().pending = false;
    EXPECT_EQ(send_osc(set(), "/zvr/set", c.fill, c.message_id), c.handled) << c.what;
    EXPECT_EQ(set().pending, c.handled) << c.what;
    if (c.handled) {
      EXPECT_FLOAT_EQ(set().pending_value, c.value) << c.what;
    }
  }
}

TEST_F(set_test, the_sets_own_value_loads_after_its_quiet_time_and_the_last_value_wins) {
  for (const char* t : {"A", "B", "C"}) add_patch(t);
  set_frame_time(1000);
  set().setValue(0.0f);
  set_frame_time(1050);
  set().setValue(1.0f);  // replaces the first and restarts the quiet time
  pass(1140);
  EXPECT_FALSE(set().scroll_to_active);
  EXPECT_TRUE(set().pending);
  pass(1151);
  EXPECT_FALSE(set().pending);
  EXPECT_TRUE(set().scroll_to_active);

  // Outside the list nothing is loaded and nothing scrolls.
  set().scroll_to_active = false;
  set().child_changed(4.0f, 3.0f, 0.0f, 4.0f);
  set().child_changed(4.0f, -1.0f, 0.0f, 4.0f);
  EXPECT_FALSE(set().scroll_to_active);
}

TEST_F(set_test, indexed_commands_act_on_the_first_patch_with_that_load_index) {
  zvr_patch& first7 = add_patch("A", 7);
  zvr_patch& second7 = add_patch("B", 7);
  zvr_patch& three = add_patch("C", 3);
  // active_patch_indexed chooses the index, the action 2 toggles the hold.
  set().child_changed(8.0f, 7.0f, 0.0f, 4.0f);
  EXPECT_EQ(set().selected_load_index, 7);
  set().child_changed(9.0f, 2.0f, 0.0f, 4.0f);
  EXPECT_TRUE(first7.held);
  EXPECT_FALSE(second7.held);
  // pause_patch_indexed toggles it back; values below 1 are scaled (3/256).
  set().child_changed(7.0f, 7.0f, 0.0f, 4.0f);
  EXPECT_FALSE(first7.held);
  set().child_changed(7.0f, 3.0f / 256.0f, 0.0f, 4.0f);
  EXPECT_TRUE(three.held);
  // No match, or an action other than 0, 1 and 2: nothing.
  set().child_changed(7.0f, 9.0f, 0.0f, 4.0f);
  set().child_changed(9.0f, 5.0f, 0.0f, 4.0f);
  EXPECT_FALSE(first7.held);
  EXPECT_FALSE(second7.held);
  EXPECT_TRUE(three.held);
}

// ---- undo ----

TEST_F(set_test, undo_of_a_change_restores_the_patches_and_redo_beyond_the_history_only_warns) {
  zvr_test::log_capture log;
  set().redo();  // empty history
  EXPECT_TRUE(log.contains("redo beyond history"));
  EXPECT_TRUE(set().patches.empty());

  add_patch("Intro", 4).keep_running_toggle.setValue(1.0f);
  add_patch("Verse");
  set().store_undo_checkpoint(zvr_wptr<zvr_widget>(&set()), respect_lock);
  set().remove_patch(set().patches[0]);
  add_patch("Chorus");
  set().store_undo_checkpoint(zvr_wptr<zvr_widget>(&set()), respect_lock);
  EXPECT_EQ(titles(), (strings{"Verse", "Chorus"}));

  set().undo();
  ASSERT_EQ(titles(), (strings{"Intro", "Verse"}));
  EXPECT_EQ(set().patches[0]->load_index(), 4);
  EXPECT_TRUE(set().patches[0]->keep_running());
  EXPECT_EQ(set().patches[1]->index, 1);
  set().redo();
  EXPECT_EQ(titles(), (strings{"Verse", "Chorus"}));

  // A document without a set root restores nothing.
  TiXmlDocument other;
  other.InsertEndChild(TiXmlElement("SomethingElse"));
  set().restore_undo_snapshot(other);
  EXPECT_EQ(titles(), (strings{"Verse", "Chorus"}));
}

}  // namespace
}  // namespace zvr_stest
