// The shared property editor below the grid: one arrangement of the shared
// controls for the cell type the selection has in common.
#include "playlist/cell_property_panel.h"

#include <cmath>

#include <wx/intl.h>

#include "controls/control_drawing.h"
#include "controls/dropdown_choice.h"
#include "controls/extended_slider.h"
#include "controls/integer_control.h"
#include "controls/skinned_buttons.h"
#include "controls/text_buttons.h"
#include "core/matrix_stack.h"
#include "playlist/cell_property_editor.h"
#include "playlist/playlist.h"
#include "playlist/playlist_container.h"
#include "playlist/playlist_item.h"

namespace zvr_cellpropertypanel {

// The locale has to be set before the first call, since a later change of language does not reach
// the kept text. The returned reference stays valid for the rest of the run.
const wxString& select_action_message() {
  static const wxString text = wxGetTranslation("Select Playlist Item Action with Context Menu");
  return text;
}

const wxString& multi_edit_message() {
  static const wxString text = wxGetTranslation("Multi-edit not possible for this selection set.");
  return text;
}

// Sets the colour for each control, so no arrangement depends on what the previous drawing left
// current.
void draw_control(zvr_widget& control) {
  gl_set_color(grey);
  control.draw();
}

// The move is not undone here. A caller that wants to return to the start of the row must open a
// modelview_scope around the whole row.
void draw_control_then_move(zvr_widget& control) {
  draw_control(control);
  matrix_translate(control.get_width(), 0.0f, 0.0f);
}

// The editor lays itself out from its cell's width and height, so the cell's box is enlarged for
// the duration of the call. With a playlist height of 100 and a rehearsal strip of 10, the upper
// edge is set to 70.5. Containers that are null or have no edited cell are skipped.
void draw_property_editors(zvr_playlist& playlist) {
  const float width = playlist.get_width();
  const float height = playlist.get_height() - 19.5f - playlist.rehearsal_panel.get_height();
  for (const auto& owned : playlist.containers) {
    zvr_playlistitem* cell = owned ? owned->edited_cell.get() : nullptr;
    if (!cell) continue;
    // Must be copied before the two setters below overwrite the edges.
    const t_rect4f saved = cell->box;
    cell->set_x2(width);
    cell->set_y2(height);
    try {
      cell->draw_property_editor();
    } catch (...) {
      // Put the box back before the error travels on, or the cell would keep the size of the whole
      // editor area in the grid.
      cell->box = saved;
      throw;
    }
    cell->box = saved;
  }
}

}  // namespace zvr_cellpropertypanel

namespace {

using ed = zvr_cellpropertyeditor;
using namespace zvr_cellpropertypanel;

// The jump amount, or the row comment's name when the cell jumps to a named cue.
zvr_widget& jump_target_control(const zvr_playlistitem& cell) {
  // Compared with the stored token, not with a translated label. Every other token gets the
  // numeric amount.
  if (cell.CondBackforthToken == "Go to") return *ed::jump_name_button;
  return *ed::jump_amount_control;
}

}  // namespace

// All labels are drawn with one shared button, so its text and width last only until the next
// call. Afterwards the position stands at the label's right end, ready for the control that
// belongs to it.
void zvr_playlistitem::draw_property_label(const wxString& label_text, float width) {
  zvr_textbutton& label = *ed::property_label;
  label.text = label_text;
  gl_set_color(grey);
  label.set_x2(width);
  label.draw();
  matrix_translate(label.get_width(), 0.0f, 0.0f);
}

// The type shared by the whole selection, not this cell's own, picks the arrangement; a cell
// without a container is treated as empty. Trigger and timeline have methods of their own, and the
// remaining types are laid out here from the first row downwards.
void zvr_playlistitem::draw_property_editor() {
  modelview_scope editor;
  matrix_translate(0.0f, 0.0f, 0.01f);
  const int32_t type = container ? container->selection_common_type() : playlistitem_empty;
  // Relies on empty being the lowest and mixed the highest type. A type numbered above mixed would
  // draw nothing.
  if (type < playlistitem_empty || type > playlistitem_mixed) return;
  if (type == playlistitem_trigger) {
    draw_trigger_properties();
    return;
  }
  if (type == playlistitem_timeline) {
    draw_timeline_properties();
    return;
  }

  const float W = get_width(), H = get_height();
  modelview_scope first_row;
  // Only after the two returns above, because those methods place themselves from the lower left
  // corner. With H at 10 the first row's base is at 8.75.
  matrix_translate(0.25f, H - 1.25f, 0.0f);
  switch (type) {
    case playlistitem_empty:
      // The 0.5 is a margin of 0.25 on each side.
      draw_property_label(select_action_message(), W - 0.5f);
      break;

    case playlistitem_mixed:
      draw_property_label(multi_edit_message(), W - 0.5f);
      break;

    case playlistitem_fade: {
      zvr_intcontrol& duration = *ed::fade_duration_control;
      zvr_slider_ext& target = *ed::fade_target_slider;
      zvr_choice& clear = *ed::clear_after_fade_toggle;
      {
        modelview_scope row;
        // Label and control together fill W - 0.5: with W at 40 and a control 6 wide, the label
        // gets 33.5.
        draw_property_label(wxGetTranslation("Fade duration time (in ms)"), W - 0.5f - duration.get_width());
        draw_control(duration);
      }
      matrix_translate(0.0f, -(0.25f + duration.get_height()), 0.0f);
      {
        modelview_scope row;
        target.set_x2(W - 0.5f);
        draw_control(target);
      }
      matrix_translate(0.0f, -(0.25f + target.get_height()), 0.0f);
      // Narrower by another 0.25, which the move below uses as a gap, so the toggle still ends
      // level with the rows above.
      draw_property_label(wxGetTranslation("Clear after fade"), W - 0.75f - clear.get_width());
      matrix_translate(0.25f, 0.0f, 0.0f);
      draw_control(clear);
      break;
    }

    case playlistitem_auto_step: {
      // The same control as in the fade arrangement, so the waiting time is also stored in
      // FadeTargetTime.
      zvr_intcontrol& duration = *ed::fade_duration_control;
      zvr_choice2& mode = *ed::jump_mode_choice;
      // The amount's width is reserved even when the name button is drawn, so the label keeps its
      // width when the jump mode changes. The fraction is dropped: widths adding up to 14.6 count
      // as 14.
      const float t = std::trunc(duration.get_width() + mode.get_width() + ed::jump_amount_control->get_width());
      draw_property_label(wxGetTranslation("After ( ms )"), W - 0.95f - t);
      draw_control_then_move(duration);
      draw_control_then_move(mode);
      draw_control(jump_target_control(*this));
      break;
    }

    case playlistitem_clear:
      draw_property_label(wxGetTranslation("This cell will clear running clips in this column"), W - 0.5f);
      break;

    case playlistitem_io_command: {
      zvr_editabletextbutton& command = *ed::io_command_button;
      command.set_x2(W - 0.5f);
      draw_control(command);
      matrix_translate(0.0f, -command.get_height(), 0.0f);
      draw_property_label(
          wxGetTranslation("I/O command - double click and enter eg. 'Keyboard a' or 'Keyboard (space)'"),
          command.get_width());
      break;
    }

    case playlistitem_load_keystone: {
      zvr_filenamebutton& file = *ed::keystone_file_button;
      zvr_deletebutton& clear = *ed::keystone_clear_button;
      // The file button takes what the clear button leaves free, and the note below spans both.
      const float d = clear.get_width();
      {
        modelview_scope row;
        file.set_x2(W - 0.5f - d);
        draw_control_then_move(file);
        draw_control(clear);
      }
      matrix_translate(0.0f, -file.get_height(), 0.0f);
      draw_property_label(wxGetTranslation("This cell loads a keystone file"), d + file.get_width());
      break;
    }

    case playlistitem_time_condition:
    case playlistitem_date_condition: {
      zvr_choice2& condition = *ed::condition_switch_choice;
      zvr_choice2& mode = *ed::jump_mode_choice;
      // The two conditions differ only in the value button and the note.
      const bool time = type == playlistitem_time_condition;
      {
        modelview_scope row;
        draw_control_then_move(condition);
        draw_control_then_move(time ? *ed::time_button : *ed::date_button);
        draw_control_then_move(mode);
        draw_control(jump_target_control(*this));
      }
      // The open lists would cover the note.
      if (!condition.open && !mode.open) {
        matrix_translate(0.0f, -(0.125f + ed::jump_amount_control->get_height()), 0.0f);
        draw_property_label(wxGetTranslation(time ? "This cell is a time-based condition"
                                                  : "This cell is a date-based condition"),
                            W - 0.5f);
      }
      break;
    }

    case playlistitem_send_dmx: {
      zvr_intcontrol& channel = *ed::dmx_channel_control;
      // One width serves both labels, so the value control starts at three times w.
      const float w = channel.get_width();
      draw_property_label(wxGetTranslation("DMX Channel") + ":", w);
      draw_control_then_move(channel);
      draw_property_label(wxGetTranslation("DMX Value") + ":", w);
      draw_control(*ed::dmx_value_control);
      break;
    }

    case playlistitem_send_midi: {
      zvr_intcontrol& device = *ed::midi_device_control;
      const float w = device.get_width();
      draw_property_label(wxGetTranslation("Device") + ":", w);
      draw_control(device);
      // Steps by the device control's width, not by each control's own, to keep all columns on one
      // grid.
      matrix_translate(w, 0.0f, 0.0f);
      draw_property_label(wxGetTranslation("Channel") + ":", w);
      draw_control(*ed::midi_channel_control);
      matrix_translate(w, 0.0f, 0.0f);
      draw_property_label(wxGetTranslation("Value") + ":", w);
      draw_control(*ed::midi_value_control);
      break;
    }

    case playlistitem_stop_timeline: {
      zvr_intcontrol& duration = *ed::timeline_stop_duration_control;
      draw_property_label(wxGetTranslation("Duration time for timeline stop(in ms)"),
                          W - 0.5f - duration.get_width());
      draw_control(duration);
      break;
    }

    default:
      // Types in range without an arrangement leave the area empty.
      break;
  }
}
