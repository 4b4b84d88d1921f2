// The container's selection model: the edited cell, the multi-selection, the
// loading of the edited cell into the shared property editor and the common
// cell type of the selection.
#include <algorithm>
#include <cmath>
#include <set>

#include <wx/datetime.h>

#include "preload/preload_bank.h"
#include "preload/preload_clip.h"
#include "controls/dropdown_choice.h"
#include "controls/extended_slider.h"
#include "controls/integer_control.h"
#include "controls/skinned_buttons.h"
#include "controls/text_buttons.h"
#include "core/float_compare.h"
#include "core/undoable.h"
#include "playlist/cell_property_editor.h"
#include "playlist/playlist_container.h"
#include "playlist/playlist_item.h"

namespace {

using ed = zvr_cellpropertyeditor;

// The value limited to the control's present range, then its text refreshed.
void load_clamped(const zvr_wptr<zvr_intcontrol>& control, int32_t v) {
  zvr_intcontrol& c = *control;
  c.value = std::clamp(v, c.min_value, c.max_value);
  c.update_text(19);
}

// A range change that keeps the shown text unless the value had to move.
void set_range_keep(zvr_intcontrol& c, int32_t low, int32_t high, int32_t step) {
  c.min_value = low;
  c.max_value = std::max(low, high);
  c.step = step;
  const int32_t limited = std::clamp(c.value, c.min_value, c.max_value);
  if (limited != c.value) {
    c.value = limited;
    c.update_text(19);
  }
}

void select_by_index(const zvr_wptr<zvr_choice2>& control, int32_t index) {
  zvr_choice2& c = *control;
  if (index < 0 || index >= c.entry_count()) return;
  c.select_index(index);
  c.zvr_widget::value = index;
  c.refresh_rows();
  c.update_shown_text();
}

void set_text(const zvr_wptr<zvr_textbutton>& button, const wxString& text) { button->text = text; }
void set_text(const zvr_wptr<zvr_editabletextbutton>& button, const wxString& text) { button->text = text; }
void set_text(const zvr_wptr<zvr_filenamebutton>& button, const wxString& text) { button->text = text; }

// Length of the cell's preload clip in ms; 0 outside the bank or without a medium.
// A place inside the bank without a clip record is "Null pointer".
double preload_clip_length_ms(int32_t preload_index) {
  const zvr_preloadbank* bank = zvr_preloadbank::instance;
  const int32_t place = preload_index - 1;
  if (!bank || place < 0 || place >= bank->place_count()) return 0.0;
  const zvr_wptr<zvr_preloadclip> clip = bank->get_clip(place);
  return playlistitem_clip_length_ms(*clip);
}

// Both rehearsal controls get the clip's range and the cell's times within it.
void load_rehearsal(const zvr_playlistitem& cell) {
  const double len = preload_clip_length_ms(cell.PreloadIndex);
  const double in_time = cell.RehearsalInTime > len ? len : std::max(0.0, static_cast<double>(cell.RehearsalInTime));
  const double out_time = cell.RehearsalOutTime > len ? len : std::max(static_cast<double>(cell.RehearsalOutTime), in_time);
  double shown_in = in_time, shown_out = out_time;
  if (cell.RehearsalInTime == playlistitem_unset) {
    shown_in = 0.0;
    if (cell.RehearsalOutTime == playlistitem_unset) shown_out = len;
  }
  const int32_t high = static_cast<int32_t>(len);
  for (const zvr_wptr<zvr_intcontrol>* c : {&ed::rehearsal_in_control, &ed::rehearsal_out_control})
    set_range_keep(**c, 0, high, 1000);
  load_clamped(ed::rehearsal_in_control, static_cast<int32_t>(shown_in));
  load_clamped(ed::rehearsal_out_control, static_cast<int32_t>(shown_out));
}

void load_preload_index(const zvr_playlistitem& cell) {
  zvr_intcontrol& c = *ed::preload_index_control;
  c.pool_text = cell.PreloadIndexString;
  load_clamped(ed::preload_index_control, cell.PreloadIndex);
  const int32_t places = zvr_preloadbank::instance ? zvr_preloadbank::instance->place_count() : 0;
  // The editor's whole 1 to 500 in a small bank, every place of a larger
  // one; a value of 0 or below becomes 1.
  set_range_keep(c, 1, std::max(ed::max_preload_index, places), 1);
}

// Date and time texts as the editor shows them: the date in the locale's
// date format, as the date dialog leaves it; an unset date shows nothing.
wxString date_text(const wxDateTime& date) { return date.IsValid() ? date.FormatDate() : wxString(); }
wxString time_text(int64_t ms) { return wxTimeSpan::Milliseconds(wxLongLong(ms)).Format(); }

// The types that are edited one cell at a time.
const std::set<int32_t>& single_edit_types() {
  static const std::set<int32_t> types{playlistitem_load_keystone, playlistitem_time_condition,
                                       playlistitem_date_condition};
  return types;
}

// Keeps the restore counter raised for the load, also when a control is missing.
struct checkpoint_lock {
  checkpoint_lock() { ++undo_in_progress; }
  ~checkpoint_lock() { --undo_in_progress; }
  checkpoint_lock(const checkpoint_lock&) = delete;
  checkpoint_lock& operator=(const checkpoint_lock&) = delete;
};

}  // namespace

void zvr_playlistcontainer::select_item_at(int32_t column, int32_t cue) {
  show_item_properties(get_item(column, cue));
}

void zvr_playlistcontainer::show_item_properties(const zvr_wptr<zvr_playlistitem>& cell) {
  if (selection.count(cell) == 0) selection.clear();
  edited_cell = cell;
  if (zvr_playlistitem* c = cell.get()) {
    {
      checkpoint_lock lock;
      load_cell_into_editor(*c);
    }
    selection.insert(cell);
  }
  checkpoint_if_enabled();
}

void zvr_playlistcontainer::load_cell_into_editor(zvr_playlistitem& cell) {
  const zvr_wptr<zvr_widget> self(static_cast<zvr_widget*>(this));
  // Detached, the controls tell nobody about the values loaded into them.
  ed::attach(zvr_wptr<zvr_widget>(), self);

  ed::clear_on_end_toggle->zvr_widget::value = cell.ClearOnEnd ? 1.0 : 0.0;
  ed::clear_after_fade_toggle->zvr_widget::value = cell.ClearAfterFade ? 1.0 : 0.0;
  ed::select_stored(*ed::play_mode_choice, ed::play_mode_names, cell.ClipPlayMode);
  ed::select_stored(*ed::trigger_mode_choice, ed::trigger_mode_names, cell.ClipTriggerMode);
  ed::select_stored(*ed::text_or_media_choice, ed::text_or_media_names, cell.PreloadTriggerTextOrMedia);
  load_clamped(ed::start_delay_control, cell.StartDelay);
  load_clamped(ed::fade_in_control, cell.FadeInTime);
  load_clamped(ed::fade_out_control, cell.FadeOutTime);
  load_clamped(ed::repeat_count_control, cell.RepeatPlayback);
  load_clamped(ed::dmx_channel_control, cell.DMXChannel);
  load_clamped(ed::dmx_value_control, cell.DMXValue);
  load_clamped(ed::midi_device_control, cell.MIDIDevice);
  load_clamped(ed::midi_channel_control, cell.MIDIChannel);
  load_clamped(ed::midi_value_control, cell.MIDIValue);
  ed::timeline_spline.release();
  ed::timeline_spline = cell.timeline_spline_control;
  load_clamped(ed::timeline_duration_control, cell.TimelineDuration);
  load_clamped(ed::timeline_stop_duration_control, cell.TimelineStopDuration);
  set_text(ed::timeline_receiver_button, cell.TimelineReceiver);
  select_by_index(ed::timeline_loop_behaviour_choice, cell.TimelineCurveType);
  select_by_index(ed::timeline_stop_behaviour_choice, cell.TimelineStopBehavior);
  {
    zvr_choice& loop = *ed::timeline_loop_toggle;
    const double low = loop.value_low, high = loop.value_high;
    const double v = std::clamp(cell.TimelineLoop ? 1.0 : 0.0, std::min(low, high), std::max(low, high));
    loop.zvr_widget::value = fp_eq(high, low) ? 0.0 : (v - low) / (high - low);
  }
  load_rehearsal(cell);
  load_preload_index(cell);
  set_text(ed::title_text_button, cell.PreloadTitleTextString);
  ed::jump_amount_control->pool_text = cell.CondJumpAmountString;
  load_clamped(ed::jump_amount_control, cell.CondJumpAmount);
  set_text(ed::jump_name_button, cell.CondJumpName);
  set_text(ed::io_command_button, cell.IOCommand);
  set_text(ed::keystone_file_button, cell.KeystoneFilename);
  load_clamped(ed::fade_duration_control, cell.FadeTargetTime);
  ed::fade_target_slider->setValue(static_cast<float>(cell.FadeTargetValue));
  set_text(ed::date_button, date_text(cell.CondDateToken));
  set_text(ed::time_button, time_text(cell.CondTimeToken));
  ed::select_stored(*ed::condition_switch_choice, ed::condition_switch_names, cell.CondSwitchToken);
  ed::select_stored(*ed::jump_mode_choice, ed::jump_mode_names, cell.CondBackforthToken);

  ed::attach(self, self);
}

void zvr_playlistcontainer::toggle_selection(const zvr_wptr<zvr_playlistitem>& cell) {
  if (!cell) return;
  if (!edited_cell) {
    show_item_properties(cell);
    return;
  }
  if (selection.count(cell) != 0)
    selection.erase(cell);
  else
    selection.insert(cell);
  checkpoint_if_enabled();
}

int32_t zvr_playlistcontainer::selection_common_type() const {
  if (selection.empty()) return 0;
  const bool several = selection.size() > 1;
  int32_t common = -1;
  for (const zvr_wptr<zvr_playlistitem>& cell : selection) {
    const int32_t type = cell->Type;
    if (common != -1 && type != common) return playlistitem_mixed;
    if (several && single_edit_types().count(type) != 0) return playlistitem_mixed;
    common = type;
  }
  return common;
}
