// The track manager: the tracks it builds, the active track, values turned
// into a track, the crossfade pair, clip placement and layer deletion.
#include <GL/glew.h>
#include <oscpack/osc/OscOutboundPacketStream.h>
#include <oscpack/osc/OscReceivedElements.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "layer_fixture.h"
#include "core/matrix_stack.h"
#include "log_capture.h"
#include "show/track.h"
#include "show/track_manager.h"
#include "test_environment.h"
#include "widget_frame.h"

namespace zvr_stest {
namespace {

// OSC to a widget's own address: no argument, or one float.
bool send_osc(zvr_widget& w, const char* address, const float* value) {
  // The packet is parsed in place from this array, so the array has to outlive the receive_osc
  // call. One address and at most one float go in; oscpack throws if a message outgrows the space.
  char buffer[256];
  osc::OutboundPacketStream p(buffer, sizeof buffer);
  p << osc::BeginMessage(address);
  if (value) p << *value;
  p << osc::EndMessage;
  osc::ReceivedPacket packet(p.Data(), static_cast<osc::osc_bundle_element_size_t>(p.Size()));
  return w.receive_osc(osc::ReceivedMessage(packet), wxString());
}

// Holds one manager at a time. The helpers track() and fill() dereference it, so a test calls
// make_manager() before using either.
class track_manager_test : public layer_fixture {
 protected:
  // The context is made current first, so that GL objects released while the manager is destroyed
  // belong to this window. The null check covers a set-up that ended before a window was made.
  void TearDown() override {
    if (win_) win_->make_current();
    manager_.reset();  // before the clips its layers show
    layer_fixture::TearDown();
  }

  // The old manager is destroyed before the new one is built. With the assignment alone both would
  // be alive for a moment, sharing the static instance and the registered names such as
  // "/zvr/track/1". References taken from an earlier call are dead afterwards.
  zvr_trackmanager& make_manager() {
    manager_.reset();
    manager_ = std::make_unique<zvr_trackmanager>();
    return *manager_;
  }
  // The count goes into the configuration before construction, because the manager builds its
  // tracks from it there. It stays set for a later make_manager() without an argument in the same
  // test.
  zvr_trackmanager& make_manager(int track_count) {
    cfg().set_int("/windows/misc/", "track_count", track_count);
    return make_manager();
  }
  // A wrong index throws std::out_of_range; a negative one becomes a huge unsigned value in the
  // cast and is caught the same way.
  zvr_track& track(int i) { return *manager_->tracks.at(static_cast<std::size_t>(i)); }
  zvr_wptr<zvr_clip> clip() { return zvr_wptr<zvr_clip>(&make_clip()); }
  // Occupies slots 0 to slots - 1 with a new clip each. A failed ASSERT returns from this helper
  // alone, not from the test that called it.
  void fill(int t, int slots) {
    for (int s = 0; s < slots; ++s) ASSERT_TRUE(track(t).load_clip_into_layer(s, clip()));
  }

  std::unique_ptr<zvr_trackmanager> manager_;
};

TEST_F(track_manager_test, default_configuration_builds_two_named_tracks_in_a_crossfade_pair) {
  zvr_trackmanager& m = make_manager();
  EXPECT_EQ(zvr_trackmanager::instance, &m);
  EXPECT_EQ(m.get_type_id(), 12);
  ASSERT_EQ(m.tracks.size(), 2u);
  EXPECT_EQ(m.track_count, 2);
  EXPECT_EQ(m.active_track, 0);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(track(i).layers.size(), get_layer_count());
    // Registered names count from 1 while indexes count from 0: track(0) is "/zvr/track/1".
    EXPECT_EQ(g_widgetregistry->find_by_name(wxString::Format("/zvr/track/%d", i + 1)).get(), &track(i));
    EXPECT_TRUE(track(i).crossfade_on());
    // The tracks' choosers list the manager's wipe modes.
    EXPECT_EQ(track(i).wipe_mode_names, m.wipe_mode_names);
  }
  // The pair starts fully on the first track, and the two values add up to 1.
  EXPECT_FLOAT_EQ(track(0).getValue(), 1.0f);
  EXPECT_FLOAT_EQ(track(1).getValue(), 0.0f);
  // members() lists the oldest member first, so track 1 comes before track 0 here. The order
  // matters because the oldest one leaves when a third track joins.
  EXPECT_EQ(m.crossfade_tracks.members(), (std::vector<zvr_track*>{&track(1), &track(0)}));
  EXPECT_TRUE(m.is_active_track(m.tracks[0]));
  EXPECT_FALSE(m.is_active_track(m.tracks[1]));

  EXPECT_FALSE(m.layer_mode_names.empty());
  // Names and formulas are parallel lists, matched by index.
  EXPECT_EQ(m.layer_mode_names.size(), m.layer_mode_formulas.size());
  EXPECT_FALSE(m.wipe_mode_names.empty());
  EXPECT_FALSE(m.wipe_mode_code.empty());
}

TEST_F(track_manager_test, start_state_follows_fixture_mode_and_crossfadeonstart) {
  // Both rows expect the same start. Without crossfadeonstart there is no pair; in fixture mode
  // there is none even though crossfadeonstart is set. In either case both tracks begin at full
  // value.
  struct {
    bool fixture, crossfade_on_start;
  } cases[] = {{false, false}, {true, true}};
  for (const auto& c : cases) {
    cfg().set_bool("/io/", "translate_active_to_fixture_mode", c.fixture);
    cfg().set_bool("/windows/misc/", "crossfadeonstart", c.crossfade_on_start);
    zvr_trackmanager& m = make_manager(2);
    for (int i = 0; i < 2; ++i) {
      EXPECT_FLOAT_EQ(track(i).getValue(), 1.0f) << c.fixture;
      EXPECT_FALSE(track(i).crossfade_on()) << c.fixture;
    }
    EXPECT_TRUE(m.crossfade_tracks.members().empty());
  }
}

TEST_F(track_manager_test, a_track_count_below_one_gives_one_track_with_a_note) {
  for (int count : {0, -3, 1}) {
    // The capture starts before the manager is built, since the note is logged during
    // construction. A new one per pass keeps the note for 0 or -3 from being found in the pass for
    // 1.
    zvr_test::log_capture log;
    zvr_trackmanager* m = nullptr;
    ASSERT_NO_THROW(m = &make_manager(count)) << count;
    ASSERT_EQ(m->tracks.size(), 1u) << count;
    EXPECT_EQ(m->track_count, 1);
    EXPECT_FLOAT_EQ(track(0).getValue(), 1.0f);
    EXPECT_FALSE(track(0).crossfade_on()) << "a lone track has no partner";
    // A new track reports slot 0 as active although it holds no layer; -33 appears after the track
    // is cleared.
    EXPECT_EQ(m->get_active_layer_index(), 0);
    EXPECT_EQ(log.contains("track_count"), count < 1) << count;
  }
}

TEST_F(track_manager_test, missing_mode_files_fall_back_to_the_built_in_modes) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::path(zvr_test::resources_directory()) / "layer-wipe-track";
  const fs::path away = fs::path(zvr_test::resources_directory()) / "layer-wipe-track.away";
  // Renaming a link moves just the link. A real folder would be the mode files themselves, so the
  // test skips instead of moving it.
  if (!fs::is_symlink(folder)) GTEST_SKIP() << "the mode files are not a link of the scratch resources";
  fs::rename(folder, away);
  zvr_test::log_capture log;
  zvr_trackmanager& m = make_manager(2);
  // The name is restored before the first expectation, so a failing ASSERT cannot leave the folder
  // away for the tests that follow. The manager has read its tables by then and keeps the fallback
  // ones.
  fs::rename(away, folder);

  EXPECT_TRUE(log.contains("Wipe modes file corrupt, please re-install"));
  EXPECT_TRUE(log.contains("Layer modes file corrupt, please re-install"));
  const t_layer_mode_table layers = builtin_layer_mode_table();
  const t_wipe_mode_table wipes = builtin_wipe_mode_table();
  EXPECT_EQ(m.layer_modes().formulas, layers.formulas);
  EXPECT_EQ(m.wipe_modes().names, wipes.names);
  ASSERT_FALSE(m.wipe_mode_names.empty());
  EXPECT_EQ(track(0).wipe_mode_names, m.wipe_mode_names);
  // A layer's slot still composites with a formula.
  ASSERT_TRUE(m.place_clip(clip(), 0, 0));
  track(0).compile_shader();
  EXPECT_FALSE(track(0).program_stale);
}

TEST_F(track_manager_test, a_value_chooses_the_track_by_the_media_divisor) {
  // A small value counts in steps of 1/256: 3/256 is step 3, which gives track 3 with divisor 0
  // and track 1 with divisor 1. Values from 1.0 up are taken as the index itself, with the
  // fraction cut off: 2.7 gives track 2, and 5.0 asks for index 5, which four tracks do not have.
  struct {
    float value;
    int divisor;
    int track;  // -1: out of bounds, unchanged
  } cases[] = {{3.0f / 256.0f, 0, 3}, {3.0f / 256.0f, 1, 1}, {1.0f, 0, 1}, {2.7f, 0, 2}, {0.5f, 2, 0}, {5.0f, 0, -1}};
  zvr_trackmanager& m = make_manager(4);
  for (const auto& c : cases) {
    cfg().set_int("/io", "io_media_divisor", c.divisor);
    // Every case starts from track 0, so a rejected value is recognised by the index still being
    // 0.
    m.active_track = 0;
    zvr_test::log_capture log;
    m.setValue(c.value);
    EXPECT_EQ(m.active_track, c.track < 0 ? 0 : c.track) << c.value << " divisor " << c.divisor;
    EXPECT_EQ(log.contains("Selected track index out of bounds: 5"), c.track < 0);
  }
  // The last case set 5.0, so the stored value was limited to 1.0 while the track index was
  // refused.
  EXPECT_FLOAT_EQ(m.getValue(), 1.0f) << "the widget value changes even out of bounds";

  m.active_track = 0;
  EXPECT_TRUE(send_osc(m, "/zvr/trackmanager", nullptr));
  EXPECT_EQ(m.active_track, 1) << "no argument counts as 1.0";
  // A negative index and an empty pointer are both ignored, leaving the track chosen by the OSC
  // message active.
  m.set_active_track(-1);
  EXPECT_EQ(m.active_track, 1);
  m.make_track_active(zvr_wptr<zvr_track>());
  EXPECT_EQ(m.active_track, 1);
}

TEST_F(track_manager_test, accessors_without_an_active_track_raise_null_pointer) {
  zvr_trackmanager& m = make_manager(2);
  EXPECT_FALSE(m.getActiveTrackActiveLayer());
  // The value -33 stands for "none given": as the track it means the active one, as the slot the
  // first free one. Here that is slot 0 of track 0, which is also the active layer.
  const auto layer = m.place_clip(clip(), -33, -33);
  EXPECT_EQ(m.getActiveTrackActiveLayer(), layer);
  EXPECT_EQ(m.get_active_track_layer(0), layer);
  EXPECT_FALSE(m.get_active_track_layer(99));

  // Writing the field directly goes past the bounds check of set_active_track, which would have
  // kept the old index. With two tracks, index 7 leaves no active track.
  m.active_track = 7;
  // With no active track the comparison is against an empty pointer, so an empty pointer matches
  // and a real track does not.
  EXPECT_TRUE(m.is_active_track(zvr_wptr<zvr_track>()));
  EXPECT_FALSE(m.is_active_track(m.tracks[0]));
  // remove_layer and delete_layer raise the error as well, although the layer is alive and track 0
  // holds it: they need an active track before the holder matters.
  for (const auto& call : std::vector<std::function<void()>>{
           [&] { m.getActiveTrackActiveLayer(); }, [&] { m.get_active_layer_index(); },
           [&] { m.set_active_layer_index(0); }, [&] { m.clear_active_track(); },
           [&] { m.remove_layer(layer); }, [&] { m.delete_layer(layer); }}) {
    try {
      call();
      ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "Null pointer");
    }
  }
}

TEST_F(track_manager_test, place_clip_takes_the_active_tracks_first_free_slot_and_makes_the_target_active) {
  zvr_trackmanager& m = make_manager(2);
  m.set_active_track(1);
  // Slots 0 and 1 are taken, so the first free slot of track 1 is 2.
  fill(1, 2);
  const zvr_wptr<zvr_clip> c = clip();
  const auto layer = m.place_clip(c, -33, -33);
  ASSERT_TRUE(layer);
  EXPECT_EQ(track(1).layers[2], layer);
  EXPECT_EQ(layer->clip, c);
  EXPECT_EQ(layer->position_in_stack, 2);
  EXPECT_EQ(m.get_active_layer_index(), 2);

  // Through the clips' table, as a clip widget or the file browser does.
  install_track_manager_links();
  // The table's function reaches this manager only after install_track_manager_links() has run.
  // Slot 2 was filled above, so the clip lands in slot 3.
  const auto linked = clip_links().place_clip(make_clip(), -33, -33);
  EXPECT_EQ(track(1).layers[3], linked);

  // Into track 0 while track 1 is active: track 0 becomes active, full or not.
  fill(0, static_cast<int>(get_layer_count()));
  // The pointer is weak and turns false when its layer dies, which is how the test sees whether
  // the refused clip pushed a layer out.
  const auto held = track(0).layers[0];
  EXPECT_FALSE(m.place_clip(clip(), 0, -33));
  EXPECT_EQ(m.active_track, 0);
  EXPECT_TRUE(held) << "a full track lost a layer";

  // A slot given takes it over, deleting its layer at once.
  const auto replacing = m.place_clip(clip(), 1, 3);
  EXPECT_FALSE(linked);
  EXPECT_EQ(track(1).layers[3], replacing);
  EXPECT_EQ(m.active_track, 1);

  // No such track: nothing placed, the active track kept.
  for (int t : {5, 2, -1}) {
    EXPECT_FALSE(m.place_clip(clip(), t, -33)) << t;
    EXPECT_EQ(m.active_track, 1) << t;
  }
}

TEST_F(track_manager_test, delete_layer_finds_the_holding_track_and_denies_a_layer_none_holds) {
  zvr_trackmanager& m = make_manager(2);
  const auto in_other = m.place_clip(clip(), 1, 4);
  // Placing the clip made track 1 active. Switching back to 0 forces the delete to find the holder
  // among the other tracks.
  m.set_active_track(0);
  fill(0, static_cast<int>(get_layer_count()));
  EXPECT_TRUE(m.delete_layer(in_other));
  EXPECT_FALSE(in_other) << "deleted at once";
  EXPECT_FALSE(track(1).layers[4]);

  // A layer already gone (every track has a free slot now, which it would match).
  track(0).delete_layer_at(2);
  EXPECT_FALSE(m.delete_layer(zvr_wptr<zvr_layer>()));
  EXPECT_FALSE(m.delete_layer(in_other));
  // A live layer no track holds stays alive.
  zvr_layer& loose = make_layer();
  EXPECT_FALSE(m.delete_layer(zvr_wptr<zvr_layer>(&loose)));
  // Searching for null returns the first free slot. Slot 2 is the one hole in an otherwise full
  // track, so any other answer would mean a denied delete had altered a slot.
  EXPECT_EQ(track(0).find_layer_index(nullptr), 2) << "a slot changed";
}

TEST_F(track_manager_test, remove_layer_leaves_another_tracks_layer_alone) {
  zvr_trackmanager& m = make_manager(2);
  const auto theirs = m.place_clip(clip(), 1, 1);
  // This placement comes second so that track 0 ends up active; the removal of the other track's
  // layer is then asked of a track that does not hold it.
  const auto mine = m.place_clip(clip(), 0, 0);
  m.remove_layer(theirs);
  EXPECT_EQ(track(0).removal_count(), 0u);
  // Pending removals are carried out in draw(), so the other layer's survival is proven only after
  // one.
  track(0).draw();
  ASSERT_TRUE(theirs);
  EXPECT_EQ(track(1).layers[1], theirs);

  // The layer's own delete goes through the manager's active track.
  m.remove_layer(mine);
  // Removal works in two steps: the slot is emptied at once, while the layer object lives until
  // the track draws. delete_layer, in contrast, destroys it immediately.
  EXPECT_FALSE(track(0).layers[0]);
  track(0).draw();
  EXPECT_FALSE(mine) << "a removed layer dies in the next draw";

  m.place_clip(clip(), 0, 5);
  m.clear_active_track();
  // Clearing leaves no active layer, reported as -33, and queues the layer of slot 5 for the next
  // draw. The layer on the inactive track is untouched.
  EXPECT_EQ(m.get_active_layer_index(), -33);
  EXPECT_EQ(track(0).removal_count(), 1u);
  EXPECT_TRUE(track(1).layers[1]);
}

TEST_F(track_manager_test, the_crossfade_pair_holds_through_buttons_values_and_osc) {
  zvr_trackmanager& m = make_manager(3);
  zvr_track &a = track(0), &b = track(1), &c = track(2);
  ASSERT_EQ(m.crossfade_tracks.members(), (std::vector<zvr_track*>{&b, &a}));

  // A route or OSC sets C's button: C joins, the oldest (B) leaves.
  c.crossfade_button.setValue(1.0f);
  EXPECT_EQ(m.crossfade_tracks.members(), (std::vector<zvr_track*>{&a, &c}));
  EXPECT_FALSE(b.crossfade_on());
  for (zvr_track* t : {&a, &b, &c})
    EXPECT_EQ(t->crossfade_on(), t != &b) << "every button on is a member, every member's button is on";

  // A member's new value gives its partner the complement: 0.3 on A puts C at 0.7, and 0.25 on C
  // puts A at 0.75.
  a.setValue(0.3f);
  EXPECT_NEAR(c.getValue(), 0.7f, 1e-6);
  const float quarter = 0.25f;
  EXPECT_TRUE(send_osc(c, "/zvr/track/3", &quarter));
  EXPECT_NEAR(a.getValue(), 0.75f, 1e-6);
  // B lost its place when C joined, so its value no longer drives A, which keeps the 0.75 set
  // through C.
  b.setValue(0.1f);
  EXPECT_NEAR(a.getValue(), 0.75f, 1e-6) << "a track outside the pair moved a member";

  // Off on a non-member leaves the pair; off on a member takes it out.
  m.set_crossfade(m.tracks[1], false);
  EXPECT_EQ(m.crossfade_tracks.members(), (std::vector<zvr_track*>{&a, &c}));
  c.crossfade_button.setValue(0.0f);
  // Taking a member out brings in no replacement, so the pair can hold a single track.
  EXPECT_EQ(m.crossfade_tracks.members(), std::vector<zvr_track*>{&a});
  m.set_crossfade(zvr_wptr<zvr_track>(), true);
  EXPECT_EQ(m.crossfade_tracks.members(), std::vector<zvr_track*>{&a});
}

TEST_F(track_manager_test, draw_puts_the_tracks_side_by_side_across_the_box) {
  zvr_trackmanager& m = make_manager(2);
  m.set_box(0.0f, 0.0f, 8.0f, 4.0f);
  zvr_test::begin_widget_frame(64, 64);
  // The depth is compared after the draw, because a push without its pop would shift whatever is
  // drawn next.
  const int depth = matrix_stack_depth(GL_MODELVIEW);
  m.draw();
  const t_rect4f& left = track(0).screen_rect;
  const t_rect4f& right = track(1).screen_rect;
  // The rectangles are in window units, and half a unit of tolerance absorbs rounding in the
  // projection.
  EXPECT_NEAR(left.x1, m.screen_rect.x1, 0.5);
  EXPECT_NEAR(right.x1, left.x2, 0.5);
  EXPECT_NEAR(right.x2, m.screen_rect.x2, 0.5);
  EXPECT_NEAR(left.x2 - left.x1, (m.screen_rect.x2 - m.screen_rect.x1) / 2.0f, 0.5);
  EXPECT_EQ(matrix_stack_depth(GL_MODELVIEW), depth);

  // Before the layout gives it a place: no track drawn, removals still go.
  const auto removed = m.place_clip(clip(), 0, 0);
  m.remove_layer(removed);
  m.set_box(0.0f, 0.0f, 0.0f, 0.0f);
  // The earlier draw left a real rectangle here. Zeroing it makes a track drawn by mistake visible
  // as a non-zero edge.
  track(0).screen_rect = t_rect4f{0.0f, 0.0f, 0.0f, 0.0f};
  m.draw();
  // Removals do not wait for a visible box; otherwise removed layers would stay alive for as long
  // as the widget has no place.
  EXPECT_FALSE(removed);
  EXPECT_FLOAT_EQ(track(0).screen_rect.x2, 0.0f);
}

}  // namespace
}  // namespace zvr_stest
