// The buttons under the event list of the IO settings dialog: moving,
// adding, deleting, copying, re-indexing and clearing lines, loading,
// inserting and saving maps, and the HTML table of the list.
#include <wx/button.h>
#include <wx/filedlg.h>
#include <wx/intl.h>
#include <wx/listctrl.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>

#include "core/logging.h"
#include "core/messagebox.h"
#include "core/modal_answers.h"
#include "core/process_state.h"
#include "io/event_map_operations.h"
#include "io/event_map_operations_reindex_dialog.h"
#include "io/io_base.h"
#include "io/io_settings_dialog.h"

namespace {

// The selected row also takes the focus, so keyboard movement in the list continues from it.
constexpr long selected_and_focused = wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED;

// The box has no parent window and only an OK button; the call returns once it is answered.
void notice(const wxString& message, const wxString& caption) {
  zvr_messagebox box(nullptr, message, caption, wxOK);
  box.ShowModal();
}

// Guards the handlers that go on to need a device. The message goes to the error log and the
// handler then returns with the list untouched.
bool have_device(const zvr_iobase* device) {
  if (device) return true;
  log_error(_("Select IO first"));
  return false;
}

// The state serves as both value and mask, so only these bits are set and the row's other states
// stay. A row outside the list is ignored, which lets callers pass a row without checking the
// list's current length.
void mark_row(wxListCtrl& list, int32_t row, long state) {
  if (row < 0 || row >= list.GetItemCount()) return;
  list.SetItemState(row, state, state);
}

// The device's open dialog, then its own reading of the chosen file. False,
// and nothing read, when the dialog is cancelled or the file does not read;
// the device reports an unreadable file itself.
bool load_into_device(zvr_iobase& device) { return device.load(); }

// The save dialog of "Save HTML"; empty when cancelled.
wxString ask_html_path() {
  // A queued answer supplies the path without opening the file dialog, so the handler can run
  // unattended.
  wxString path;
  if (zvr_modal_answers::take_file(path, _("HTML File"))) return path;
  wxFileDialog dialog(zvr_main_window(), _("HTML File"), wxString(), "ZorvanderEvents.htm", "*.htm",
                      wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
  return dialog.ShowModal() == wxID_OK ? dialog.GetPath() : wxString();
}

}  // namespace

// The list control is rebuilt from lines, which loses nothing because the new rows are in moved.
// Marking walks that local set rather than selected_rows, which is assigned only after the loop,
// so a change to the member during the refresh or the marking cannot disturb the iteration.
void zvr_IOdialog::on_line_up(wxCommandEvent&) {
  if (selected_rows.empty()) return;
  const t_row_set moved = move_selected_lines(lines, selected_rows, -1);
  refresh_event_list();
  for (int32_t row : moved) mark_row(*event_list, row, selected_and_focused);
  selected_rows = moved;
  changed = true;
}

void zvr_IOdialog::on_line_down(wxCommandEvent&) {
  if (selected_rows.empty()) return;
  const t_row_set moved = move_selected_lines(lines, selected_rows, +1);
  refresh_event_list();
  for (int32_t row : moved) mark_row(*event_list, row, selected_and_focused);
  selected_rows = moved;
  changed = true;
}

void zvr_IOdialog::on_add_line(wxCommandEvent&) {
  if (!have_device(current_device)) return;
  // add_line returns the new line's row, which becomes the current one, so pressing the button
  // repeatedly adds lines below each other.
  current_index = add_line(lines, current_index);
  refresh_event_list();
  mark_row(*event_list, current_index, selected_and_focused);
  event_list->EnsureVisible(current_index);
  changed = true;
}

void zvr_IOdialog::on_delete_lines(wxCommandEvent&) {
  if (!have_device(current_device)) return;
  delete_selected_lines(lines, selected_rows);
  // The remaining lines have moved up, so the old row numbers would now name other lines. Both the
  // selection and the current row are dropped before the list is refreshed.
  selected_rows.clear();
  current_index = iodialog_no_line;
  refresh_event_list();
  changed = true;
}

void zvr_IOdialog::on_copy_line(wxCommandEvent&) {
  if (!have_device(current_device)) return;
  if (!copy_line(lines, current_index, current_device->device_tag() == io_tag_dmx)) return;
  // Held in a local so that marking and scrolling use the copy's row even if the refresh changes
  // current_index.
  const int32_t copied = current_index;
  refresh_event_list();
  changed = true;
  mark_row(*event_list, copied, selected_and_focused);
  event_list->EnsureVisible(copied);
}

void zvr_IOdialog::on_clear_all(wxCommandEvent&) {
  if (!have_device(current_device)) return;
  current_index = iodialog_no_line;
  lines.clear();
  refresh_event_list();
  changed = true;
}

// Asks for the first key pair and numbers the selected lines from it. The selection and the
// device's support are both checked before the dialog is shown, and cancelling leaves the lines as
// they were.
void zvr_IOdialog::on_reindex(wxCommandEvent&) {
  if (!have_device(current_device)) return;
  if (selected_rows.empty()) {
    notice("Please select some events", "No events selected");
    return;
  }
  zvr_dialog_getreindex_values dialog(this);
  t_output_address_format format;
  if (!query_output_address_format(*current_device, format)) {
    notice("Not supported", "This IO does not support Re-Indexing");
    return;
  }
  dialog.label_a->SetLabel(format.label_a);
  dialog.label_b->SetLabel(format.label_b);
  // The range is set before the value, because a spin control holds its value within the range it
  // has at that moment.
  dialog.spin_a->SetRange(format.a.minimum, format.a.maximum);
  dialog.spin_a->SetValue(format.a.initial);
  dialog.spin_b->SetRange(format.b.minimum, format.b.maximum);
  dialog.spin_b->SetValue(format.b.initial);
  // The labels have just changed their text, so the sizers must place the controls again.
  dialog.Layout();
  if (dialog.ShowModal() != wxID_OK) return;
  // The values are passed as typed; reindex_lines adds the offsets. On the DMX device a typed
  // universe of 1 is thus stored as keyA 0.
  reindex_lines(lines, selected_rows, format, dialog.spin_a->GetValue(), dialog.spin_b->GetValue());
  refresh_event_list();
  changed = true;
}

void zvr_IOdialog::on_load_map(wxCommandEvent&) {
  if (!have_device(current_device)) return;
  // Cancelled, or a file the device could not read: the list keeps its edits.
  if (!load_into_device(*current_device)) return;
  read_device_map(iodialog_no_line);
  refresh_event_list();
}

void zvr_IOdialog::on_insert_map(wxCommandEvent&) {
  if (!have_device(current_device)) return;
  if (selected_rows.size() != 1) {
    notice("Please select one single insertion point", "No events");
    return;
  }
  // The row is taken before the refresh, and the same number serves as insertion position and as
  // first row of the new block.
  const int32_t at = *selected_rows.begin();
  // Inserting the device's old map after a cancel would only duplicate lines.
  if (!load_into_device(*current_device)) return;
  const int32_t count = read_device_map(at);
  refresh_event_list();
  // With an insertion at row 4 and three lines read, rows 4, 5 and 6 are marked. The selection is
  // then rebuilt to the same rows, so the next operation works on the whole inserted block.
  for (int32_t row = at; row < at + count; ++row) mark_row(*event_list, row, wxLIST_STATE_SELECTED);
  selected_rows.clear();
  for (int32_t row = at; row < at + count; ++row) selected_rows.insert(row);
  changed = true;
}

void zvr_IOdialog::on_save_map(wxCommandEvent&) {
  if (!have_device(current_device)) return;
  // Edits live in lines until they are committed, so the commit must precede the save for the
  // device to have them.
  commit_event_map();
  current_device->save_as();
}

void zvr_IOdialog::on_save_map_html(wxCommandEvent&) {
  if (!have_device(current_device)) return;
  zvr_iobase* device = current_device;
  // The table is made from the editor's lines, uncommitted edits included; the device only
  // supplies the key texts. The lambda's device pointer is needed no longer than this call.
  const wxString document =
      event_map_html(lines, [device](int32_t keyA, int32_t keyB) { return device->key_text(keyA, keyB); });
  const wxString path = ask_html_path();
  if (path.empty()) return;
  if (!write_event_map_html(path, document)) log_error("IO032: Cannot write the HTML file " + path);
}
