// Making a patch from the tracks: which tracks, in which order, the preview
// strips, the name prompt and the replace question (answered through their
// seams), and what the remembered values carry to the next patch.
#include <GL/glew.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "set_fixture.h"

namespace zvr_stest {
namespace {

using strings = std::vector<std::string>;

// Channels run from 0 to 255; solid() narrows them to bytes for upload and at() widens them again
// on the way back.
struct t_rgb {
  int r, g, b;
};

// The helpers work from both ends of a snapshot: one paints what a track shows, the others read
// the finished patch back from its texture and its XML element. They need the GL context that the
// fixture sets up.
class set_snapshot_test : public set_fixture {
 protected:
  // The track's preview as one colour (its composite stays empty, so the
  // snapshot's refresh keeps it).
  void paint_preview(zvr_track& t, t_rgb c) {
    // Sixteen equal texels are enough: however they are stretched to 128 x 128, the colour stays
    // uniform.
    const uint32_t source = solid(c, 4, 4);
    zvr_previewable::render_preview(source, t, 128, 128, false);
  }
  // Returns an opaque texture of one colour. Its name is also recorded in textures_, so callers
  // here don't delete it.
  uint32_t solid(t_rgb c, int w, int h) {
    std::vector<uint8_t> texels;
    for (int i = 0; i < w * h; ++i)
      texels.insert(texels.end(), {static_cast<uint8_t>(c.r), static_cast<uint8_t>(c.g), static_cast<uint8_t>(c.b), 255});
    uint32_t t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    // GL's default minifying filter expects mipmaps. With only level 0 uploaded, the texture would
    // be incomplete and would not sample as the wanted colour.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    textures_.push_back(t);
    return t;
  }
  // glGetTexImage writes the whole level with no bounds check, so the buffer size holds only for a
  // square texture of preview_size.
  static std::vector<uint8_t> read_preview(const zvr_patch& p) {
    std::vector<uint8_t> out(zvr_patch::preview_size * zvr_patch::preview_size * 3);
    glBindTexture(GL_TEXTURE_2D, p.preview_texture);
    // Rows must follow each other without padding, because at() computes offsets from preview_size
    // * 3 bytes per row.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, out.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return out;
  }
  // Pixel (85, 0) starts at byte 255, for example. Coordinates are not checked, so x and y must
  // stay below preview_size.
  static t_rgb at(const std::vector<uint8_t>& rgb, int x, int y) {
    const std::size_t i = (static_cast<std::size_t>(y) * zvr_patch::preview_size + x) * 3;
    return {rgb[i], rgb[i + 1], rgb[i + 2]};
  }
  static int tracks_of(const zvr_patch& p) {
    int n = 0;
    for (const TiXmlElement* t = p.patch_element().FirstChildElement("Track"); t; t = t->NextSiblingElement("Track"))
      ++n;
    return n;
  }
  // track_element counts Track elements in document order, not track numbers. Past the last one
  // the result is 0, the same as for an empty track, so check tracks_of() first.
  static int clips_in(const zvr_patch& p, int track_element) {
    const TiXmlElement* t = p.patch_element().FirstChildElement("Track");
    for (int i = 0; t && i < track_element; ++i) t = t->NextSiblingElement("Track");
    int n = 0;
    for (const TiXmlElement* c = t ? t->FirstChildElement("Clip") : nullptr; c; c = c->NextSiblingElement("Clip")) ++n;
    return n;
  }
};

// Two steps per channel absorb rounding in rendering: 253 matches 255, 252 does not.
bool near(t_rgb a, t_rgb b) { return std::abs(a.r - b.r) <= 2 && std::abs(a.g - b.g) <= 2 && std::abs(a.b - b.b) <= 2; }

TEST_F(set_snapshot_test, three_captures_of_two_tracks_go_leftwards_from_the_active_one_in_strips) {
  // Only track 0 gets a clip, so the clip counts 0, 1, 0 below reveal the capture order 1, 0, 1.
  ASSERT_TRUE(track(0).load_clip_into_layer(0, zvr_wptr<zvr_clip>(&make_clip())));
  paint_preview(track(0), {255, 0, 0});
  paint_preview(track(1), {0, 0, 255});
  manager_->set_active_track(1);
  zvr_patch_name_answers::queue("Three");
  set().create_patch_snapshot(3);
  ASSERT_EQ(set().patches.size(), 1u);
  const zvr_patch& p = *set().patches[0];
  // The second track, the first, the second again.
  ASSERT_EQ(tracks_of(p), 3);
  EXPECT_EQ(clips_in(p, 0), 0);
  EXPECT_EQ(clips_in(p, 1), 1);
  EXPECT_EQ(clips_in(p, 2), 0);
  // Strips of 85 pixels at x = 0, 85 and 170 (the rows at the very edge
  // blend with the pool's border).
  const std::vector<uint8_t> rgb = read_preview(p);
  // First and last column of each strip, so a boundary shifted by one pixel fails. Three strips of
  // 85 end at column 254.
  const std::vector<std::pair<int, t_rgb>> columns = {{0, {0, 0, 255}},   {84, {0, 0, 255}},  {85, {255, 0, 0}},
                                                      {169, {255, 0, 0}}, {170, {0, 0, 255}}, {254, {0, 0, 255}}};
  for (const auto& c : columns)
    for (int y : {4, 128, 251}) EXPECT_TRUE(near(at(rgb, c.first, y), c.second)) << "x " << c.first << " y " << y << " got " << at(rgb, c.first, y).r << ","
                                                                 << at(rgb, c.first, y).g << "," << at(rgb, c.first, y).b;
  EXPECT_EQ(p.title_text(), "Three");
  EXPECT_FALSE(set().active_patch);  // a new patch is not active
}

TEST_F(set_snapshot_test, nothing_captured_still_names_the_patch_and_a_plain_number_gets_a_mark) {
  zvr_patch_name_answers::queue("0");
  set().create_patch_snapshot(0);
  EXPECT_EQ(zvr_patch_name_answers::last_offered(), "0");
  ASSERT_EQ(set().patches.size(), 1u);
  EXPECT_EQ(tracks_of(*set().patches[0]), 0);
  // Renumbering replaces plain number titles with the position; the mark keeps a name the operator
  // typed from being overwritten.
  EXPECT_EQ(titles(), (strings{"#0"}));
  EXPECT_EQ(set().last_name, "#0");

  // The next offers the last name.
  zvr_patch_name_answers::queue("Verse");
  set().create_patch_snapshot(0);
  EXPECT_EQ(zvr_patch_name_answers::last_offered(), "#0");
  EXPECT_EQ(titles(), (strings{"#0", "Verse"}));
  EXPECT_EQ(set().last_name, "Verse");
}

TEST_F(set_snapshot_test, with_an_active_patch_the_new_one_carries_its_title_and_fade_settings) {
  ASSERT_GE(manager_->wipe_mode_names.size(), 1u);
  // Taken from the end of the list, so with several modes a patch left at the first one would not
  // pass.
  const wxString mode = manager_->wipe_mode_names.Last();
  zvr_patch& intro = add_patch("Intro");
  intro.fade_mode_choice.select_string(mode);
  intro.set_fade_in_time(1250);
  intro.keep_running_toggle.setValue(1.0f);
  set().set_active_patch(zvr_wptr<zvr_patch>(&intro));

  // No number is used with "New"; the last 0 is only a filler.
  zvr_replacepatch_answers::queue({wxID_OK, 0, 0});  // "New"
  zvr_patch_name_answers::queue("Intro");
  set().create_patch_snapshot(1);
  EXPECT_EQ(zvr_patch_name_answers::last_offered(), "Intro");
  ASSERT_EQ(set().patches.size(), 2u);
  const zvr_patch& made = *set().patches[1];
  EXPECT_EQ(made.title_text(), "Intro");
  EXPECT_EQ(made.fade_mode_text(), mode);
  EXPECT_EQ(made.fade_in_time(), 1250);
  EXPECT_TRUE(made.keep_running());
  EXPECT_EQ(set().last_name, "Intro");
  EXPECT_EQ(set().last_fademode, mode);
  EXPECT_EQ(set().active_patch.get(), &intro);
}

TEST_F(set_snapshot_test, a_remembered_fade_time_outside_the_range_is_clamped) {
  set().last_fademode = manager_->wipe_mode_names[0];
  set().last_fade_in_time = 45000;
  set().last_keep_running = true;
  zvr_patch_name_answers::queue("A");
  set().create_patch_snapshot(0);
  ASSERT_EQ(set().patches.size(), 1u);
  // 45000 comes down to the upper limit, 30000.
  EXPECT_EQ(set().patches[0]->fade_in_time(), 30000);
  EXPECT_TRUE(set().patches[0]->keep_running());
}

TEST_F(set_snapshot_test, replace_puts_the_new_patch_in_the_old_ones_place_with_its_settings) {
  add_patch("A");
  zvr_patch& old = add_patch("Chorus");
  old.set_load_index(5);  // titled Chorus/5
  add_patch("C");
  old.set_fade_in_time(3000);
  old.keep_running_toggle.setValue(1.0f);
  set().set_active_patch(zvr_wptr<zvr_patch>(&old));
  // The raw reference dangles once the registry deletes the patch; this pointer turns empty
  // instead, so it can be tested afterwards.
  const zvr_wptr<zvr_patch> old_ptr(&old);

  // Selection 1 is "Replace", and patch number 1 is the zero-based position of Chorus.
  zvr_replacepatch_answers::queue({wxID_OK, 1, 1});
  set().create_patch_snapshot(1);
  EXPECT_EQ(zvr_patch_name_answers::last_offered(), "");  // no name asked
  ASSERT_EQ(set().patches.size(), 3u);
  const zvr_patch& made = *set().patches[1];
  // The old patch still exists here, so the new one cannot have reused its address.
  EXPECT_NE(&made, &old);
  EXPECT_EQ(made.title_text(), "Chorus/5");
  EXPECT_EQ(made.load_index(), 5);
  EXPECT_EQ(made.fade_in_time(), 3000);
  EXPECT_TRUE(made.keep_running());
  EXPECT_EQ(made.index, 1);
  EXPECT_EQ(set().active_patch.get(), &made);
  EXPECT_EQ(tracks_of(made), 1);
  EXPECT_TRUE(old_ptr);  // deleted by the registry's next pass
  pass(100);
  EXPECT_FALSE(old_ptr);
}

TEST_F(set_snapshot_test, a_cancel_or_an_empty_name_leaves_the_set_as_it_was) {
  zvr_patch& a = add_patch("A");
  set().set_active_patch(zvr_wptr<zvr_patch>(&a));
  // Flushes deletions already waiting, so that the count taken next is a steady baseline.
  pass(100);
  const std::size_t live = g_widgetregistry->live_widget_count();
  zvr_replacepatch_answers::queue({wxID_CANCEL, 0, 0});
  set().create_patch_snapshot(1);
  zvr_replacepatch_answers::queue({wxID_OK, 0, 0});
  // The empty name is reached only because "New" was answered first; the cancel above ends before
  // any name is needed.
  zvr_patch_name_answers::queue("");
  set().create_patch_snapshot(1);
  // Replace with a number that names no patch replaces nothing.
  zvr_replacepatch_answers::queue({wxID_OK, 1, 7});
  set().create_patch_snapshot(1);
  EXPECT_EQ(titles(), (strings{"A"}));
  EXPECT_EQ(set().active_patch.get(), &a);
  // Deletion is deferred, so the widget count can return to the baseline only after another pass.
  pass(200);
  EXPECT_EQ(g_widgetregistry->live_widget_count(), live);  // the abandoned patches are gone
  // The remembered values took the active patch's all the same.
  EXPECT_EQ(set().last_name, "A");
}

}  // namespace
}  // namespace zvr_stest
