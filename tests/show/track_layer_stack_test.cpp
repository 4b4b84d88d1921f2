// A track's layer slots: placement, deferred and immediate removal, the
// active layer and chained sliders.
#include <stdexcept>

#include "track_fixture.h"

namespace zvr_stest {
namespace {

// Checks who owns a layer slot and when a layer dies, using weak pointers that turn null on
// deletion. Layers are placed without clips. Taking over a slot and delete_layer destroy at once,
// while remove_layer empties the slot and leaves the layer queued until a later draw. The value
// -33 stands for no layer or no slot, and as a placement index it asks for the first free one.
class track_layer_stack_test : public track_fixture {
 protected:
  zvr_wptr<zvr_layer> place(zvr_track& t, int32_t index) { return t.load_clip_into_layer(index, zvr_wptr<zvr_clip>()); }
};

TEST_F(track_layer_stack_test, placement_fills_slots_and_follows_the_index) {
  zvr_track& track = make_track();
  ASSERT_EQ(track.layers.size(), 4u);
  const auto a = place(track, -33);
  // Negative indexes other than -33 are not a search: -5 goes to slot 0 although slots 1 to 3 are
  // free.
  const auto b = place(track, -5);  // slot 0 taken over: a is deleted at once
  EXPECT_FALSE(a);
  ASSERT_TRUE(b);
  EXPECT_EQ(track.layers[0], b);
  EXPECT_EQ(track.removal_count(), 0u);
  EXPECT_EQ(b->position_in_stack, 0);
  EXPECT_EQ(b->track.get(), &track);

  const auto c = place(track, 3);
  EXPECT_EQ(track.active_layer, 3);
  EXPECT_EQ(c->position_in_stack, 3);
  // Slots 0 and 3 are taken, so these two fill 1 and 2, and the search for an empty slot then
  // finds none.
  place(track, -33);
  place(track, -33);
  EXPECT_EQ(track.find_layer_index(nullptr), -33);
  EXPECT_FALSE(place(track, -33)) << "a full track took another layer";
  EXPECT_THROW(place(track, 4), std::out_of_range);
}

TEST_F(track_layer_stack_test, removed_layers_die_one_per_draw_newest_first) {
  zvr_track& track = make_track();
  const auto a = place(track, 0), b = place(track, 1), c = place(track, 2);
  // Placement may have set the flag; clearing it lets the check below prove that removal sets it.
  track.program_stale = false;
  EXPECT_TRUE(track.remove_layer(a));
  EXPECT_TRUE(track.remove_layer(b));
  EXPECT_TRUE(track.remove_layer(c));
  EXPECT_TRUE(track.program_stale);
  EXPECT_EQ(track.active_layer, -33);
  for (const auto& slot : track.layers) EXPECT_FALSE(slot);
  EXPECT_TRUE(a && b && c) << "removal deleted at once";

  // Three layers were queued as a, b, c, and one draw deletes just the last, c.
  track.draw();
  EXPECT_FALSE(c);
  EXPECT_TRUE(a && b);
  track.draw();
  EXPECT_FALSE(b);
  EXPECT_TRUE(a);
  track.draw();
  EXPECT_FALSE(a);
  EXPECT_EQ(track.removal_count(), 0u);
}

TEST_F(track_layer_stack_test, another_tracks_layer_is_neither_removed_nor_deleted_here) {
  zvr_track& mine = make_track();
  zvr_track& other = make_track();
  const auto theirs = place(other, 1);
  place(mine, 0);
  EXPECT_FALSE(mine.remove_layer(theirs));
  EXPECT_EQ(mine.removal_count(), 0u);
  // A draw would delete a layer queued by mistake, so the other track's layer must survive it.
  mine.draw();
  ASSERT_TRUE(theirs);
  EXPECT_EQ(other.layers[1], theirs);

  EXPECT_FALSE(mine.delete_layer(theirs));
  EXPECT_TRUE(theirs);
  EXPECT_FALSE(mine.remove_layer(zvr_wptr<zvr_layer>()));
}

TEST_F(track_layer_stack_test, delete_layer_of_a_pointer_no_slot_holds_is_false) {
  zvr_track& track = make_track();
  const auto a = place(track, 0);
  // Empty slots hold null pointers too, so a plain comparison would find a null layer in slot 1.
  EXPECT_FALSE(track.delete_layer(zvr_wptr<zvr_layer>())) << "a null layer matched the first empty slot";
  EXPECT_TRUE(track.delete_layer(a));
  EXPECT_FALSE(a);
  EXPECT_FALSE(track.delete_layer(a)) << "a dead layer matched the first empty slot";
  // Out-of-range indexes give false here, whereas placement at 4 throws.
  EXPECT_FALSE(track.delete_layer_at(-1));
  EXPECT_FALSE(track.delete_layer_at(4));
}

TEST_F(track_layer_stack_test, remove_all_leaves_no_active_layer_even_in_fixture_mode) {
  (*cfg_)->set_bool("/io/", "translate_active_to_fixture_mode", true);
  zvr_track& track = make_track();
  place(track, 1);
  place(track, 2);
  track.remove_all_layers();
  EXPECT_EQ(track.active_layer, -33);
  EXPECT_EQ(track.removal_count(), 2u);
  // In fixture mode an empty slot can be active, but 12 is beyond the four slots and leaves 3 in
  // place. With the mode off, choosing the same empty slot gives -33.
  track.set_active_layer(3);  // empty slot
  EXPECT_EQ(track.active_layer, 3);
  track.set_active_layer(12);
  EXPECT_EQ(track.active_layer, 3);
  (*cfg_)->set_bool("/io/", "translate_active_to_fixture_mode", false);
  track.set_active_layer(3);
  EXPECT_EQ(track.active_layer, -33);
}

TEST_F(track_layer_stack_test, chained_layers_link_their_list_sliders) {
  zvr_track& track = make_track();
  zvr_layer* l[4];
  for (int i = 0; i < 4; ++i) l[i] = place(track, i).get();
  l[1]->chain_button.setValue(1.0f);
  l[3]->chain_button.setValue(1.0f);
  // Chained layers 1 and 3 are linked slider by slider, k to k; the unchained 0 and 2 stay without
  // links.
  track.relink_chained_layers();
  ASSERT_EQ(l[1]->slider_list.size(), 6u);
  for (std::size_t k = 0; k < 6; ++k) {
    const t_transformset set1 = l[1]->slider_list[k]->get_transformset();
    EXPECT_EQ(set1.size(), 1u);
    EXPECT_TRUE(set1.count(zvr_wptr<zvr_widget_transformset_member>(l[3]->slider_list[k])));
    EXPECT_TRUE(l[0]->slider_list[k]->get_transformset().empty());
    EXPECT_TRUE(l[2]->slider_list[k]->get_transformset().empty());
  }
  l[3]->chain_button.setValue(0.0f);
  // Layer 1 is still chained but has no partner left, so relinking must also clear its old links.
  track.relink_chained_layers();
  for (std::size_t k = 0; k < 6; ++k) EXPECT_TRUE(l[1]->slider_list[k]->get_transformset().empty());
}

}  // namespace
}  // namespace zvr_stest
