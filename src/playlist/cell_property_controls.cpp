/*
 * Creates, configures, connects and deletes the one set of controls with which playlist cells are
 * edited, all of it held in static members. A build first creates every control, then sets ranges,
 * widths, hover texts and drop-down lists, since those steps reach the controls through the static
 * pointers. Attaching gives the controls a parent and the child id they report with; the teardown
 * deletes them and then empties the lists they pointed at. Two helpers translate between a
 * drop-down's selected index and the untranslated name a cell stores, which works only while each
 * shown list has the order of its name table.
 */
#include "playlist/cell_property_editor.h"

#include <algorithm>
#include <stdexcept>

#include <wx/intl.h>

#include "controls/dropdown_choice.h"
#include "controls/extended_slider.h"
#include "controls/integer_control.h"
#include "controls/panel.h"
#include "controls/skinned_buttons.h"
#include "controls/spline_control.h"
#include "controls/text_buttons.h"
#include "controls/textured_buttons.h"
#include "core/config.h"
#include "core/singleton.h"
#include "widgets/widget_registry.h"

// These starting values equal the fallbacks in build(), which overwrites both from the
// configuration each time it runs.
int32_t zvr_cellpropertyeditor::max_fade_time = 100000;
int32_t zvr_cellpropertyeditor::max_fade_time_step = 250;

// Static storage keeps the addresses of these lists valid for the drop-downs that are given them.
// The entries are translated when they are added, so a change of language shows after the next
// build.
wxArrayString zvr_cellpropertyeditor::condition_switch_list;
wxArrayString zvr_cellpropertyeditor::jump_mode_list;
wxArrayString zvr_cellpropertyeditor::stop_behaviour_list;
wxArrayString zvr_cellpropertyeditor::loop_behaviour_list;
wxArrayString zvr_cellpropertyeditor::play_mode_list;
wxArrayString zvr_cellpropertyeditor::trigger_mode_list;
wxArrayString zvr_cellpropertyeditor::text_or_media_list;

// All of these are empty until the first build. A new control needs a definition here, a create()
// in build() and a delete_control() in teardown(), and a line in attach() if it is to report
// changes.
zvr_wptr<zvr_choice> zvr_cellpropertyeditor::clear_on_end_toggle;
zvr_wptr<zvr_choice> zvr_cellpropertyeditor::clear_after_fade_toggle;
zvr_wptr<zvr_choice2> zvr_cellpropertyeditor::play_mode_choice;
zvr_wptr<zvr_choice2> zvr_cellpropertyeditor::trigger_mode_choice;
zvr_wptr<zvr_choice2> zvr_cellpropertyeditor::text_or_media_choice;
zvr_wptr<zvr_editabletextbutton> zvr_cellpropertyeditor::title_text_button;
zvr_wptr<zvr_intcontrol> zvr_cellpropertyeditor::start_delay_control;
zvr_wptr<zvr_intcontrol> zvr_cellpropertyeditor::fade_in_control;
zvr_wptr<zvr_intcontrol> zvr_cellpropertyeditor::fade_out_control;
zvr_wptr<zvr_intcontrol> zvr_cellpropertyeditor::rehearsal_in_control;
zvr_wptr<zvr_intcontrol> zvr_cellpropertyeditor::rehearsal_out_control;
zvr_wptr<zvr_intcontrol> zvr_cellpropertyeditor::preload_index_control;
zvr_wptr<zvr_intcontrol> zvr_cellpropertyeditor::repeat_count_control;
zvr_wptr<zvr_intcontrol> zvr_cellpropertyeditor::fade_duration_control;
zvr_wptr<zvr_slider_ext> zvr_cellpropertyeditor::fade_target_slider;
zvr_wptr<zvr_textbutton> zvr_cellpropertyeditor::property_label;
zvr_wptr<zvr_editabletextbutton> zvr_cellpropertyeditor::io_command_button;
zvr_wptr<zvr_intcontrol> zvr_cellpropertyeditor::dmx_channel_control;
zvr_wptr<zvr_intcontrol> zvr_cellpropertyeditor::dmx_value_control;
zvr_wptr<zvr_intcontrol> zvr_cellpropertyeditor::midi_device_control;
zvr_wptr<zvr_intcontrol> zvr_cellpropertyeditor::midi_channel_control;
zvr_wptr<zvr_intcontrol> zvr_cellpropertyeditor::midi_value_control;
zvr_wptr<zvr_texturedbutton> zvr_cellpropertyeditor::preview_button;
zvr_wptr<zvr_filenamebutton> zvr_cellpropertyeditor::keystone_file_button;
zvr_wptr<zvr_deletebutton> zvr_cellpropertyeditor::keystone_clear_button;
zvr_wptr<zvr_choice2> zvr_cellpropertyeditor::condition_switch_choice;
zvr_wptr<zvr_textbutton> zvr_cellpropertyeditor::date_button;
zvr_wptr<zvr_textbutton> zvr_cellpropertyeditor::time_button;
zvr_wptr<zvr_choice2> zvr_cellpropertyeditor::jump_mode_choice;
zvr_wptr<zvr_intcontrol> zvr_cellpropertyeditor::jump_amount_control;
zvr_wptr<zvr_textbutton> zvr_cellpropertyeditor::jump_name_button;
zvr_wptr<zvr_intcontrol> zvr_cellpropertyeditor::timeline_duration_control;
zvr_wptr<zvr_intcontrol> zvr_cellpropertyeditor::timeline_stop_duration_control;
zvr_wptr<zvr_editabletextbutton> zvr_cellpropertyeditor::timeline_receiver_button;
zvr_wptr<zvr_choice2> zvr_cellpropertyeditor::timeline_stop_behaviour_choice;
zvr_wptr<zvr_choice2> zvr_cellpropertyeditor::timeline_loop_behaviour_choice;
zvr_wptr<zvr_choice> zvr_cellpropertyeditor::timeline_loop_toggle;
zvr_wptr<zvr_panel> zvr_cellpropertyeditor::timeline_panel;
zvr_wptr<zvr_splinecontrol> zvr_cellpropertyeditor::timeline_spline;


namespace {

using ed = zvr_cellpropertyeditor;

// Points the class-wide pointer at a new control, letting go of the old one.
template <class T, class... A>
void create(zvr_wptr<T>& slot, A... args) {
  // The slot is a weak pointer, so letting go of it does not delete the old control; that is the
  // work of delete_control, which is why build() runs the teardown first when a set exists.
  slot.release();
  slot = zvr_wptr<T>(new T(args...));
}

// Stores the range and clamps the value into it; the text is rebuilt only
// when the clamp moved the value, so a control keeps what it showed otherwise.
void set_range(const zvr_wptr<zvr_intcontrol>& control, int32_t low, int32_t high, int32_t step) {
  // low must not exceed high, as std::clamp requires. A control that holds 0 and is given the
  // range 1 to 500 moves to 1 and gets a new text; one that holds 7 keeps both.
  zvr_intcontrol& c = *control;
  c.min_value = low;
  c.max_value = high;
  c.step = step;
  const int32_t clamped = std::clamp(c.value, low, high);
  if (clamped != c.value) {
    c.value = clamped;
    c.update_text(19);
  }
}

template <class T>
void set_width(const zvr_wptr<T>& control, float width) {
  control->set_x2(width);
}

// The hover text is the control's label; a text button shows it on the
// status line in place of its text, and so does a choice's shown text.
void set_hover_of(zvr_widget& control, const wxString& text) { control.set_label(text); }
// The overload is chosen at compile time from the type of the slot, not from the object: a text
// button held through a pointer to zvr_widget would get the plain version and keep its status line
// as it was.
void set_hover_of(zvr_textbutton& control, const wxString& text) {
  control.set_label(text);
  control.status_shows_label = true;
}
// Has to stand below the text button version: the inner call picks among the overloads declared so
// far, and with the plain one alone the shown text would get its label but not the status line
// flag.
void set_hover_of(zvr_choice2& control, const wxString& text) {
  control.set_label(text);
  set_hover_of(control.shown_text, text);
}

// The text is the English key of the translation catalogue; wxGetTranslation returns it unchanged
// when there is no entry. It is looked up once, when the control is built.
template <class T>
void set_hover(const zvr_wptr<T>& control, const char* text) {
  set_hover_of(*control, wxGetTranslation(text));
}

// Appends and never clears, so the list has to be empty beforehand, or its entries appear twice.
void fill(wxArrayString& list, std::initializer_list<const char*> entries) {
  for (const char* e : entries) list.Add(wxGetTranslation(e));
}

// Takes a whole name table, with its size deduced, so the list gets one entry per stored name in
// the same order. stored_name and select_stored rely on that: entry i of the list stands for
// names[i].
template <std::size_t N>
void fill(wxArrayString& list, const char* const (&entries)[N]) {
  for (const char* e : entries) list.Add(wxGetTranslation(e));
}

// The choice gets the address of the list, not a copy to own, so the list must outlive it and must
// not be emptied while the choice exists. The row count limits what is visible at once, not what
// can be chosen.
void give_list(const zvr_wptr<zvr_choice2>& choice, wxArrayString& list, uint32_t rows) {
  choice->set_elements(&list);
  choice->set_visible_rows(rows);
}

// The slot is emptied before the delete, so code that runs during the destructor does not find the
// dying control through it. A control that has already gone is skipped, which lets the teardown
// run on a partly built set or twice in a row.
template <class T>
void delete_control(zvr_wptr<T>& slot) {
  if (T* c = slot.get()) {
    slot.release();
    delete c;
  }
  slot.release();
}

}  // namespace

// One control answers for the whole set. During a build this therefore turns true when the preload
// index control is created, with others still to come, and during a teardown it turns false before
// the last control is deleted.
bool zvr_cellpropertyeditor::built() { return static_cast<bool>(preload_index_control); }

void zvr_cellpropertyeditor::build() {
  // A second build would leave the first set's controls behind and list every entry twice.
  if (built()) teardown();
  // Step 1: creation in table order.
  create(clear_on_end_toggle, toggle_skin[0], toggle_skin[1], toggle_skin[2], toggle_skin[3]);
  create(clear_after_fade_toggle, toggle_skin[0], toggle_skin[1], toggle_skin[2], toggle_skin[3]);
  create(play_mode_choice);
  create(trigger_mode_choice);
  create(text_or_media_choice);
  create(title_text_button);
  create(start_delay_control, 2);
  create(fade_in_control, 2);
  create(fade_out_control, 2);
  create(rehearsal_in_control, 2);
  create(rehearsal_out_control, 2);
  create(preload_index_control, 1);
  create(repeat_count_control, 0);
  create(fade_duration_control, 2);
  create(fade_target_slider);
  create(property_label);
  // The label is drawn, not edited: it has no child id and attach() leaves it out.
  property_label->font_size = 18;
  property_label->text = wxString();
  property_label->press_feedback = false;
  // One button paints every label: its text is the last one painted, not
  // the one under the pointer, so the status line gets its empty hover text.
  property_label->status_shows_label = true;
  create(io_command_button);
  create(dmx_channel_control, 0);
  create(dmx_value_control, 0);
  create(midi_device_control, 0);
  create(midi_channel_control, 0);
  create(midi_value_control, 0);
  create(preview_button);
  // The string is a wxWidgets file filter, a description and a pattern parted by a bar, so a
  // translation may change the description but has to keep the bar and the pattern.
  create(keystone_file_button, wxGetTranslation(keystone_file_type));
  create(keystone_clear_button);
  create(condition_switch_choice);
  create(date_button);
  date_button->font_size = 18;
  create(time_button);
  time_button->font_size = 18;
  create(jump_mode_choice);
  create(jump_amount_control, 1);
  create(jump_name_button);
  jump_name_button->font_size = 18;
  create(timeline_duration_control, 2);
  create(timeline_stop_duration_control, 2);
  create(timeline_receiver_button);
  create(timeline_stop_behaviour_choice);
  create(timeline_loop_behaviour_choice);
  create(timeline_loop_toggle, toggle_skin[0], toggle_skin[1], toggle_skin[2], toggle_skin[3]);
  create(timeline_panel);

  // Step 2: DMX values are bytes, MIDI values seven bits.
  for (const auto* c : {&dmx_channel_control, &dmx_value_control}) set_range(*c, 0, 255, 1);
  // The braced list holds the addresses of the slots, which spares copying the weak pointers. It
  // compiles only for slots of one type, so a control of another class needs a call of its own.
  for (const auto* c : {&midi_device_control, &midi_channel_control, &midi_value_control})
    set_range(*c, 0, 127, 1);

  // Step 3: read once per build, so a changed setting shows after the set is rebuilt.
  {
    // Has to come before the time ranges below, which use both values. The accessor lives just for
    // these two reads.
    SingletonAccessor<zvr_config> cfg;
    max_fade_time = cfg->get_int("/windows/misc/playlistgrid", "max_fade_time", 100000);
    max_fade_time_step = cfg->get_int("/windows/misc/playlistgrid", "max_fade_time_step", 250);
  }
  // Six time controls share the configured range. With the defaults it runs from 0 to 100000 in
  // steps of 250, which makes 400 steps.
  for (const auto* c : {&start_delay_control, &fade_in_control, &fade_out_control, &fade_duration_control,
                        &rehearsal_in_control, &rehearsal_out_control})
    set_range(*c, 0, max_fade_time, max_fade_time_step);

  // Step 4.
  set_range(timeline_duration_control, 0, 86400000, 1000);
  set_range(timeline_stop_duration_control, 0, 60000, 1000);
  // The index counts from 1 while the places of the bank count from 0: a file dropped into place 0
  // is stored in its cell as index 1. The upper end of 500 thus stands for place 499.
  set_range(preload_index_control, 1, max_preload_index, 1);
  set_range(repeat_count_control, 0, 100, 1);

  // Step 5.
  set_hover(repeat_count_control, "Repeat the playback");
  // The slider takes its text in label_text and not through set_hover.
  fade_target_slider->label_text = wxGetTranslation("Fade target value");

  // Step 6.
  set_width(clear_on_end_toggle, 1.0f);
  set_width(clear_after_fade_toggle, 1.0f);
  for (const auto* c : {&start_delay_control, &fade_in_control, &fade_out_control, &preload_index_control,
                        &rehearsal_in_control, &rehearsal_out_control, &dmx_channel_control,
                        &dmx_value_control, &repeat_count_control})
    set_width(*c, 5.0f);
  for (const auto* c : {&midi_device_control, &midi_channel_control, &midi_value_control})
    set_width(*c, 2.75f);
  set_width(io_command_button, 10.0f);
  set_width(keystone_file_button, 9.0f);
  set_width(timeline_duration_control, 5.0f);
  set_width(timeline_stop_duration_control, 5.0f);
  set_width(timeline_receiver_button, 15.0f);
  set_width(timeline_stop_behaviour_choice, 7.0f);
  set_width(timeline_loop_behaviour_choice, 7.0f);
  set_width(timeline_loop_toggle, 1.0f);
  timeline_loop_toggle->resize_flags = 4;

  // Step 7: the frame of the timeline's curve, 15 x 7, only its width can change.
  {
    zvr_panel& p = *timeline_panel;
    p.set_x2(1.0f);
    p.set_y2(7.0f);
    p.resize_limits = {0.0f, 0.0f, 15.0f, 7.0f};
    // Drawn 15 wide; the resize corner folds it back to the 1 of the base box.
    p.box.x2 = p.box.x1 + 15.0f;
    // The height is measured down from the upper edge: with y2 at 0, y1 becomes -7. The base box
    // takes the same lower edge, so folding the panel changes its width and leaves its height
    // alone.
    p.box.y1 = p.box.y2 - 7.0f;
    p.base_box.y1 = p.box.y1;
    // Read from the box, so it must follow the two changes to the box above. With x1 at 2 and y2
    // at 0 the pivot is at 17, -7, the lower right corner of the drawn frame.
    p.resize_pivot.transX = p.box.x2;
    p.resize_pivot.transY = p.box.y1;
    p.show_scrollbar = false;
    // Goes with the flag below: the width stays free for the resize corner, while the height is
    // held at 7.
    p.fix_width = false;
    p.fix_height = true;
  }

  // Step 8.
  fill(condition_switch_list, condition_switch_names);
  give_list(condition_switch_choice, condition_switch_list, 2);
  // Index 0 is "Go back", 1 "Go forward" and 2 "Go to". A new entry belongs in the name table,
  // from which both this list and the stored names follow.
  fill(jump_mode_list, jump_mode_names);
  give_list(jump_mode_choice, jump_mode_list, 3);

  // Step 9.
  set_range(jump_amount_control, 0, 500, 1);
  for (const auto* c : {&condition_switch_choice, &jump_mode_choice}) set_width(*c, 6.725f);
  set_width(date_button, 6.725f);
  set_width(time_button, 6.725f);
  set_width(jump_amount_control, 6.725f);
  set_width(jump_name_button, 8.725f);

  // Step 10.
  set_hover(condition_switch_choice, "Behaviour: choose either 'when' or 'until'");
  set_hover(date_button, "Doubleclick to enter a date");
  set_hover(time_button, "Doubleclick to enter a time");
  set_hover(start_delay_control, "The start delay for the clip media");
  set_hover(fade_in_control, "The fade in time for the clip media");
  set_hover(fade_out_control, "The fade out time for the clip media");
  set_hover(preload_index_control, "The index of the preload triggered by this cell");
  set_hover(rehearsal_in_control, "The rehearsal in time for the clip media");
  set_hover(rehearsal_out_control, "The rehearsal out time for the clip media");
  set_hover(dmx_channel_control, "DMX Channel");
  set_hover(dmx_value_control, "DMX Value");
  set_hover(midi_device_control, "MIDI Device");
  set_hover(midi_channel_control, "MIDI Channel");
  set_hover(midi_value_control, "MIDI Value");
  set_hover(io_command_button, "IO Command");
  set_hover(keystone_file_button, "Keystone file to load");
  set_hover(timeline_duration_control, "Duration for the timeline");
  set_hover(timeline_stop_duration_control, "Duration to stop the timeline");
  set_hover(timeline_receiver_button, "Receiver for the timeline");
  set_hover(timeline_stop_behaviour_choice, "Stop behaviour for the timeline");
  set_hover(timeline_loop_behaviour_choice, "Loop behaviour");
  set_hover(timeline_loop_toggle, "Loop the timeline");

  // Step 11: these two lists are emptied here, the other five by the teardown.
  stop_behaviour_list.Clear();
  // There is no name table for this list or the loop behaviours, so stored_name and select_stored
  // cannot serve these two choices; what identifies an entry is its position, and reordering the
  // words changes the meaning of an index.
  fill(stop_behaviour_list, {"stop at last value", "jump to end", "continue to end", "go fast to end"});
  give_list(timeline_stop_behaviour_choice, stop_behaviour_list, 4);
  loop_behaviour_list.Clear();
  fill(loop_behaviour_list, {"keep", "repeat", "bounce"});
  give_list(timeline_loop_behaviour_choice, loop_behaviour_list, 3);
  fill(play_mode_list, play_mode_names);
  give_list(play_mode_choice, play_mode_list, 2);
  fill(trigger_mode_list, trigger_mode_names);
  // Three rows for four entries: the last is reached with the scroll bar.
  give_list(trigger_mode_choice, trigger_mode_list,
            std::min<uint32_t>(static_cast<uint32_t>(trigger_mode_list.GetCount()), 3));
  // Filled from its table like the play and trigger modes, so index 0 stands for "media" and index
  // 1 for "text" in every language.
  fill(text_or_media_list, text_or_media_names);
  give_list(text_or_media_choice, text_or_media_list, 2);
  set_width(text_or_media_choice, 7.0f);

  // Step 12.
  set_hover(title_text_button, "Title Text");
  set_width(title_text_button, 7.0f);
}

// Deletes what build() created, in the same order. A control left out here would outlive its set,
// because the next create() lets go of the slot without deleting what it pointed to.
void zvr_cellpropertyeditor::teardown() {
  // The choices point at the lists: they go before the lists are emptied.
  delete_control(clear_on_end_toggle);
  delete_control(clear_after_fade_toggle);
  delete_control(play_mode_choice);
  delete_control(trigger_mode_choice);
  delete_control(text_or_media_choice);
  delete_control(title_text_button);
  delete_control(start_delay_control);
  delete_control(fade_in_control);
  delete_control(fade_out_control);
  delete_control(rehearsal_in_control);
  delete_control(rehearsal_out_control);
  delete_control(preload_index_control);
  delete_control(repeat_count_control);
  delete_control(fade_duration_control);
  delete_control(fade_target_slider);
  delete_control(property_label);
  delete_control(io_command_button);
  delete_control(dmx_channel_control);
  delete_control(dmx_value_control);
  delete_control(midi_device_control);
  delete_control(midi_channel_control);
  delete_control(midi_value_control);
  delete_control(preview_button);
  delete_control(keystone_file_button);
  delete_control(keystone_clear_button);
  delete_control(condition_switch_choice);
  delete_control(date_button);
  delete_control(time_button);
  delete_control(jump_mode_choice);
  delete_control(jump_amount_control);
  delete_control(jump_name_button);
  delete_control(timeline_duration_control);
  delete_control(timeline_stop_duration_control);
  delete_control(timeline_receiver_button);
  delete_control(timeline_stop_behaviour_choice);
  delete_control(timeline_loop_behaviour_choice);
  delete_control(timeline_loop_toggle);
  delete_control(timeline_panel);
  // The spline belongs to its timeline cell; only the reference goes.
  timeline_spline.release();
  // build() appends to these five without clearing them. Left full, the play modes would show four
  // entries after the next build, and choosing the third, index 2, would be outside the two stored
  // names and give the fallback.
  play_mode_list.Clear();
  trigger_mode_list.Clear();
  condition_switch_list.Clear();
  jump_mode_list.Clear();
  text_or_media_list.Clear();
}

namespace {

// An empty slot is passed over, so attaching before a build, or after a control has gone, does
// nothing for that control. An empty parent is handed on as it is, which detaches the control.
template <class T>
void attach_one(const zvr_wptr<T>& control, const zvr_wptr<zvr_widget>& parent, int32_t id) {
  if (T* c = control.get()) c->set_parent(parent, id);
}

}  // namespace

// The ids come from the enumeration and do not follow the creation order, so each control is
// paired with its id by hand; a wrong pair would make the container take the change for another
// setting. The property label, the preview button and the timeline panel have no id and are not
// attached here.
void zvr_cellpropertyeditor::attach(const zvr_wptr<zvr_widget>& parent, const zvr_wptr<zvr_widget>& container) {
  attach_one(clear_on_end_toggle, parent, id_clear_on_end);
  attach_one(clear_after_fade_toggle, parent, id_clear_after_fade);
  attach_one(play_mode_choice, parent, id_play_mode);
  attach_one(trigger_mode_choice, parent, id_trigger_mode);
  // The media/text choice is shown for the container even while values are loaded.
  attach_one(text_or_media_choice, container, id_text_or_media);
  // From here on the controls follow the parent argument again: with an empty one they report to
  // nobody, so a caller can load a cell's values into them without the changes being taken for
  // edits.
  attach_one(title_text_button, parent, id_title_text);
  attach_one(start_delay_control, parent, id_start_delay);
  attach_one(fade_in_control, parent, id_fade_in);
  attach_one(fade_out_control, parent, id_fade_out);
  attach_one(rehearsal_in_control, parent, id_rehearsal_in);
  attach_one(rehearsal_out_control, parent, id_rehearsal_out);
  attach_one(preload_index_control, parent, id_preload_index);
  attach_one(repeat_count_control, parent, id_repeat_count);
  attach_one(fade_duration_control, parent, id_fade_duration);
  attach_one(fade_target_slider, parent, id_fade_target);
  attach_one(io_command_button, parent, id_io_command);
  attach_one(dmx_channel_control, parent, id_dmx_channel);
  attach_one(dmx_value_control, parent, id_dmx_value);
  attach_one(midi_device_control, parent, id_midi_device);
  attach_one(midi_channel_control, parent, id_midi_channel);
  attach_one(midi_value_control, parent, id_midi_value);
  attach_one(keystone_file_button, parent, id_keystone_file);
  attach_one(keystone_clear_button, parent, id_keystone_clear);
  attach_one(condition_switch_choice, parent, id_condition_switch);
  attach_one(date_button, parent, id_date);
  attach_one(time_button, parent, id_time);
  attach_one(jump_mode_choice, parent, id_jump_mode);
  attach_one(jump_amount_control, parent, id_jump_amount);
  attach_one(jump_name_button, parent, id_jump_name);
  attach_one(timeline_duration_control, parent, id_timeline_duration);
  attach_one(timeline_stop_duration_control, parent, id_timeline_stop_duration);
  attach_one(timeline_receiver_button, parent, id_timeline_receiver);
  attach_one(timeline_stop_behaviour_choice, parent, id_timeline_stop_behaviour);
  attach_one(timeline_loop_behaviour_choice, parent, id_timeline_loop_behaviour);
  attach_one(timeline_loop_toggle, parent, id_timeline_loop);
  // The timeline spline stays the child of its own cell, which made it.
}

// Returns the English name whatever the drop-down shows. With the play modes, selected 1 gives
// "oneshot"; -1, or an index of 2 or more, gives the fallback, so the table is not read out of
// bounds.
wxString zvr_cellpropertyeditor::stored_name(const zvr_choice2& choice, const char* const* names, std::size_t count,
                                             const wxString& fallback) {
  if (choice.selected < 0 || static_cast<std::size_t>(choice.selected) >= count) return fallback;
  return names[choice.selected];
}

// The comparison is exact and case-sensitive, so a translated text does not match. The check
// against entry_count() skips an entry the choice does not hold, for instance before its list is
// given. Without a match select_index is not called, and the choice keeps the selection it had
// from the cell shown before.
void zvr_cellpropertyeditor::select_stored(zvr_choice2& choice, const char* const* names, std::size_t count,
                                           const wxString& name) {
  for (std::size_t i = 0; i < count; ++i)
    if (name == names[i] && static_cast<int32_t>(i) < choice.entry_count()) choice.select_index(static_cast<int32_t>(i));
}
