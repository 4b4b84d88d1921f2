// The shared property editor drawn below the playlist's grid for the edited
// cell: which controls each selection shows, where, and a screenshot of the
// whole playlist with the editor of a trigger, a fade and a timeline cell.
#include <gtest/gtest.h>

#include <unistd.h>

#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <wx/filename.h>

#include "cell_drawing_test_support.h"
#include "controls/dropdown_choice.h"
#include "controls/extended_slider.h"
#include "controls/integer_control.h"
#include "controls/panel.h"
#include "controls/skinned_buttons.h"
#include "controls/spline_control.h"
#include "controls/text_buttons.h"
#include "controls/textured_buttons.h"
#include "playlist/cell_property_editor.h"
#include "playlist/cell_property_panel.h"

namespace {

using ed = zvr_cellpropertyeditor;
using zvr_celltest::near;

// Every control of the editor, by name, for the "which were drawn" checks.
struct t_named_control {
  const char* name;
  zvr_widget* (*get)();
};
#define ZVR_CONTROL(member) \
  t_named_control { #member, []() -> zvr_widget* { return ed::member.get(); } }
const t_named_control all_controls[] = {
    ZVR_CONTROL(clear_on_end_toggle),          ZVR_CONTROL(clear_after_fade_toggle),
    ZVR_CONTROL(play_mode_choice),             ZVR_CONTROL(trigger_mode_choice),
    ZVR_CONTROL(text_or_media_choice),         ZVR_CONTROL(title_text_button),
    ZVR_CONTROL(start_delay_control),          ZVR_CONTROL(fade_in_control),
    ZVR_CONTROL(fade_out_control),             ZVR_CONTROL(rehearsal_in_control),
    ZVR_CONTROL(rehearsal_out_control),        ZVR_CONTROL(preload_index_control),
    ZVR_CONTROL(repeat_count_control),         ZVR_CONTROL(fade_duration_control),
    ZVR_CONTROL(fade_target_slider),           ZVR_CONTROL(io_command_button),
    ZVR_CONTROL(dmx_channel_control),          ZVR_CONTROL(dmx_value_control),
    ZVR_CONTROL(midi_device_control),          ZVR_CONTROL(midi_channel_control),
    ZVR_CONTROL(midi_value_control),           ZVR_CONTROL(preview_button),
    ZVR_CONTROL(keystone_file_button),         ZVR_CONTROL(keystone_clear_button),
    ZVR_CONTROL(condition_switch_choice),      ZVR_CONTROL(date_button),
    ZVR_CONTROL(time_button),                  ZVR_CONTROL(jump_mode_choice),
    ZVR_CONTROL(jump_amount_control),          ZVR_CONTROL(jump_name_button),
    ZVR_CONTROL(timeline_duration_control),    ZVR_CONTROL(timeline_stop_duration_control),
    ZVR_CONTROL(timeline_receiver_button),     ZVR_CONTROL(timeline_stop_behaviour_choice),
    ZVR_CONTROL(timeline_loop_behaviour_choice), ZVR_CONTROL(timeline_loop_toggle),
    ZVR_CONTROL(timeline_panel),               ZVR_CONTROL(timeline_spline),
};
#undef ZVR_CONTROL

// The playlist (30 x 30 units) scaled onto a 1020 x 1020 target: 34 pixels a
// unit. The editor is the area below the grid, 30 x 9.5 units.
class CellPropertyPanel : public zvr_celltest::cell_draw_fixture {
 protected:
  void SetUp() override {
    px_h = 1020;
    cell_draw_fixture::SetUp();
  }
  // Draws the playlist, or only its editors, and tells which controls were drawn.
  std::set<std::string> draw(bool whole_playlist = false) {
    for (const t_named_control& c : all_controls)
      if (zvr_widget* w = c.get()) w->screen_rect = {-1.0f, -1.0f, -1.0f, -1.0f};
    begin_frame();
    matrix_scale(17.0f / 30.0f, 17.0f / 30.0f, 1.0f);
    if (whole_playlist)
      playlist_->draw();
    else
      zvr_cellpropertypanel::draw_property_editors(*playlist_);
    glFinish();
    std::set<std::string> drawn;
    for (const t_named_control& c : all_controls)
      if (zvr_widget* w = c.get(); w && w->screen_rect.x2 != -1.0f) drawn.insert(c.name);
    return drawn;
  }
  static bool has(const std::set<std::string>& drawn, const char* name) { return drawn.count(name) != 0; }
  // Window pixels along y of a control's last draw.
  static float top_of(const zvr_widget& w) { return w.screen_rect.y2; }
  static float bottom_of(const zvr_widget& w) { return w.screen_rect.y1; }
};

TEST_F(CellPropertyPanel, EachTypeShowsItsOwnControls) {
  using S = std::set<std::string>;
  struct {
    int type;
    S controls;
  } const cases[] = {
      {playlistitem_fade, S{"fade_duration_control", "fade_target_slider", "clear_after_fade_toggle"}},
      {playlistitem_auto_step, S{"fade_duration_control", "jump_mode_choice", "jump_amount_control"}},
      {playlistitem_clear, S{}},
      {playlistitem_io_command, S{"io_command_button"}},
      {playlistitem_load_keystone, S{"keystone_file_button", "keystone_clear_button"}},
      {playlistitem_time_condition,
       S{"condition_switch_choice", "time_button", "jump_mode_choice", "jump_amount_control"}},
      {playlistitem_date_condition,
       S{"condition_switch_choice", "date_button", "jump_mode_choice", "jump_amount_control"}},
      {playlistitem_send_dmx, S{"dmx_channel_control", "dmx_value_control"}},
      {playlistitem_send_midi, S{"midi_device_control", "midi_channel_control", "midi_value_control"}},
      {playlistitem_stop_timeline, S{"timeline_stop_duration_control"}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.type);
    cell(0, 2).set_type(k.type);
    container_->select_item_at(0, 2);
    EXPECT_EQ(draw(), k.controls);
  }
  // Rows of a fade cell: label and duration, the slider 0.25 lower across the editor, then the toggle.
  cell(0, 2).set_type(playlistitem_fade);
  container_->select_item_at(0, 2);
  draw();
  EXPECT_FLOAT_EQ(ed::fade_target_slider->get_width(), 29.5f);
  EXPECT_NEAR(bottom_of(*ed::fade_duration_control) - top_of(*ed::fade_target_slider), 0.25f * 34.0f, 1.0f);
  EXPECT_LT(top_of(*ed::clear_after_fade_toggle), bottom_of(*ed::fade_target_slider));
}

TEST_F(CellPropertyPanel, NothingSelectedOrAMixedSelectionShowsAMessage) {
  cell(0, 1).set_type(playlistitem_fade);
  trigger_cell(1, 1, 0);
  load_place(0, 100);
  container_->select_item_at(0, 1);
  container_->toggle_selection(container_->get_item(1, 1));
  EXPECT_TRUE(draw().empty());
  EXPECT_EQ(ed::property_label->text, "Multi-edit not possible for this selection set.");
  // The edited cell taken out of the selection: nothing is selected.
  container_->toggle_selection(container_->get_item(1, 1));
  container_->toggle_selection(container_->get_item(0, 1));
  ASSERT_TRUE(container_->selection.empty());
  EXPECT_TRUE(draw().empty());
  EXPECT_EQ(ed::property_label->text, "Select Playlist Item Action with Context Menu");
}

TEST_F(CellPropertyPanel, TheTriggerPartFollowsModeRehearsalAndText) {
  load_place(0, 100);
  struct {
    const char* name;
    bool rehearsal;
    const char* trigger_mode;
    const char* text_or_media;
    std::vector<const char*> shown, hidden;
  } const cases[] = {
      {"manual, rehearsal off", false, "manual", "media", {"preload_index_control", "clear_on_end_toggle"},
       {"rehearsal_in_control", "rehearsal_out_control", "repeat_count_control", "title_text_button"}},
      {"default, rehearsal on", true, "default", "media",
       {"rehearsal_in_control", "rehearsal_out_control", "repeat_count_control"}, {}},
      {"auto", false, "auto", "media", {"repeat_count_control"}, {}},
      {"manual, end clip", false, "manual, end clip", "media", {}, {"repeat_count_control"}},
      {"text", false, "manual", "text", {"title_text_button"}, {"preload_index_control"}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    zvr_playlistitem& c = trigger_cell(0, 0, 0, k.trigger_mode);
    c.PreloadTriggerTextOrMedia = k.text_or_media;
    playlist_->rehearsal_switch.value = k.rehearsal ? 1.0 : 0.0;
    container_->select_item_at(0, 0);
    const std::set<std::string> drawn = draw();
    for (const char* name : {"text_or_media_choice", "start_delay_control", "fade_in_control", "fade_out_control",
                             "trigger_mode_choice", "play_mode_choice", "preview_button"})
      EXPECT_TRUE(has(drawn, name)) << name;
    for (const char* name : k.shown) EXPECT_TRUE(has(drawn, name)) << name;
    for (const char* name : k.hidden) EXPECT_FALSE(has(drawn, name)) << name;
    // Without the rehearsal rows "Clear on end" directly follows "Fade out (ms)".
    const zvr_widget& above = k.rehearsal ? static_cast<zvr_widget&>(*ed::rehearsal_out_control)
                                          : static_cast<zvr_widget&>(*ed::fade_out_control);
    EXPECT_NEAR(top_of(*ed::clear_on_end_toggle), bottom_of(above), 1.0f);
  }
  // The preview: four choice heights high, 16:9, its right edge 0.25 inside the editor.
  const zvr_texturedbutton& preview = *ed::preview_button;
  EXPECT_FLOAT_EQ(preview.get_height(), 4.0f * ed::play_mode_choice->get_height());
  EXPECT_FLOAT_EQ(preview.get_width(), preview.get_height() * 16.0f / 9.0f);
  EXPECT_NEAR(preview.screen_rect.x2, (30.0f - 0.25f) * 34.0f, 1.5f);

  // A place without a medium: no preview; a place beyond the bank: nothing at all.
  trigger_cell(0, 0, 1).PreloadTriggerTextOrMedia = "media";
  container_->select_item_at(0, 0);
  std::set<std::string> drawn = draw();
  EXPECT_FALSE(has(drawn, "preview_button"));
  EXPECT_TRUE(has(drawn, "preload_index_control"));
  cell(0, 0).PreloadIndex = 9;
  EXPECT_TRUE(draw().empty());
}

TEST_F(CellPropertyPanel, GoToShowsTheJumpNameInPlaceOfTheAmount) {
  for (const int type : {playlistitem_auto_step, playlistitem_time_condition}) {
    for (const char* token : {"Go forward", "Go to"}) {
      SCOPED_TRACE(testing::Message() << type << " " << token);
      cell(0, 3).set_type(type);
      cell(0, 3).CondBackforthToken = token;
      container_->select_item_at(0, 3);
      const std::set<std::string> drawn = draw();
      const bool go_to = std::string(token) == "Go to";
      EXPECT_EQ(has(drawn, "jump_name_button"), go_to);
      EXPECT_EQ(has(drawn, "jump_amount_control"), !go_to);
    }
  }
}

TEST_F(CellPropertyPanel, ANarrowedTimelinePanelHidesItsRowsAndLeavesTheCurveTheRoom) {
  cell(1, 4).set_type(playlistitem_timeline);
  container_->select_item_at(1, 4);
  ASSERT_TRUE(ed::timeline_spline);
  std::set<std::string> drawn = draw();
  for (const char* name : {"timeline_panel", "timeline_receiver_button", "timeline_loop_toggle",
                           "timeline_duration_control", "timeline_stop_behaviour_choice",
                           "timeline_loop_behaviour_choice", "timeline_spline"})
    EXPECT_TRUE(has(drawn, name)) << name;
  EXPECT_FLOAT_EQ(ed::timeline_panel->get_height(), 9.0f);
  EXPECT_FLOAT_EQ(ed::timeline_spline->box.x2, 30.0f - 15.0f - 0.75f);
  EXPECT_NEAR(ed::timeline_spline->screen_rect.x1, (0.25f + 15.0f + 0.25f) * 34.0f, 1.5f);

  ed::timeline_panel->set_x2(1.0f);
  drawn = draw();
  EXPECT_EQ(drawn, (std::set<std::string>{"timeline_panel", "timeline_spline"}));
  EXPECT_FLOAT_EQ(ed::timeline_spline->box.x2, 30.0f - 1.0f - 0.75f);
}

TEST_F(CellPropertyPanel, AVanishedControlIsANullPointerAndTheMatrixStackStaysBalanced) {
  cell(0, 6).set_type(playlistitem_send_dmx);
  container_->select_item_at(0, 6);
  delete ed::dmx_value_control.get();
  ASSERT_FALSE(ed::dmx_value_control);
  const t_rect4f box = cell(0, 6).box;
  begin_frame();
  const int depth = matrix_stack_depth(GL_MODELVIEW);
  const glm::mat4 top = matrix_get(GL_MODELVIEW_MATRIX);
  try {
    zvr_cellpropertypanel::draw_property_editors(*playlist_);
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Null pointer");
  }
  EXPECT_EQ(matrix_stack_depth(GL_MODELVIEW), depth);
  EXPECT_EQ(matrix_get(GL_MODELVIEW_MATRIX), top);
  // The cell's own box is back as the grid set it.
  EXPECT_FLOAT_EQ(cell(0, 6).box.x2, box.x2);
  EXPECT_FLOAT_EQ(cell(0, 6).box.y2, box.y2);
}

// The whole playlist with its grid and the editor of a trigger, a fade and a
// timeline cell, each saved next to the test binary for a person to look at.
TEST_F(CellPropertyPanel, ScreenshotsOfTheGridAndTheEditor) {
  load_place(0, 250).comment_button.text = "Opening";
  trigger_cell(0, 0, 0);
  zvr_playlistitem& fade = cell(1, 0);
  fade.set_type(playlistitem_fade);
  fade.FadeTargetTime = 1000;
  fade.timer_start = fade.timer_base = 10000;
  set_frame_time(10500.0);
  cell(0, 1).set_type(playlistitem_timeline);
  cell(1, 1).set_type(playlistitem_send_dmx);
  cell(1, 1).CellText = "House lights";
  container_->current_cue = -33;

  char exe[4096] = {0};
  ASSERT_GT(readlink("/proc/self/exe", exe, sizeof exe - 1), 0);
  const wxString build_folder = wxFileName(wxString(exe)).GetPath(wxPATH_GET_VOLUME) + "/..";

  struct {
    const char* name;
    int column, cue;
    int r, g, b;  // the edited cell's type colour, seen in its upper half
  } const shots[] = {
      {"trigger", 0, 0, 46, 204, 113},
      {"fade", 1, 0, 37, 159, 88},  // column 1: a shade darker and slightly translucent
      {"timeline", 0, 1, 0, 64, 128},
  };
  for (const auto& k : shots) {
    SCOPED_TRACE(k.name);
    container_->select_item_at(k.column, k.cue);
    const std::set<std::string> drawn = draw(true);
    const std::string path = (build_folder + "/cell_panel_" + k.name + ".png").ToStdString();
    EXPECT_TRUE(target_->save_png(path)) << path;

    // Grid: the cells of the first row start 4.5 units from the left, one unit below the grid's top.
    const int grid_top = static_cast<int>((30.0f - 1.0f - 3.5f) * 34.0f);
    const auto grid_cell = [&](int c, int q, float fx, float fy) {
      const float scale = 34.0f * playlist_->zoom();
      return target_->pixel(static_cast<int>((4.5f + 9.0f * c + fx * 9.0f) * scale),
                            static_cast<int>(grid_top - (q + 1 - fy) * scale));
    };
    EXPECT_TRUE(near(grid_cell(k.column, k.cue, 0.95f, 0.8f), k.r, k.g, k.b, 4));
    // The running fade's bar: yellow across half its lower edge, not beyond.
    EXPECT_TRUE(near(grid_cell(1, 0, 0.25f, 0.04f), 255, 255, 0));
    EXPECT_FALSE(near(grid_cell(1, 0, 0.75f, 0.04f), 255, 255, 0));

    // Editor: grey labels and controls below the grid, with lettering on them.
    int grey = 0, light = 0;
    for (int y = 2; y < static_cast<int>(9.5f * 34.0f); y += 3)
      for (int x = 2; x < 1018; x += 3) {
        const auto p = target_->pixel(x, y);
        if (near(p, 115, 115, 115)) ++grey;
        if (p[0] > 200 && p[1] > 200 && p[2] > 200) ++light;
      }
    EXPECT_GT(grey, 2000);
    EXPECT_GT(light, 50);
  }
}

}  // namespace
