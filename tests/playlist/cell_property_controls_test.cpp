/*
 * Builds the shared set of property controls and compares what it finds with tables of ids,
 * ranges, lists, widths and hover texts. The controls are static members of the editor, so one set
 * serves the whole process and has to be dropped between tests. Parents are not part of building:
 * a test that looks at them calls attach after build. Settings and entry lists are looked at
 * across several builds, since both are taken over when a set is made.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "controls/dropdown_choice.h"
#include "controls/extended_slider.h"
#include "controls/integer_control.h"
#include "controls/panel.h"
#include "controls/skinned_buttons.h"
#include "controls/text_buttons.h"
#include "controls/textured_buttons.h"
#include "playlist_container_test_support.h"

using namespace zvr_pctest;
using ed = zvr_cellpropertyeditor;

namespace {

// The editor alone: built and torn down by the test, as the cell class does
// with its first and last cell.
class CellPropertyControls : public container_test {
 protected:
  // A set left standing by an earlier test would hide what this test's own build does, and would
  // keep that test's settings. The check on built() allows for the usual case of no set at all.
  void SetUp() override {
    if (ed::built()) ed::teardown();
  }
  // Runs after a failed ASSERT too, so a test that stops half way does not hand its set to the
  // next one.
  void TearDown() override {
    if (ed::built()) ed::teardown();
  }
  // As standard strings a whole list can be compared in one EXPECT_EQ, which prints both sides
  // when they differ. Order and repeated entries count.
  static std::vector<std::string> texts(const wxArrayString& list) {
    std::vector<std::string> out;
    for (const wxString& s : list) out.push_back(s.ToStdString());
    return out;
  }
};

// A parent that remembers the child id each control reports with.
class id_recorder : public zvr_widget {
 public:
  int32_t get_type_id() const override { return 22; }
};

// The control is given as the address of the editor's static handle, so the loop follows whatever
// the handle refers to at that moment. The two flags stand for pool_enabled and time_mode.
struct t_number_row {
  const char* name;
  const zvr_wptr<zvr_intcontrol>* control;
  int id;
  float width;  // 0: the class's own
  int low, high, step;
  const char* hover;
  bool pool, time;
};

// Both arguments of attach are the same recorder here, so this test shows that the number controls
// got a parent but not which of the two it was; the test of the choices passes two different ones.
TEST_F(CellPropertyControls, NumberControlsHaveTheirIdsRangesWidthsAndHoverTexts) {
  ed::build();
  id_recorder parent;
  const zvr_wptr<zvr_widget> p(static_cast<zvr_widget*>(&parent));
  ed::attach(p, p);
  // The six rows with 100000 and 250 depend on the fade time settings: these are the limits
  // expected when a test stores none. FadeTimeSettingsAreReadWhenTheSetIsBuilt checks the same six
  // with other values, so a control that joins or leaves that group changes both tests.
  const t_number_row rows[] = {
      {"start delay", &ed::start_delay_control, 5, 5, 0, 100000, 250, "The start delay for the clip media", false, true},
      {"fade in", &ed::fade_in_control, 6, 5, 0, 100000, 250, "The fade in time for the clip media", false, true},
      {"fade out", &ed::fade_out_control, 7, 5, 0, 100000, 250, "The fade out time for the clip media", false, true},
      {"rehearsal in", &ed::rehearsal_in_control, 27, 5, 0, 100000, 250, "The rehearsal in time for the clip media",
       false, true},
      {"rehearsal out", &ed::rehearsal_out_control, 28, 5, 0, 100000, 250,
       "The rehearsal out time for the clip media", false, true},
      {"preload index", &ed::preload_index_control, 0, 5, 1, 500, 1, "The index of the preload triggered by this cell",
       true, false},
      {"repeat", &ed::repeat_count_control, 8, 5, 0, 100, 1, "Repeat the playback", false, false},
      {"fade duration", &ed::fade_duration_control, 19, 6, 0, 100000, 250, "", false, true},
      {"dmx channel", &ed::dmx_channel_control, 12, 5, 0, 255, 1, "DMX Channel", false, false},
      {"dmx value", &ed::dmx_value_control, 13, 5, 0, 255, 1, "DMX Value", false, false},
      {"midi device", &ed::midi_device_control, 14, 2.75f, 0, 127, 1, "MIDI Device", false, false},
      {"midi channel", &ed::midi_channel_control, 15, 2.75f, 0, 127, 1, "MIDI Channel", false, false},
      {"midi value", &ed::midi_value_control, 16, 2.75f, 0, 127, 1, "MIDI Value", false, false},
      {"jump amount", &ed::jump_amount_control, 25, 6.725f, 0, 500, 1, "", true, false},
      {"timeline duration", &ed::timeline_duration_control, 29, 5, 0, 86400000, 1000, "Duration for the timeline",
       false, true},
      {"timeline stop", &ed::timeline_stop_duration_control, 30, 5, 0, 60000, 1000, "Duration to stop the timeline",
       false, true},
  };
  for (const t_number_row& r : rows) {
    SCOPED_TRACE(r.name);
    zvr_intcontrol& c = **r.control;
    EXPECT_EQ(c.child_index, r.id);
    EXPECT_EQ(c.parent.get(), &parent);
    // The right edge stands for the width, which fits a box that starts at 0.
    EXPECT_FLOAT_EQ(c.box.x2, r.width);
    EXPECT_EQ(c.min_value, r.low);
    EXPECT_EQ(c.max_value, r.high);
    EXPECT_EQ(c.step, r.step);
    // The cast picks the label held by zvr_widget, whatever the derived class may declare under
    // that name.
    EXPECT_EQ(static_cast<zvr_widget&>(c).label, r.hover);
    EXPECT_EQ(c.pool_enabled, r.pool);
    EXPECT_EQ(c.time_mode, r.time);
    // Only the preload index starts above 0: its range begins at 1.
    EXPECT_EQ(c.value, r.low);
  }
}

// Parent and container are two objects, so a control attached to the wrong one fails. Swapped
// arguments to attach would fail nearly all the rows.
TEST_F(CellPropertyControls, ChoicesTogglesAndButtonsHaveTheirIdsListsAndWidths) {
  ed::build();
  id_recorder parent, container;
  ed::attach(zvr_wptr<zvr_widget>(static_cast<zvr_widget*>(&parent)),
             zvr_wptr<zvr_widget>(static_cast<zvr_widget*>(&container)));
  // The row count is listed apart from the entries because the two can differ: trigger mode has
  // four entries but a row_count of 3.
  struct {
    const char* name;
    const zvr_wptr<zvr_choice2>* control;
    int id;
    float width;
    std::vector<std::string> entries;
    uint32_t rows;
    const char* hover;
  } const choices[] = {
      {"play mode", &ed::play_mode_choice, 3, 0, {"loop", "oneshot"}, 2, ""},
      {"trigger mode", &ed::trigger_mode_choice, 4, 0, {"default", "auto", "manual", "manual, end clip"}, 3, ""},
      {"text or media", &ed::text_or_media_choice, 1, 7, {"media", "text"}, 2, ""},
      {"condition switch", &ed::condition_switch_choice, 23, 6.725f, {"Before", "After"}, 2,
       "Behaviour: choose either 'when' or 'until'"},
      {"jump mode", &ed::jump_mode_choice, 24, 6.725f, {"Go back", "Go forward", "Go to"}, 3, ""},
      {"stop behaviour", &ed::timeline_stop_behaviour_choice, 31, 7,
       {"stop at last value", "jump to end", "continue to end", "go fast to end"}, 4,
       "Stop behaviour for the timeline"},
      {"loop behaviour", &ed::timeline_loop_behaviour_choice, 34, 7, {"keep", "repeat", "bounce"}, 3,
       "Loop behaviour"},
  };
  for (const auto& k : choices) {
    SCOPED_TRACE(k.name);
    zvr_choice2& c = **k.control;
    EXPECT_EQ(c.child_index, k.id);
    // The media/text choice reports to the container, whatever the parent.
    EXPECT_EQ(c.parent.get(), k.id == 1 ? &container : &parent);
    // Play mode and trigger mode have 0 in the table, which leaves their width unchecked.
    if (k.width > 0) {
      EXPECT_FLOAT_EQ(c.box.x2, k.width);
    }
    // Fatal on purpose: the next line dereferences elements, and a null there would end the whole
    // run instead of this test.
    ASSERT_NE(c.elements, nullptr);
    EXPECT_EQ(texts(*c.elements), k.entries);
    EXPECT_EQ(c.row_count, k.rows);
    EXPECT_EQ(c.selected, 0);
    EXPECT_EQ(static_cast<zvr_widget&>(c).label, k.hover);
  }

  // These controls are of several classes, so the table keeps plain zvr_widget pointers. They are
  // taken by get() while the table is initialised, which is why it has to stand after build, and
  // they are good only as long as this set is.
  struct {
    const char* name;
    zvr_widget* control;
    int id;
    float width;  // 0: the class's own
    const char* hover;
  } const others[] = {
      {"clear on end", ed::clear_on_end_toggle.get(), 9, 1, ""},
      {"clear after fade", ed::clear_after_fade_toggle.get(), 10, 1, ""},
      {"timeline loop", ed::timeline_loop_toggle.get(), 35, 1, "Loop the timeline"},
      {"title", ed::title_text_button.get(), 2, 7, "Title Text"},
      {"io command", ed::io_command_button.get(), 11, 10, "IO Command"},
      {"keystone file", ed::keystone_file_button.get(), 17, 9, "Keystone file to load"},
      {"keystone clear", ed::keystone_clear_button.get(), 18, 0, ""},
      {"date", ed::date_button.get(), 21, 6.725f, "Doubleclick to enter a date"},
      {"time", ed::time_button.get(), 22, 6.725f, "Doubleclick to enter a time"},
      {"jump name", ed::jump_name_button.get(), 26, 8.725f, ""},
      {"timeline receiver", ed::timeline_receiver_button.get(), 32, 15, "Receiver for the timeline"},
      {"fade target", ed::fade_target_slider.get(), 20, 0, ""},
  };
  for (const auto& k : others) {
    SCOPED_TRACE(k.name);
    ASSERT_NE(k.control, nullptr);
    EXPECT_EQ(k.control->child_index, k.id);
    EXPECT_EQ(k.control->parent.get(), &parent);
    if (k.width > 0) {
      EXPECT_FLOAT_EQ(k.control->box.x2, k.width);
    }
    EXPECT_EQ(k.control->label, k.hover);
  }
  // The toggles start switched off.
  for (const zvr_wptr<zvr_choice>* t :
       {&ed::clear_on_end_toggle, &ed::clear_after_fade_toggle, &ed::timeline_loop_toggle})
    EXPECT_DOUBLE_EQ((*t)->getValue(), 0.0);
  EXPECT_EQ(ed::timeline_loop_toggle->resize_flags, 4);
  EXPECT_EQ(ed::keystone_file_button->file_type, "Keystone files (*.zvrkeystone2)|*.zvrkeystone2");
  EXPECT_EQ(ed::fade_target_slider->label_text, "Fade target value");
  EXPECT_FALSE(ed::property_label->press_feedback);
  EXPECT_EQ(ed::property_label->font_size, 18);
  // Controls that only draw are nobody's children.
  EXPECT_FALSE(ed::property_label->parent);
  EXPECT_FALSE(ed::preview_button->parent);
  EXPECT_FALSE(ed::timeline_panel->parent);
  // Both toggles have the same skin rectangle, 371 - 308 = 63 wide and 64 - 0 = 64 high.
  for (const zvr_wptr<zvr_choice>* t : {&ed::clear_on_end_toggle, &ed::timeline_loop_toggle}) {
    EXPECT_EQ((*t)->skin_x1, 308u);
    EXPECT_EQ((*t)->skin_x2, 371u);
    EXPECT_EQ((*t)->skin_y1, 0u);
    EXPECT_EQ((*t)->skin_y2, 64u);
  }
}

// A top edge of 7 together with a height of 7 also fixes the lower edge at 0. For the width only
// the difference of the edges is checked, so the left edge may lie anywhere.
TEST_F(CellPropertyControls, TheTimelinePanelIsFifteenBySevenAndOnlyItsWidthResizes) {
  ed::build();
  const zvr_panel& p = *ed::timeline_panel;
  EXPECT_FLOAT_EQ(p.box.x2 - p.box.x1, 15.0f);
  EXPECT_FLOAT_EQ(p.box.y2, 7.0f);
  EXPECT_FLOAT_EQ(p.box.y2 - p.box.y1, 7.0f);
  EXPECT_FALSE(p.show_scrollbar);
  EXPECT_FALSE(p.fix_width);
  EXPECT_TRUE(p.fix_height);
  EXPECT_FLOAT_EQ(p.resize_limits.x2, 15.0f);
  EXPECT_FLOAT_EQ(p.resize_limits.y2, 7.0f);
}

// The settings have to be stored before build, because a standing control keeps the limits it was
// made with: it still has 2000 after the setting becomes 5000, and the new limit needs teardown
// and build.
TEST_F(CellPropertyControls, FadeTimeSettingsAreReadWhenTheSetIsBuilt) {
  set_grid_setting("max_fade_time", 2000);
  set_grid_setting("max_fade_time_step", 100);
  ed::build();
  for (const zvr_wptr<zvr_intcontrol>* c : {&ed::start_delay_control, &ed::fade_in_control, &ed::fade_out_control,
                                            &ed::fade_duration_control, &ed::rehearsal_in_control,
                                            &ed::rehearsal_out_control}) {
    EXPECT_EQ((*c)->max_value, 2000);
    EXPECT_EQ((*c)->step, 100);
  }
  // A change shows only after the set is built again.
  set_grid_setting("max_fade_time", 5000);
  EXPECT_EQ(ed::fade_in_control->max_value, 2000);
  ed::teardown();
  ed::build();
  EXPECT_EQ(ed::fade_in_control->max_value, 5000);
}

// The entry lists are static and could outlive the controls that show them. If building only
// appended, play mode would count 4 entries after the second build without a teardown, not 2.
TEST_F(CellPropertyControls, RebuildingListsEveryEntryOnce) {
  ed::build();
  ed::teardown();
  EXPECT_FALSE(ed::built());
  EXPECT_FALSE(ed::fade_in_control);
  // Emptied by teardown itself, before any new build could do it. The stop and loop behaviour
  // lists are covered by their counts further down.
  for (const wxArrayString* l : {&ed::play_mode_list, &ed::trigger_mode_list, &ed::condition_switch_list,
                                 &ed::jump_mode_list, &ed::text_or_media_list})
    EXPECT_TRUE(l->IsEmpty());
  ed::build();
  ed::build();  // a second build replaces the set rather than adding to it
  EXPECT_EQ(ed::play_mode_list.GetCount(), 2u);
  EXPECT_EQ(ed::trigger_mode_list.GetCount(), 4u);
  EXPECT_EQ(ed::condition_switch_list.GetCount(), 2u);
  EXPECT_EQ(ed::jump_mode_list.GetCount(), 3u);
  EXPECT_EQ(ed::stop_behaviour_list.GetCount(), 4u);
  EXPECT_EQ(ed::loop_behaviour_list.GetCount(), 3u);
  EXPECT_EQ(ed::text_or_media_list.GetCount(), 2u);
}

}  // namespace
