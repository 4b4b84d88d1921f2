// The questions behind some property edits: a date, a time of day, the row
// comment a jump goes to, and whether to clear the keystone file. A queued
// modal answer stands in for the operator; nothing changes unless the
// dialog ends with OK (Yes for the question).
#include <algorithm>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/datetime.h>
#include <wx/dialog.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

#include "controls/text_buttons.h"
#include "core/messagebox.h"
#include "core/modal_answers.h"
#include "io/timer_dialogs.h"
#include "playlist/cell_property_editor.h"
#include "playlist/playlist_item.h"

namespace {

using ed = zvr_cellpropertyeditor;

wxWindow* top_window() { return wxTheApp ? wxTheApp->GetTopWindow() : nullptr; }

// The row comment to jump to: a combo box of the comments, editable, and OK.
// True on OK with the text in `chosen`. A queued answer gives the result and
// then, for OK, the text as a queued file name (none queued: the text stays).
bool ask_row_comment(const wxArrayString& comments, wxString& chosen) {
  int result = wxID_CANCEL;
  if (zvr_modal_answers::take_result(result, wxID_CANCEL, wxGetTranslation("Select Row Comment"))) {
    if (result != wxID_OK) return false;
    wxString entered;
    if (zvr_modal_answers::take_file(entered)) chosen = entered;
    return true;
  }
  wxDialog dialog(top_window(), wxID_ANY, wxGetTranslation("Enter Cue Comment"));
  dialog.SetTitle(wxGetTranslation("Select Row Comment"));
  auto* outer = new wxBoxSizer(wxVERTICAL);
  auto* group = new wxStaticBoxSizer(wxVERTICAL, &dialog, wxGetTranslation("Enter Cue Comment"));
  auto* combo = new wxComboBox(group->GetStaticBox(), wxID_ANY, chosen, wxDefaultPosition, wxDefaultSize, comments,
                               wxCB_DROPDOWN);
  // Wide enough for the title and a title bar's buttons beside it, and for
  // comments longer than the combo box's own default width.
  const int title_width = dialog.GetTextExtent(dialog.GetTitle()).GetWidth();
  combo->SetMinSize(wxSize(std::max(title_width + 140, 260), -1));
  group->Add(combo, 0, wxEXPAND | wxALL, 5);
  outer->Add(group, 1, wxEXPAND | wxALL, 5);
  outer->Add(new wxButton(&dialog, wxID_OK, wxGetTranslation("OK")), 0, wxALIGN_CENTER | wxALL, 5);
  dialog.SetSizerAndFit(outer);
  if (dialog.ShowModal() != wxID_OK) return false;
  chosen = combo->GetValue();
  return true;
}

}  // namespace

void zvr_playlistitem::edit_condition_date() {
  wxDateTime date = CondDateToken;
  if (!ask_date_from_user(top_window(), date)) return;
  CondDateToken = date;
  ed::date_button->text = date.IsValid() ? date.FormatDate() : wxString();
}

void zvr_playlistitem::edit_condition_time() {
  int64_t millis = CondTimeToken;
  if (!ask_time_from_user(top_window(), millis)) return;
  CondTimeToken = millis;
  ed::time_button->text = wxTimeSpan::Milliseconds(wxLongLong(millis)).Format();
}

void zvr_playlistitem::edit_jump_name() {
  wxString chosen = CondJumpName;
  if (!ask_row_comment(row_comment_choices(), chosen)) return;
  CondJumpName = chosen;
  ed::jump_name_button->text = chosen;
}

void zvr_playlistitem::clear_keystone_file() {
  zvr_messagebox box(top_window(), "Clear entry?", "Clear entry?", wxYES_NO | wxNO_DEFAULT);
  if (box.ShowModal() != wxID_YES) return;
  ed::keystone_file_button->text = wxString();
  KeystoneFilename = wxString();
}
