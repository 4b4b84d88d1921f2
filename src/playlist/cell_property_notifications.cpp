// What an edit of a shared property control changes in a cell. The container
// hands every edit to each selected cell and stores the one undo checkpoint
// afterwards, so nothing here stores one.
#include <algorithm>

#include "preload/preload_bank.h"
#include "preload/preload_clip.h"
#include "controls/dropdown_choice.h"
#include "controls/extended_slider.h"
#include "controls/integer_control.h"
#include "controls/skinned_buttons.h"
#include "controls/text_buttons.h"
#include "core/undoable.h"
#include "playlist/cell_property_editor.h"
#include "playlist/playlist_container.h"
#include "playlist/playlist_item.h"

namespace {

using ed = zvr_cellpropertyeditor;
using id = zvr_cellpropertyeditor::t_child_id;

// The kinds of notification that can change a cell here. Most controls are read on exactly one of
// them, so when one gesture sends several notifications the others fall through without touching
// the cell.
constexpr int32_t kind_released = 1;
constexpr int32_t kind_double_click = 2;
constexpr int32_t kind_text_edited = 13;
constexpr int32_t kind_number_changed = 19;

// A toggle keeps its state as a float. Above 0.5 is on, so exactly 0.5 still counts as off.
bool toggle_on(const zvr_choice& toggle) { return toggle.getValue() > 0.5f; }

}  // namespace

// Picks the field by control id, then takes the new content from the shared control, not from
// `value`, which only the timeline branch passes on. The control must therefore already hold the
// new state when this is called, and each selected cell given the same edit reads the same
// content. A known id with a kind it does not expect changes nothing.
void zvr_playlistitem::apply_property_edit(int32_t control_id, float value, int32_t kind) {
  const bool number = kind == kind_number_changed;
  const bool released = kind == kind_released;
  const bool edited = kind == kind_text_edited;
  switch (control_id) {
    case id::id_preload_index:
      if (number) set_preload_index(ed::preload_index_control->value);
      break;
    case id::id_text_or_media:
      if (released) PreloadTriggerTextOrMedia = ed::stored_name(*ed::text_or_media_choice, ed::text_or_media_names, PreloadTriggerTextOrMedia);
      break;
    case id::id_title_text:
      if (edited) PreloadTitleTextString = ed::title_text_button->text;
      break;
    case id::id_play_mode:
      if (released) ClipPlayMode = ed::stored_name(*ed::play_mode_choice, ed::play_mode_names, ClipPlayMode);
      break;
    case id::id_trigger_mode:
      if (released) ClipTriggerMode = ed::stored_name(*ed::trigger_mode_choice, ed::trigger_mode_names, ClipTriggerMode);
      break;
    case id::id_start_delay:
      if (number) StartDelay = ed::start_delay_control->value;
      break;
    case id::id_fade_in:
      if (number) FadeInTime = ed::fade_in_control->value;
      break;
    case id::id_fade_out:
      if (number) FadeOutTime = ed::fade_out_control->value;
      break;
    case id::id_repeat_count:
      // Any other kind must leave before the count is read, because the code below can also
      // overwrite the play mode.
      if (!number) break;
      RepeatPlayback = ed::repeat_count_control->value;
      // Repeating needs a looping clip; going back to 0 leaves the mode as it is.
      if (RepeatPlayback > 0) {
        ClipPlayMode = "loop";
        // The mode was changed by code and not by the operator, so the shared drop-down has to be
        // brought in line with it. A count of 3 stores "loop" in the cell and selects it in the
        // list too.
        ed::select_stored(*ed::play_mode_choice, ed::play_mode_names, ClipPlayMode);
      }
      break;
    case id::id_clear_on_end:
      if (released) ClearOnEnd = toggle_on(*ed::clear_on_end_toggle);
      break;
    case id::id_clear_after_fade:
      if (released) ClearAfterFade = toggle_on(*ed::clear_after_fade_toggle);
      break;
    case id::id_io_command:
      if (edited) IOCommand = ed::io_command_button->text;
      break;
    case id::id_dmx_channel:
      if (number) DMXChannel = ed::dmx_channel_control->value;
      break;
    case id::id_dmx_value:
      if (number) DMXValue = ed::dmx_value_control->value;
      break;
    case id::id_midi_device:
      if (number) MIDIDevice = ed::midi_device_control->value;
      break;
    case id::id_midi_channel:
      if (number) MIDIChannel = ed::midi_channel_control->value;
      break;
    case id::id_midi_value:
      if (number) MIDIValue = ed::midi_value_control->value;
      break;
    case id::id_keystone_file:
      if (edited) KeystoneFilename = ed::keystone_file_button->text;
      break;
    case id::id_keystone_clear:
      // Asks first; only Yes empties the stored name and the button's text.
      if (released) clear_keystone_file();
      break;
    case id::id_fade_duration:
      if (number) FadeTargetTime = ed::fade_duration_control->value;
      break;
    case id::id_fade_target:
      // Read on release only, so positions passed while the slider is dragged do not reach the
      // cell.
      if (released) FadeTargetValue = ed::fade_target_slider->getValue();
      break;
    case id::id_date:
      // The dialog method writes both the cell's value and the text on the shared button, and
      // leaves both alone when it is cancelled.
      if (kind == kind_double_click) edit_condition_date();
      break;
    case id::id_time:
      if (kind == kind_double_click) edit_condition_time();
      break;
    case id::id_condition_switch:
      if (released)
        CondSwitchToken = ed::stored_name(*ed::condition_switch_choice, ed::condition_switch_names, CondSwitchToken);
      break;
    case id::id_jump_mode:
      if (released)
        CondBackforthToken = ed::stored_name(*ed::jump_mode_choice, ed::jump_mode_names, CondBackforthToken);
      break;
    case id::id_jump_amount:
      if (!number) break;
      // The amount is held as a number and as a text. Both are written in the same edit so that
      // they cannot describe different jumps.
      CondJumpAmount = ed::jump_amount_control->value;
      CondJumpAmountString = ed::jump_amount_control->pool_text;
      break;
    case id::id_jump_name:
      if (kind == kind_double_click) edit_jump_name();
      break;

    case id::id_rehearsal_in:
    case id::id_rehearsal_out: {
      // PreloadIndex counts from 1 and the bank from 0, so index 1 asks for clip 0. Without a bank
      // or a clip the edit is dropped.
      if (!zvr_preloadbank::instance || !zvr_preloadbank::instance->get_clip(PreloadIndex - 1)) break;
      // Keeping the range in order is part of the edit, not a step of its own.
      const zvr_undo_detail::restore_guard undo_lock;
      if (control_id == id::id_rehearsal_in) {
        const int32_t v = ed::rehearsal_in_control->value;
        // The in point gives way to the out point: with an out point of 5000, entering 7000 stores
        // 5000.
        if (v != RehearsalInTime) RehearsalInTime = std::min(v, RehearsalOutTime);
      } else {
        const int32_t v = ed::rehearsal_out_control->value;
        if (v != RehearsalOutTime) {
          // Here the new value wins and pulls the in point down with it: for a range of 2000 to
          // 5000, entering 1500 gives 1500 to 1500.
          RehearsalOutTime = v;
          if (v < RehearsalInTime) RehearsalInTime = v;
        }
      }
      break;
    }

    case id::id_timeline_duration:
    case id::id_timeline_stop_duration:
    case id::id_timeline_stop_behaviour:
    case id::id_timeline_receiver:
    case id::id_timeline_spline:
    case id::id_timeline_loop_behaviour:
    case id::id_timeline_loop:
      // Id, value and kind go on unfiltered, so the timeline handler has to decide itself which
      // kinds count.
      timeline_panel_changed(control_id, value, kind);
      break;
    default:
      break;
  }
}

// Gives the jump dialog its list, one entry per row in row order. A comment that no longer exists
// becomes an empty entry instead of being skipped, so an entry's position still matches its row.
// Without a container the list is empty.
wxArrayString zvr_playlistitem::row_comment_choices() const {
  wxArrayString texts;
  if (!container) return texts;
  for (const zvr_wptr<zvr_editabletextbutton>& comment : container->row_comments)
    texts.Add(comment ? comment->text : wxString());
  return texts;
}
