// The track widget: its defaults, the mix value with the crossfade pair,
// OSC and the pair rule the track manager keeps.
#include <oscpack/osc/OscOutboundPacketStream.h>
#include <oscpack/osc/OscReceivedElements.h>

#include "core/float_compare.h"
#include "show/track_crossfade.h"
#include "track_fixture.h"

namespace zvr_stest {
namespace {

class track_widget_test : public track_fixture {
 protected:
  void SetUp() override {
    track_fixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    track_links().set_crossfade = [this](zvr_track& t, bool on) { pair_.set(&t, on); };
    track_links().crossfade_pair = [this] { return pair_.members(); };
  }

  // A message to the track's address with the given arguments.
  template <class... A>
  bool send(zvr_track& t, A... args) {
    char buffer[256];
    osc::OutboundPacketStream p(buffer, sizeof buffer);
    p << osc::BeginMessage("/zvr/track/1");
    (void)std::initializer_list<int>{(p << args, 0)...};
    p << osc::EndMessage;
    osc::ReceivedPacket packet(p.Data(), static_cast<osc::osc_bundle_element_size_t>(p.Size()));
    return t.receive_osc(osc::ReceivedMessage(packet), wxString());
  }

  zvr_crossfade_pair pair_;
};

TEST_F(track_widget_test, a_new_track_is_fully_up_without_crossfade) {
  zvr_track& t = make_track();
  EXPECT_EQ(t.get_type_id(), 10);
  EXPECT_FLOAT_EQ(t.getValue(), 1.0f);
  EXPECT_FLOAT_EQ(t.fader.getValue(), 1.0f);
  EXPECT_FALSE(t.crossfade_on());
  EXPECT_EQ(t.wipe_chooser.selected, 0);
  EXPECT_EQ(t.wipe_mode_names.size(), 1u);  // the built-in Fade while no manager gives its list
  for (const char* child : {"Fader", "Mode", "Crossfade"}) EXPECT_TRUE(t.find_child(child)) << child;
}

TEST_F(track_widget_test, the_pair_moves_opposite_and_a_lone_member_alone) {
  zvr_track& a = make_track();
  zvr_track& b = make_track();
  pair_.set(&a, true);
  a.setValue(0.3f);
  EXPECT_FLOAT_EQ(b.getValue(), 1.0f) << "a pair of one moved another track";

  pair_.set(&b, true);
  a.setValue(0.25f);
  EXPECT_FLOAT_EQ(b.getValue(), 0.75f);
  EXPECT_FLOAT_EQ(b.fader.getValue(), 0.75f);
  b.setValue(0.9f);
  EXPECT_NEAR(a.getValue(), 0.1f, 1e-6);
  a.setValue(1.7f);
  EXPECT_FLOAT_EQ(a.getValue(), 1.0f);
  EXPECT_FLOAT_EQ(b.getValue(), 0.0f);

  // The fader moved by its own setValue (OSC, an IO line, a route) couples
  // as a drag does.
  a.fader.setValue(0.4f);
  EXPECT_FLOAT_EQ(a.getValue(), 0.4f);
  EXPECT_FLOAT_EQ(b.getValue(), 0.6f);
  EXPECT_FLOAT_EQ(b.fader.getValue(), 0.6f);
  b.fader.setValue(0.8f);
  EXPECT_NEAR(a.getValue(), 0.2f, 1e-6);
  EXPECT_NEAR(a.fader.getValue(), 0.2f, 1e-6);
  a.fader.setValue(0.5f);
  a.child_changed(2.0f, 0.5f, 0.0f, -1.0f);  // a drag's notice after its setValue
  EXPECT_FLOAT_EQ(a.getValue(), 0.5f);
  EXPECT_FLOAT_EQ(b.getValue(), 0.5f);
}

TEST_F(track_widget_test, the_pair_rule_drops_the_oldest_and_keeps_buttons_in_step) {
  zvr_track& a = make_track();
  zvr_track& b = make_track();
  zvr_track& c = make_track();
  pair_.set(&a, true);
  pair_.set(&b, true);
  pair_.set(&b, true);  // again: still once
  EXPECT_EQ(pair_.members(), (std::vector<zvr_track*>{&a, &b}));
  pair_.set(&c, true);
  EXPECT_EQ(pair_.members(), (std::vector<zvr_track*>{&b, &c}));
  EXPECT_FALSE(a.crossfade_on());
  EXPECT_TRUE(b.crossfade_on() && c.crossfade_on());
  EXPECT_EQ(pair_.partner_of(&b), &c);
  EXPECT_EQ(pair_.partner_of(&a), nullptr);
  pair_.set(&b, false);
  EXPECT_FALSE(b.crossfade_on());
  EXPECT_EQ(pair_.partner_of(&c), nullptr);
  pair_.set(nullptr, true);
  EXPECT_EQ(pair_.members(), std::vector<zvr_track*>{&c});
}

// A route or OSC sets the button through its setValue: on enters the pair
// (not only the button), off leaves it.
TEST_F(track_widget_test, a_crossfade_value_from_a_route_enters_the_pair) {
  zvr_track& a = make_track();
  zvr_track& b = make_track();
  zvr_track& c = make_track();
  pair_.set(&a, true);
  pair_.set(&b, true);
  c.crossfade_button.setValue(1.0f);
  EXPECT_EQ(pair_.members(), (std::vector<zvr_track*>{&b, &c}));
  EXPECT_FALSE(a.crossfade_on()) << "three buttons on, two in the pair";
  c.setValue(0.2f);
  EXPECT_FLOAT_EQ(b.getValue(), 0.8f);

  c.crossfade_button.setValue(0.0f);
  EXPECT_EQ(pair_.members(), std::vector<zvr_track*>{&b});
  // The mouse: release sends the value (kind 0 when on), then kind 1.
  t_widget_mouse_event release{64, 64, 1, 1, 0, 0, 1, 1, 1, 0};
  a.crossfade_button.on_mouse(release);
  EXPECT_EQ(pair_.members(), (std::vector<zvr_track*>{&b, &a}));
}

TEST_F(track_widget_test, osc_without_argument_sets_zero_and_numbers_set_the_value) {
  zvr_track& a = make_track();
  EXPECT_TRUE(send(a));
  EXPECT_FLOAT_EQ(a.getValue(), 0.0f);
  EXPECT_TRUE(send(a, 0.25f));
  EXPECT_FLOAT_EQ(a.getValue(), 0.25f);
  EXPECT_FLOAT_EQ(a.fader.getValue(), 0.25f);
  EXPECT_FALSE(send(a, "nonsense"));
}

TEST_F(track_widget_test, collected_values_cover_the_track_and_its_clipless_layers_not) {
  zvr_track& a = make_track();
  a.load_clip_into_layer(1, zvr_wptr<zvr_clip>());
  a.setValue(0.5f);
  std::map<wxString, float> values;
  a.collect_values("/zvr/track/1/", values);
  ASSERT_EQ(values.size(), 1u);
  EXPECT_FLOAT_EQ(values["/zvr/track/1/"], 0.5f);
}

}  // namespace
}  // namespace zvr_stest
