// The job grid of the encoder window: rebuilt from the job list, read back
// by cell index, with the time estimate of every row.
#include <initializer_list>
#include <mutex>
#include <vector>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "core/modal_answers.h"
#include "standalone_encoder/encoder_frame.h"
#include "standalone_encoder/media_probe.h"

namespace {

// The header texts fill the first row of the sizer, so the cells of the job at index n start at (n
// + 1) * grid_columns: with seven columns, job 0 at cell 7 and job 2 at cell 21.
constexpr int header_cells = zvrse_frame::grid_columns;

wxArrayString translated(std::initializer_list<const char*> entries) {
  wxArrayString out;
  for (const char* entry : entries) out.Add(wxGetTranslation(entry));
  return out;
}

// Looked up in the message catalog once, at the first grid.
const wxArrayString& quality_names() {
  // The position of an entry is the value kept in job.quality and the index into
  // zvrse_encoding_rates, so "Lossless" has to stay at 4. Reordering the entries would change what
  // existing jobs mean.
  static const wxArrayString names = translated({"Fast", "Quality", "High Quality", "Ultra Quality", "Lossless"});
  return names;
}
const wxArrayString& state_names() {
  // The position is the value of job.state, so the order has to match the state constants of
  // compressiontask.
  static const wxArrayString names = translated({"Waiting", "Running", "Disabled", "Ready", "Error"});
  return names;
}
const wxArrayString& rate_names() {
  static const wxArrayString names = translated({"25", "30", "50", "60", "75", "100"});
  return names;
}

// An index outside the entries, such as -1, leaves the choice without a new selection.
void select(wxChoice& choice, int32_t index) {
  if (index >= 0 && index < static_cast<int32_t>(choice.GetCount())) choice.SetSelection(index);
}

// Null for a missing cell and for a control of another type, so a caller that tests the result
// simply passes over such a cell.
template <typename T>
T* cell_window(wxSizer& grid, size_t index) {
  wxSizerItem* const item = grid.GetItem(index);
  return item ? dynamic_cast<T*>(item->GetWindow()) : nullptr;
}

// Shown once the read-back that found the surplus row has finished: a
// modal box inside it would run the event loop while a control of the grid
// is still in use, and a rebuild meanwhile would destroy that control.
void tell_out_of_sync() {
  int answer = 0;
  if (zvr_modal_answers::take_result(answer)) return;
  wxMessageDialog box(nullptr, "GUI and compressor out of sync, please restart", wxMessageBoxCaptionStr,
                      wxOK | wxCENTRE);
  box.ShowModal();
}

}  // namespace

void zvrse_frame::refresh_job_list() {
  // Held across both steps, so the job thread cannot change a state between the read-back and the
  // rebuild. The steps lock it again themselves, which works because the mutex is recursive.
  std::lock_guard<std::recursive_mutex> lock(job_state_.job_mutex);
  // Has to come before the rebuild, which destroys the controls and with them any edit not yet
  // read. Without the status column, the states in the list win over those on screen.
  sync_jobs_from_controls(false);
  rebuild_job_grid();
}

void zvrse_frame::sync_jobs_from_controls(bool with_status) {
  std::lock_guard<std::recursive_mutex> lock(job_state_.job_mutex);
  wxSizer* const grid = job_panel_->GetSizer();
  if (!grid || grid->GetItemCount() <= static_cast<size_t>(header_cells)) return;
  std::vector<compressiontask>& jobs = job_state_.jobs;
  size_t i = 0;
  // Rows and jobs are paired by position only, so edits must be read back before jobs are moved or
  // removed. The index i advances at the status cell, the last of a row: cell 15 is (15 - 7) % 7 =
  // 1, the overwrite box of job 1, and cell 20 is that job's status.
  for (size_t cell = header_cells; cell < grid->GetItemCount(); ++cell) {
    if (i >= jobs.size()) {
      // The job thread wrote back a list without jobs added meanwhile.
      CallAfter(&tell_out_of_sync);
      return;
    }
    compressiontask& job = jobs[i];
    switch ((cell - header_cells) % grid_columns) {
      case 1:
        if (auto* const box = cell_window<wxCheckBox>(*grid, cell)) job.overwrite = box->GetValue();
        break;
      case 2:
        // The choice of a movie row has been emptied, so this stores wxNOT_FOUND (-1), which
        // select() passes over at the next rebuild.
        if (auto* const choice = cell_window<wxChoice>(*grid, cell)) job.fps_index = choice->GetSelection();
        break;
      case 3:
        if (auto* const choice = cell_window<wxChoice>(*grid, cell)) job.quality = choice->GetSelection();
        break;
      case 4:
        // Column 3 has already been read, so the estimate uses the quality now chosen on screen.
        job.estimated_ms = estimate_encoding_time(job);
        if (auto* const text = cell_window<wxStaticText>(*grid, cell))
          text->SetLabel(zvrse_format_time_span(job.estimated_ms));
        break;
      case 6:
        if (with_status) {
          auto* const choice = cell_window<wxChoice>(*grid, cell);
          // Compared with the state shown at the rebuild, not with job.state, so only a change
          // made on screen is stored. If the row was built as Waiting (0) and the job thread has
          // since set Running, the choice still says 0, equals the shown state and leaves Running
          // alone; picking Disabled (2) differs and is written.
          if (choice && i < shown_states_.size() && choice->GetSelection() != shown_states_[i]) {
            job.state = choice->GetSelection();
            shown_states_[i] = job.state;
          }
        }
        ++i;
        break;
      default:  // the file name and the remaining time are never read back
        break;
    }
  }
}

void zvrse_frame::rebuild_job_grid() {
  std::lock_guard<std::recursive_mutex> lock(job_state_.job_mutex);
  int view_x = 0;
  int view_y = 0;
  // Saved in scroll units, as Scroll() takes them at the end, so the list does not jump to the top
  // at each rebuild.
  job_panel_->GetViewStart(&view_x, &view_y);
  Freeze();

  // Copied first: destroying a child takes it out of the live list.
  const wxWindowList children = job_panel_->GetChildren();
  for (wxWindow* child : children) child->Destroy();

  auto* const grid = new wxFlexGridSizer(grid_columns, 0, 10);
  enum { filename, quality, overwrite, fps, estimated, remaining, status };
  const char* const labels[grid_columns] = {"Filename", "Quality", "Overwrite", "FPS",
                                            "Estimated", "Remaining", "Status"};
  for (int i = 0; i < grid_columns; ++i)
    header_texts_[i] = new wxStaticText(job_panel_, wxID_ANY, wxGetTranslation(labels[i]), wxDefaultPosition,
                                        wxDefaultSize, wxALIGN_CENTRE_HORIZONTAL);
  header_texts_[filename]->SetMinSize(wxSize(200, 13));
  for (int narrow : {overwrite, quality, status}) header_texts_[narrow]->SetMinSize(wxSize(70, -1));
  for (int wide : {estimated, remaining}) header_texts_[wide]->SetMinSize(wxSize(100, -1));
  // This order sets the columns on screen, not the order of the enum, which only indexes the
  // labels. It has to match the order of the Add calls in create_job_row() and the case numbers in
  // sync_jobs_from_controls(): overwrite 1, rate 2, quality 3, estimate 4, status 6.
  for (int column : {filename, overwrite, fps, quality, estimated, remaining, status})
    grid->Add(header_texts_[column], 0, wxALL, 2);

  // Set before any row is made, since create_job_row() takes the sizer from the panel. The true
  // deletes the previous sizer.
  job_panel_->SetSizer(grid, true);
  grid->FitInside(job_panel_);

  // Refilled in step with the rows, so that one index serves the row, its job and its shown state.
  shown_states_.clear();
  for (const compressiontask& job : job_state_.jobs) {
    create_job_row(job_panel_, job);
    shown_states_.push_back(job.state);
  }

  Thaw();
  Layout();
  job_panel_->Scroll(view_x, view_y);
}

// The job comes by value: the times worked out below go into the labels only, and the job in the
// list keeps its own.
void zvrse_frame::create_job_row(wxWindow* panel, compressiontask job) {
  std::lock_guard<std::recursive_mutex> lock(job_state_.job_mutex);
  wxSizer* const grid = panel->GetSizer();
  if (!grid) return;

  auto* const name = new wxTextCtrl(panel, wxID_ANY, job.filename, wxDefaultPosition, wxSize(200, -1));
  const wxString no_time = _("No time");
  auto* const estimated = new wxStaticText(panel, wxID_ANY, no_time, wxDefaultPosition, wxDefaultSize,
                                           wxALIGN_CENTRE_HORIZONTAL);
  auto* const remaining = new wxStaticText(panel, wxID_ANY, no_time, wxDefaultPosition, wxDefaultSize,
                                           wxALIGN_CENTRE_HORIZONTAL);
  // Only a waiting job is estimated afresh; in any other state the row shows the estimate stored
  // in the job.
  if (job.state == compressiontask::waiting) {
    job.estimated_ms = estimate_encoding_time(job);
    job.remaining_ms = job.estimated_ms;
  }
  // In every other state the remaining time stays at "No time".
  if (job.state == compressiontask::waiting || job.state == compressiontask::ready)
    remaining->SetLabel(zvrse_format_time_span(job.remaining_ms));
  estimated->SetLabel(zvrse_format_time_span(job.estimated_ms));

  auto* const overwrite = new wxCheckBox(panel, wxID_ANY, wxString());
  overwrite->SetValue(job.overwrite);

  auto* const quality = new wxChoice(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize, quality_names());
  select(*quality, job.quality);
  auto* const status = new wxChoice(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize, state_names());
  select(*status, job.state);
  auto* const rate = new wxChoice(panel, wxID_ANY, wxDefaultPosition, wxSize(60, -1), rate_names());
  select(*rate, job.fps_index);
  // A movie keeps its own frame rate.
  if (!zvrse_is_still_image(job.filename)) {
    rate->Clear();
    rate->Disable();
  }

  grid->Add(name, 0, wxALL, 2);
  grid->Add(overwrite, 0, wxALL, 2);
  grid->Add(rate, 0, wxALL, 2);
  grid->Add(quality, 0, wxALL, 2);
  grid->Add(estimated, 0, wxALL, 5);
  grid->Add(remaining, 0, wxALL, 5);
  grid->Add(status, 0, wxALL, 2);
  grid->FitInside(panel);
}

int32_t zvrse_frame::estimate_encoding_time(const compressiontask& job) {
  std::lock_guard<std::recursive_mutex> lock(job_state_.job_mutex);
  auto known = video_infos_.find(job.filename);
  // Each file is probed until one probe succeeds, then answered from the map. A failed probe gives
  // 0 and is not remembered, so the next estimate tries again. For 1900 frames of 1920 x 1080 at
  // quality 0, the rate of 19 frames per second gives 100000 ms.
  if (known == video_infos_.end()) {
    zvrse_videoinfo info;
    if (!zvrse_probe_video_info(job.filename, info)) return 0;
    known = video_infos_.emplace(job.filename, info).first;
  }
  return zvrse_estimate_ms(known->second, job.quality);
}

void zvrse_frame::remember_video_info(const wxString& path, const zvrse_videoinfo& info) {
  std::lock_guard<std::recursive_mutex> lock(job_state_.job_mutex);
  // Replaces an entry that is already there, unlike the emplace above, so later estimates use the
  // newer values without a probe.
  video_infos_[path] = info;
}
