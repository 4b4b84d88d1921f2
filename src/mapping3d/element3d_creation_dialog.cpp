/*
 * Asks for a display and an object file in a modal dialog and turns the answer into pixel
 * rectangles. The show function builds one entry per display, fills a fresh dialog, runs it or
 * takes a queued answer, and reads the controls before the dialog is destroyed. The selected row
 * indexes the monitor vector directly, so the entries must keep the vector's order. Display index
 * 0 stands for the render output's size, both in its entry and in the result.
 */
#include "mapping3d/element3d_creation_dialog.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/translation.h>

#include "gl/render_output.h"
#include "core/config.h"
#include "core/modal_answers.h"
#include "core/process_state.h"
#include "core/singleton.h"

zvr_dialog_keystoneelement3D::zvr_dialog_keystoneelement3D()
    : wxDialog(nullptr, wxID_ANY, wxGetTranslation("3D Keystone Element"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE) {
  SetTitle(wxGetTranslation("Enter values"));
  auto* grid = new wxFlexGridSizer(3, 2, 5, 5);
  grid->Add(new wxStaticText(this, wxID_ANY, wxGetTranslation("Monitor:")), 0, wxALIGN_CENTER_VERTICAL);
  // This one row only gives the choice something to show until set_monitor_entries replaces it.
  const wxString placeholder[] = {"xxx"};
  monitor_choice = new wxChoice(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 1, placeholder);
  monitor_choice->SetMinSize(ConvertDialogToPixels(wxSize(150, 11)));
  grid->Add(monitor_choice, 0, wxALL, 5);
  grid->Add(new wxStaticText(this, wxID_ANY, wxGetTranslation("3D Object (.obj)")), 0, wxALIGN_CENTER_VERTICAL);
  file_field = new wxTextCtrl(this, wxID_ANY, "");
  grid->Add(file_field, 0, wxEXPAND);
  // The spacer takes the left cell of the third row, so the browse button lands under the file
  // field.
  grid->Add(20, 20);
  grid->Add(new wxButton(this, browse_id, "..."), 0, wxALIGN_RIGHT | wxALL, 5);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  auto* ok = new wxButton(this, wxID_OK);
  buttons->Add(ok, 0, wxALL, 5);
  buttons->Add(new wxButton(this, wxID_CANCEL), 0, wxALIGN_CENTER_VERTICAL);
  auto* box = new wxBoxSizer(wxVERTICAL);
  box->Add(grid, 1, wxEXPAND | wxALL, 5);
  box->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL);
  SetSizerAndFit(box);
  Layout();
  Centre(wxBOTH);
  ok->SetFocus();
  ok->SetDefault();
  Bind(wxEVT_BUTTON, &zvr_dialog_keystoneelement3D::on_browse, this, browse_id);
  Bind(wxEVT_TEXT, &zvr_dialog_keystoneelement3D::on_text, this);
}

// Clearing also drops the selection, so the caller selects a row afterwards. The cached best size
// still belongs to the old rows and is invalidated before measuring. Each dimension then takes the
// larger value: with a minimum width of 225 and a best width of 310 the choice gets 310.
void zvr_dialog_keystoneelement3D::set_monitor_entries(const std::vector<wxString>& entries) {
  monitor_choice->Clear();
  for (const wxString& entry : entries) monitor_choice->Append(entry);
  monitor_choice->SetMinSize(wxDefaultSize);
  monitor_choice->InvalidateBestSize();
  const wxSize least = ConvertDialogToPixels(wxSize(150, 11));
  const wxSize best = monitor_choice->GetBestSize();
  monitor_choice->SetMinSize(wxSize(std::max(least.x, best.x), std::max(least.y, best.y)));
  GetSizer()->SetSizeHints(this);
  Layout();
  Centre(wxBOTH);
}

void zvr_dialog_keystoneelement3D::on_browse(wxCommandEvent& event) {
  event.Skip();
  wxString chosen;
  if (!zvr_modal_answers::take_file(chosen, wxGetTranslation("SVG or OBJ File"))) {
    const wxFileName current(file_field->GetValue());
    wxFileDialog dialog(zvr_main_window(), wxGetTranslation("SVG or OBJ File"), current.GetPath(), current.GetFullName(),
                        wxGetTranslation("SVG and OBJ files (*.svg;*.obj)|*.svg;*.obj"), wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (dialog.ShowModal() == wxID_OK) chosen = dialog.GetPath();
  }
  // Cancelling the file dialog leaves chosen empty, and the field then keeps its text.
  if (!chosen.IsEmpty()) file_field->SetValue(chosen);
}

std::vector<wxString> creation_monitor_entries(const std::vector<zvr_monitorinfo>& monitors, int render_width,
                                               int render_height) {
  std::vector<wxString> entries;
  for (const zvr_monitorinfo& m : monitors) {
    // Display 0 at the origin with a render size of 1280x720 reads "1: 1280x720 at 0x0 (Dummy, use
    // rendering size)"; display 1 keeps its own size and starts with "2:".
    const bool first = m.index == 0;
    entries.push_back(wxString::Format("%d: %dx%d at %dx%d ", m.index + 1, first ? render_width : m.width,
                                       first ? render_height : m.height, m.x, m.y) +
                      (first ? wxGetTranslation("(Dummy, use rendering size)") : wxString()));
  }
  return entries;
}

bool show_keystone3D_creation_dialog(int default_monitor, const wxString& default_file, int monitor_rect[4],
                                     int render_rect[4], wxString& file) {
  return show_keystone3D_creation_dialog(default_monitor, default_file, monitor_rect, render_rect, file, list_monitors());
}

bool show_keystone3D_creation_dialog(int default_monitor, const wxString& default_file, int monitor_rect[4],
                                     int render_rect[4], wxString& file, const std::vector<zvr_monitorinfo>& monitors) {
  int rw = 1, rh = 1;
  zvr_get_render_size(rw, rh);
  // On the heap because Destroy() deletes it; the selection and the text are copied out before
  // that call.
  auto* dialog = new zvr_dialog_keystoneelement3D;
  dialog->set_monitor_entries(creation_monitor_entries(monitors, rw, rh));
  dialog->file_field->ChangeValue(default_file);
  // A stored display that is gone (fewer displays now) falls back to the first.
  const int count = static_cast<int>(monitors.size());
  // With two displays a default of 1 stays 1, while 2 or -1 gives 0; an empty list selects
  // nothing.
  dialog->monitor_choice->SetSelection(count == 0 ? wxNOT_FOUND : default_monitor >= 0 && default_monitor < count ? default_monitor : 0);
  int result = wxID_CANCEL;
  if (!zvr_modal_answers::take_result(result, wxID_OK, wxGetTranslation("3D Keystone Element"))) result = dialog->ShowModal();
  const int chosen = dialog->monitor_choice->GetSelection();
  const wxString text = dialog->file_field->GetValue();
  dialog->Destroy();
  if (result != wxID_OK) return false;
  zvr_monitorinfo m;
  if (chosen >= 0 && chosen < count) m = monitors[static_cast<std::size_t>(chosen)];
  else m.index = 0;  // no display known: the output as the first display
  // Only width and height are replaced; the position stays the display's own. A second display of
  // 1920x1080 at 1920,0 gives monitor_rect 1920, 0, 1920, 1080 and render_rect 0, 0, 1920, 1080.
  if (m.index == 0) {
    m.width = rw;
    m.height = rh;
  }
  monitor_rect[0] = m.x;
  monitor_rect[1] = m.y;
  monitor_rect[2] = m.width;
  monitor_rect[3] = m.height;
  render_rect[0] = 0;
  render_rect[1] = 0;
  render_rect[2] = m.width;
  render_rect[3] = m.height;
  file = text;
  SingletonAccessor<zvr_config> cfg;
  cfg->set_string("/keystone/", "widget3D_obj_default", text);
  return true;
}
