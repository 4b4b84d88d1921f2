// The patch widget: what it is built with, its title rules, expansion, the
// load-index warning, delete, the transport and what a drop does.
#include <GL/glew.h>
#include <tinyxml.h>

#include <string>
#include <vector>

#include <wx/defs.h>

#include "clips/clip.h"
#include "core/gl_state_cache.h"
#include "media/globalmediacache.h"
#include "patch_fixture.h"
#include "widget_frame.h"

namespace zvr_stest {
namespace {

// A widget of a given type id: the drop targets the patch tells apart.
class typed_widget : public zvr_widget {
 public:
  explicit typed_widget(int32_t type) : type_(type) {}
  int32_t get_type_id() const override { return type_; }

 private:
  int32_t type_;
};

// Fields not set here are zero. The tests send kind 1 for the release that drops a patch and -1
// for dragging over a target.
t_widget_mouse_event mouse(int32_t kind) {
  t_widget_mouse_event e{};
  e.window_width = 64;
  e.window_height = 64;
  e.kind = kind;
  e.button = 0;
  return e;
}

// One Track element: a clip in slot 0.
const char* const one_clip_patch =
    "<ZorvanderPatch_V2_0><Track><Clip><InnerWidget id=\"000003\"/></Clip>"
    "<Layer clipid=\"000003\" positioninstack=\"0\"/></Track></ZorvanderPatch_V2_0>";

class patch_test : public patch_fixture {
 protected:
  // The patch takes its target from the registry and not from the event, so the target has to be
  // set before the mouse call. A null target means a drop on nothing.
  void drop_on(zvr_patch& p, zvr_widget* target, int32_t kind = 1) {
    g_widgetregistry->drop_target = target ? zvr_wptr<zvr_widget>(target) : zvr_wptr<zvr_widget>();
    p.on_mouse(mouse(kind));
  }
  static wxString mode_of(const zvr_clip& c) { return zvr_clip::mode_name_of(c.mode_slider.getValue()); }
};

TEST_F(patch_test, a_new_patch_holds_a_pooled_preview_and_its_default_settings) {
  // Read when a patch is built, so it must be set before. 45000 lies above the upper limit of
  // 30000.
  cfg().set_int("/windows/misc/", "track_default_fadein", 45000);
  make_manager(2);
  // Held here and not by the fixture, so the test can destroy the patch itself and look at the
  // pool afterwards.
  auto p = std::make_unique<zvr_patch>();
  EXPECT_EQ(p->get_type_id(), 7);
  EXPECT_FLOAT_EQ(p->box.x2, 8.0f);
  EXPECT_FLOAT_EQ(p->box.y2, 8.0f);
  EXPECT_EQ(p->label, "Patch - drag to track or layermanager");
  EXPECT_EQ(p->patch_element().ValueStr(), "ZorvanderPatch_V2_0");
  EXPECT_EQ(p->patch_element().FirstChild(), nullptr);
  EXPECT_EQ(p->fade_in_time(), 30000) << "the default is clamped to the range";
  EXPECT_EQ(p->load_index(), 0);
  EXPECT_FALSE(p->keep_running());
  // The names come from the manager, which therefore has to exist before the patch.
  EXPECT_EQ(p->fade_mode_names, manager_->wipe_mode_names);
  EXPECT_EQ(p->fade_mode_text(), manager_->wipe_mode_names[0]);
  EXPECT_EQ(p->index, -33);

  zvr_globalmediacache::t_texture record;
  // Copied, because the id is still needed once the patch is gone.
  const uint32_t texture = p->preview_texture;
  ASSERT_TRUE(zvr_globalmediacache::find_pooled_texture(texture, record));
  EXPECT_EQ(record.width, 256u);
  EXPECT_EQ(record.height, 256u);
  EXPECT_EQ(record.tag, pooled_texture::tag_held);
  EXPECT_FALSE(zvr_globalmediacache::is_free_texture(texture));
  p.reset();
  EXPECT_TRUE(zvr_globalmediacache::is_free_texture(texture)) << "given back to the pool";
}

TEST_F(patch_test, titles_follow_edits_and_the_load_index) {
  // For "Intro/3" with index 5, the text is cut at the first slash to "Intro" and then gets "/5".
  // Starting to edit takes the index off again, so the user never edits it as part of the name.
  // The mark before a bare number stays in both states.
  struct {
    const char* entered;
    int load_index;
    const char* shown;     // after the entry
    const char* editing;   // when editing starts again
  } cases[] = {
      {"7", 0, "#7", "#7"},  // a number is marked, so renumbering keeps it
      {"7", 3, "#7/3", "#7"},
      {"Intro", 0, "Intro", "Intro"},
      {"Intro/3", 5, "Intro/5", "Intro"},
      {"a/b/c", 2, "a/2", "a"},  // the index replaces everything after the first "/"
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entered);
    zvr_patch& p = make_patch();
    p.set_load_index(c.load_index);
    p.title.text = c.entered;
    // Message 13 from child 6, the title, ends an entry; message 12 starts editing.
    p.child_changed(6, 0, 0, 13);
    EXPECT_EQ(p.title_text(), c.shown);
    p.child_changed(6, 0, 0, 12);
    EXPECT_EQ(p.title_text(), c.editing);
  }
  zvr_patch& p = make_patch();
  p.set_title_text("Intro");
  p.set_load_index(4);  // the control tells the patch
  EXPECT_EQ(p.title_text(), "Intro/4");
  p.set_load_index(0);
  EXPECT_EQ(p.title_text(), "Intro/4") << "index 0 adds nothing";
}

TEST_F(patch_test, expansion_turns_round_only_at_either_end) {
  // At 0 the direction becomes 1 and at 1 it becomes -1. Halfway, at 0.5, a click leaves the
  // running movement as it is.
  struct {
    float expansion, direction_before, direction_after;
  } cases[] = {{0.0f, 0.0f, 1.0f}, {1.0f, 0.0f, -1.0f}, {0.5f, 1.0f, 1.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expansion);
    zvr_patch& p = make_patch();
    p.expansion = c.expansion;
    p.expansion_direction = c.direction_before;
    p.child_changed(4, 0, 0, 1);  // the minimise button
    EXPECT_FLOAT_EQ(p.expansion_direction, c.direction_after);
    // Set back so the drop starts from the same state as the button press; otherwise the second
    // check could pass on the first one's result.
    p.expansion_direction = c.direction_before;
    drop_on(p, &p);  // a drop on itself is a click
    EXPECT_FLOAT_EQ(p.expansion_direction, c.direction_after);
  }
}

TEST_F(patch_test, the_load_index_warning_lists_every_other_patch_with_the_index) {
  zvr_patch& a = make_patch();
  zvr_patch& b = make_patch();
  zvr_patch& c = make_patch();
  zvr_patch& d = make_patch();
  a.set_title_text("A");
  b.set_title_text("B");
  c.set_title_text("C");
  d.set_title_text("D");
  // Three patches share index 4, so the text for one of them must name the other two and leave out
  // itself. The titles appear with the index already added, as in "B/4".
  for (zvr_patch* p : {&a, &b, &c}) p->set_load_index(4);
  d.set_load_index(5);
  EXPECT_EQ(a.load_index_clash_text(),
            "Warning, IO load index already taken:\n\n"
            "  Patch \"B/4\" has same IO load index\n"
            "  Patch \"C/4\" has same IO load index\n"
            "\nOnly first match will be loaded");
  EXPECT_TRUE(d.load_index_clash_text().empty());
  d.set_load_index(0);
  a.set_load_index(0);
  EXPECT_TRUE(a.load_index_clash_text().empty()) << "index 0 stays silent";

  b.set_load_index(4);
  // A queued answer is used up only when a dialog asks for one, so an empty queue afterwards
  // proves that the warning came up.
  zvr_modal_answers::queue_result(wxID_OK);
  b.child_changed(4, 0, 0, 1);
  EXPECT_EQ(zvr_modal_answers::pending_results(), 0u) << "one warning shown";
}

TEST_F(patch_test, delete_asks_first) {
  zvr_patch& p = make_patch();
  // The answer must be queued before the button is pressed, as the question is asked during the
  // call. After No, nothing may reach the remove link.
  zvr_modal_answers::queue_result(wxID_NO);
  p.child_changed(3, 0, 0, 1);
  EXPECT_TRUE(removed_.empty());
  zvr_modal_answers::queue_result(wxID_YES);
  p.child_changed(3, 0, 0, 1);
  // The patch only asks for its removal through the link. The recorder does not delete it, so it
  // can still be used here.
  EXPECT_EQ(removed_, std::vector<zvr_patch*>{&p});
}

TEST_F(patch_test, pause_holds_the_clips_and_the_next_play_only_resumes) {
  make_manager(2);
  zvr_patch& p = patch_of(one_clip_patch);
  p.child_changed(0, 0, 0, 1);  // play: loads into the active track
  ASSERT_EQ(p.clips.size(), 1u);
  ASSERT_EQ(activated_.size(), 1u);
  zvr_clip& clip = *p.clips[0];
  // Set by hand, so that releasing the pause has to bring back the mode the clip had before and
  // not a fixed one.
  clip.set_play_mode("loop");
  // Taken after the first load, so the counts below show whether a later play loads again.
  const std::size_t clips_made = clips_.size();

  p.child_changed(1, 0, 0, 1);  // pause
  EXPECT_TRUE(p.held);
  EXPECT_EQ(mode_of(clip), "stop");
  p.child_changed(1, 0, 0, 1);  // pause again: released
  EXPECT_FALSE(p.held);
  EXPECT_EQ(mode_of(clip), "loop");

  // Held a third time, now to be released by play and not by pause. The counts must stay the same,
  // as this play only resumes.
  p.child_changed(1, 0, 0, 1);
  p.child_changed(0, 0, 0, 1);  // play while held: resumes, loads nothing
  EXPECT_FALSE(p.held);
  EXPECT_EQ(mode_of(clip), "loop");
  EXPECT_EQ(clips_.size(), clips_made);
  EXPECT_EQ(activated_.size(), 1u);
  p.child_changed(0, 0, 0, 1);  // now it loads
  // A second real load makes a clip of its own and does not reuse the one from the first.
  EXPECT_EQ(clips_.size(), clips_made + 1);
  EXPECT_EQ(activated_.size(), 2u);
}

TEST_F(patch_test, stop_takes_off_what_loads_into_two_tracks_started) {
  make_manager(2);
  zvr_patch& p = patch_of(one_clip_patch);
  // Each load adds its clip to the patch's list, so after two drops stop has two clips and two
  // tracks to deal with.
  drop_on(p, &track(0));
  drop_on(p, &track(1));
  ASSERT_EQ(occupied(0), std::vector<int>{0});
  ASSERT_EQ(occupied(1), std::vector<int>{0});
  ASSERT_EQ(p.clips.size(), 2u);
  // Copied before stop, which empties the patch's own list.
  const std::vector<zvr_clip*> started{p.clips[0].get(), p.clips[1].get()};
  // Both buttons are switched off first, so finding them on afterwards is the work of stop.
  p.pause_button.toggle_state = false;
  p.stop_button.toggle_state = false;

  p.child_changed(2, 0, 0, 1);
  EXPECT_TRUE(occupied(0).empty());
  EXPECT_TRUE(occupied(1).empty());
  EXPECT_EQ(removed_clips_, started) << "both loads' clips leave the editor";
  EXPECT_TRUE(p.clips.empty());
  EXPECT_TRUE(p.layers.empty());
  EXPECT_TRUE(p.pause_button.toggle_state);
  EXPECT_TRUE(p.stop_button.toggle_state);
}

TEST_F(patch_test, a_drop_acts_by_what_it_lands_on) {
  make_manager(2);
  // Track 1 is active while track 0 is the one dropped on directly, so the two ways of choosing a
  // track cannot be confused.
  manager_->set_active_track(1);
  zvr_patch& a = patch_of(one_clip_patch);
  zvr_patch& b = make_patch();
  zvr_patch& c = make_patch();
  // Type 3 removes the patch, 4 and 9 load it into the active track, and 55 stands for a type the
  // patch does not know.
  typed_widget delete_area(3), layer_panel(4), editor(9), other(55);

  drop_on(a, &b);
  EXPECT_EQ(moved_, (std::vector<std::pair<zvr_patch*, zvr_patch*>>{{&a, &b}}));
  drop_on(a, &delete_area);
  EXPECT_EQ(removed_, std::vector<zvr_patch*>{&a});
  for (zvr_widget* w : {static_cast<zvr_widget*>(&layer_panel), static_cast<zvr_widget*>(&editor)}) {
    // Emptied before each drop, so the layer found afterwards comes from this drop and not from
    // the one before.
    track(1).remove_all_layers();
    // The drop must also let go of the active widget; setting it here makes that visible.
    g_widgetregistry->active_widget = zvr_wptr<zvr_widget>(&a);
    drop_on(a, w);
    EXPECT_EQ(occupied(1), std::vector<int>{0}) << "into the active track, type " << w->get_type_id();
    EXPECT_FALSE(g_widgetregistry->active_widget);
  }
  EXPECT_TRUE(occupied(0).empty());
  drop_on(a, &track(0));
  EXPECT_EQ(occupied(0), std::vector<int>{0}) << "into the track dropped on";

  // Remembered to show that a drop on an unknown type is not taken for a click either, which would
  // turn the expansion round.
  const float direction = a.expansion_direction;
  const std::size_t loads = activated_.size();
  drop_on(a, &other);
  EXPECT_EQ(activated_.size(), loads) << "an unlisted type does nothing";
  EXPECT_FLOAT_EQ(a.expansion_direction, direction);

  // Dragging over b marks b alone; the dragged patch's own mark never stays.
  c.drop_target = true;
  // Marks that are already set on a and c must be removed by the drag; b starts unmarked.
  a.drop_target = true;
  drop_on(a, &b, -1);
  EXPECT_TRUE(b.drop_target);
  EXPECT_FALSE(c.drop_target);
  EXPECT_FALSE(a.drop_target);
}

TEST_F(patch_test, the_preview_is_drawn_upright_over_the_box_with_the_depth_test_kept) {
  zvr_patch& p = make_patch();
  paint_preview(p.preview_texture);
  zvr_test::begin_widget_frame(64, 64);  // 17 units across 64 pixels: the 8-unit box is 30 pixels
  // Cleared to pure black, so the point outside the box can be compared with a tolerance of 0.
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  // Switched on beforehand, because only then can the check after the call tell whether the state
  // was restored.
  glEnable(GL_DEPTH_TEST);
  // The direct GL calls above go round the state cache, so it is reset before the patch draws.
  gl_state_cache_reset();
  p.draw_preview();
  EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST)) << "restored after the call";
  glFinish();
  // The box covers about 8 x 64 / 17 = 30 pixels each way. The points at 7 and 22 lie in the
  // middle of its left and right halves, and 23 lies above the colour change at 15, so filtering
  // at the edges does not reach them. Swapped or upside-down texture coordinates would put the
  // wrong colour there.
  const auto at = [&](int x, int y) {
    const auto px = win_->read_pixel(x, y);
    return rgb{px[0], px[1], px[2]};
  };
  EXPECT_TRUE(near(at(7, 7), lower_left, 8)) << at(7, 7);
  EXPECT_TRUE(near(at(22, 7), lower_right, 8)) << at(22, 7);
  EXPECT_TRUE(near(at(15, 23), upper, 8)) << at(15, 23);
  EXPECT_TRUE(near(at(45, 45), {0, 0, 0}, 0)) << "nothing outside the box" << at(45, 45);
}

}  // namespace
}  // namespace zvr_stest
