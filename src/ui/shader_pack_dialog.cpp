/*
 * Builds the list of effect packs, lets names be toggled in that list, and runs a download beside
 * it with its own progress window. A toggle changes the row's text only: zvr_run_shader_manager
 * hands rows() to apply_pack_names after OK, then calls rescan. update_shaders starts a worker
 * thread for the transfer while the main thread keeps handling events. The two share a row queue
 * under a mutex, a done flag and the progress window's keep_going, and window calls stay on the
 * main thread.
 */
#include "ui/shader_pack_dialog.h"

#include <chrono>
#include <mutex>
#include <thread>
#include <utility>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/listctrl.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/utils.h>

#include "core/config.h"
#include "core/dialog_position.h"
#include "core/logging.h"
#include "core/modal_answers.h"
#include "core/singleton.h"
#include "ui/shader_pack_download.h"

namespace {

// The preset of the host box: "shader_pack_host" under "/update/".
wxString default_download_host() {
  SingletonAccessor<zvr_config> cfg;
  return cfg->get_string("/update/", "shader_pack_host", "https://packs.zorvander.org");
}

std::string bytes(const wxString& s) { return std::string(s.utf8_str()); }

}  // namespace

zvr_dialog_shaders::zvr_dialog_shaders(wxWindow* parent, const wxString& folder)
    : wxDialog(parent, wxID_ANY, "Shaders", wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE,
               window_name),
      folder_(folder) {
  SetTitle("Shader Management");
  auto* column = new wxBoxSizer(wxVERTICAL);
  group_ = new wxStaticBoxSizer(wxHORIZONTAL, this,
                                "Installed Shaders (Effects). Doubleclick to toggle activation. (r)");
  // The panel's parent is the static box itself, as wxWidgets wants for controls shown inside one.
  panel_ = new wxPanel(group_->GetStaticBox());
  list_ = new wxListCtrl(panel_, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxBORDER_SUNKEN);
  auto* panel_sizer = new wxBoxSizer(wxVERTICAL);
  panel_sizer->Add(list_, 1, wxEXPAND);
  panel_->SetSizer(panel_sizer);
  group_->Add(panel_, 1, wxEXPAND);
  column->Add(group_, 1, wxEXPAND | wxALL, 5);

  auto* host_row = new wxBoxSizer(wxHORIZONTAL);
  update_button_ = new wxButton(this, wxID_ANY, "Update Shaders From");
  const wxString preset = default_download_host();
  host_box_ = new wxComboBox(this, wxID_ANY, preset, wxDefaultPosition, wxSize(300, -1));
  host_box_->Append(preset);
  host_box_->SetSelection(0);
  host_row->Add(update_button_, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
  host_row->Add(host_box_, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
  column->Add(host_row, 0, wxALIGN_CENTER | wxALL, 5);

  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  ok_button_ = new wxButton(this, wxID_OK);
  cancel_button_ = new wxButton(this, wxID_CANCEL);
  buttons->Add(ok_button_, 0, wxALL, 5);
  buttons->Add(cancel_button_, 0, wxALL, 5);
  column->Add(buttons, 0, wxALIGN_CENTER | wxALL, 5);
  ok_button_->SetDefault();
  ok_button_->SetFocus();
  SetSizer(column);

  list_->ClearAll();
  list_->InsertColumn(0, "Shader name");
  list_->InsertColumn(1, "active/inactive/system");
  // listed_ grows in step with the list, so row i of the list belongs to listed_[i]. rows() relies
  // on this: sorting or removing rows would have to change both.
  for (const wxString& name : list_shader_packs(folder_)) {
    const long row = list_->InsertItem(list_->GetItemCount(), name);
    list_->SetItem(row, 1, shader_pack_listed_state(folder_, name));
    listed_.push_back(name);
  }
  // The widths are set after the rows are in, since autosizing measures the texts present at the
  // time of the call.
  list_->SetColumnWidth(1, wxLIST_AUTOSIZE_USEHEADER);
  list_->SetColumnWidth(0, wxLIST_AUTOSIZE);

  list_->Bind(wxEVT_LIST_ITEM_ACTIVATED, &zvr_dialog_shaders::on_toggle_activation, this);
  update_button_->Bind(wxEVT_BUTTON, &zvr_dialog_shaders::on_update_shaders, this);
  SetSize(900, 500);
  Centre();
  // Comes after Centre(), which would otherwise override the position.
  SetPosition(dialog_position("Shader"));
}

// Turns "a.fxpack" into "_a.fxpack" or back, in the name column only; no file is touched. An index
// outside the list is ignored, and a name toggle_pack_name refuses keeps its text.
void zvr_dialog_shaders::toggle_row(long row) {
  if (row < 0 || row >= list_->GetItemCount()) return;
  wxString toggled;
  if (toggle_pack_name(list_->GetItemText(row, 0), toggled)) list_->SetItemText(row, toggled);
}

void zvr_dialog_shaders::on_toggle_activation(wxListEvent& event) {
  toggle_row(event.GetIndex());
  event.Skip();
}

// Pairs each name as first listed with the name the row shows now. apply_pack_names needs both:
// the difference tells it that the operator toggled the row.
std::vector<t_pack_list_row> zvr_dialog_shaders::rows() const {
  std::vector<t_pack_list_row> out;
  for (long i = 0; i < list_->GetItemCount(); ++i)
    out.push_back({listed_[static_cast<std::size_t>(i)], list_->GetItemText(i, 0)});
  return out;
}

wxString zvr_dialog_shaders::host_text() const { return host_box_->GetValue(); }
void zvr_dialog_shaders::set_host_text(const wxString& host) { host_box_->SetValue(host); }
long zvr_dialog_shaders::row_count() const { return list_->GetItemCount(); }
wxString zvr_dialog_shaders::row_state(long row) const { return list_->GetItemText(row, 1); }

void zvr_dialog_shaders::on_update_shaders(wxCommandEvent& event) {
  update_shaders();
  event.Skip();
}

// Returns only when the worker has ended, so the locals it uses by reference outlive it. Events
// are handled meanwhile, so other handlers of the program can run inside this call.
void zvr_dialog_shaders::update_shaders() {
  // The host is read once, before events are handled again: editing the box during the download
  // does not change where the packs come from.
  const wxString host = host_text();
  zvr_dialog_downloading progress(this, host);
  // Show, not ShowModal: control must come back here to start the worker and run the loop below.
  progress.Show();
  update_button_->Disable();  // no second download inside this one
  const wxBusyCursor busy;

  // The transfer runs beside the main thread, which keeps drawing the
  // output and handles "Cancel" while it waits for the rows.
  std::mutex rows_mutex;
  std::vector<t_pack_row> rows;  // under rows_mutex: filled by the worker, emptied here
  std::atomic<bool> done{false};
  t_pack_download_result result;  // the worker's until done
  // Plain byte strings made on the main thread, so the worker touches neither the window nor its
  // wxString members.
  const std::string host_bytes = bytes(host), folder = bytes(folder_);
  std::thread worker([&] {
    result = download_shader_packs(host_bytes, folder, progress.keep_going, [&](const t_pack_row& row) {
      const std::lock_guard<std::mutex> lock(rows_mutex);
      rows.push_back(row);
    });
    // Set last, after result is complete: the main thread takes it as the sign to stop waiting.
    done = true;
  });
  auto take_rows = [&] {
    // The rows are swapped out under the lock and shown after it is released, so the worker does
    // not wait for the list control to draw.
    std::vector<t_pack_row> taken;
    {
      const std::lock_guard<std::mutex> lock(rows_mutex);
      taken.swap(rows);
    }
    for (const t_pack_row& r : taken)
      progress.add_row(wxString::FromUTF8(r.name.c_str()), wxString::FromUTF8(r.status.c_str()));
  };
  while (!done) {
    // With true, a call made while another yield is already running returns quietly instead of
    // raising an assertion.
    if (wxTheApp) wxTheApp->Yield(true);
    take_rows();
    // The pause keeps the loop from taking a whole processor core; rows and clicks wait about 10
    // ms more at most for it.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Must come before result is read and before any local goes: destroying a thread that is still
  // joinable ends the program.
  worker.join();
  // Once more, for rows the worker added between the loop's last take and its end.
  take_rows();
  if (!result.error.empty()) log_error(wxString::FromUTF8(result.error.c_str()));
  if (result.aborted) log_error("Download aborted");
  update_button_->Enable();
}

zvr_dialog_downloading::zvr_dialog_downloading(wxWindow* parent, const wxString& host)
    : wxDialog(parent, wxID_ANY, wxGetTranslation("Downloading, please be patient ..."), wxDefaultPosition,
               wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxSTAY_ON_TOP, window_name) {
  SetTitle("Updating shaders ... ");
  auto* group = new wxStaticBoxSizer(wxVERTICAL, this, "Downloading from " + host);
  list_ = new wxListCtrl(group->GetStaticBox(), wxID_ANY, wxDefaultPosition, wxDefaultSize,
                         wxLC_REPORT | wxBORDER_SUNKEN);
  list_->InsertColumn(0, "Shader name                  ");
  list_->InsertColumn(1, "Success");
  group->Add(list_, 1, wxEXPAND | wxALL, 5);
  // The Cancel identifier: the close box stops the download as the button does.
  auto* cancel = new wxButton(group->GetStaticBox(), wxID_CANCEL, wxGetTranslation("Cancel"));
  group->Add(cancel, 0, wxALIGN_CENTER | wxALL, 5);
  cancel->Bind(wxEVT_BUTTON, &zvr_dialog_downloading::on_cancel, this);
  SetSizer(group);
  SetSize(410, 320);
}

void zvr_dialog_downloading::add_row(const wxString& name, const wxString& status) {
  const long row = list_->InsertItem(list_->GetItemCount(), name);
  list_->SetItem(row, 1, status);
  // Scrolls to the newest row, so a long list shows the pack just finished.
  list_->EnsureVisible(row);
}

long zvr_dialog_downloading::row_count() const { return list_->GetItemCount(); }
wxString zvr_dialog_downloading::row_status(long row) const { return list_->GetItemText(row, 1); }

void zvr_dialog_downloading::on_cancel(wxCommandEvent& event) {
  // The flag is read between packs, and the request for a pack does not carry it: a transfer under
  // way runs to its own end, and update_shaders waits for that.
  keep_going = false;
  Hide();  // the download's end destroys it
  event.Skip();
}

void zvr_run_shader_manager(wxWindow* parent, const wxString& folder, const std::function<void()>& rescan) {
  zvr_dialog_shaders dialog(parent, folder);
  // A remote action opens no window: it takes Cancel, and nothing changes.
  int result = wxID_CANCEL;
  if (!zvr_modal_answers::take_result(result, wxID_CANCEL, "Shader Management")) result = dialog.ShowModal();
  // Leaving without OK drops the toggles and the position. Packs that update_shaders fetched stay
  // in the folder, as they are written during the download.
  if (result != wxID_OK) return;
  const wxPoint at = dialog.GetPosition();
  {
    // The inner block releases the configuration accessor before the renames and the rescan run.
    SingletonAccessor<zvr_config> cfg;
    cfg->set_int("/dialogShader/", "posx", at.x);
    cfg->set_int("/dialogShader/", "posy", at.y);
  }
  // Before rescan, which is to find the files under their new names.
  apply_pack_names(folder, dialog.rows());
  // An empty function would throw when called, so a caller may pass none.
  if (rescan) rescan();
}
