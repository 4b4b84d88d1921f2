/*
 * Builds the encoder's window, starts the job thread and links the two. Menu, button and drop
 * actions change the shared job state; the thread's events come back through the event table and
 * are handled on the main thread as status texts, a grid cell, an error box or a rebuilt list. Run
 * and Pause only flip the atomic `running` flag, while the job list, current job and last error
 * are touched under `job_mutex`. The destructor ends the thread before the state it reads goes
 * away.
 */
#include "standalone_encoder/encoder_frame.h"

#include <mutex>

#include <wx/button.h>
#include <wx/filedlg.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/thread.h>
#include <wx/tokenzr.h>

#include "core/modal_answers.h"
#include "standalone_encoder/encoder_droptarget.h"
#include "standalone_encoder/encoding_job_thread.h"
#include "standalone_encoder/media_probe.h"

namespace {

// Status field 1 tells the run state and the job thread's progress.
constexpr int run_field = 1;

// The paths the operator chose in the open dialog; false when cancelled. A
// queued answer holds the paths one a line.
bool choose_videos(wxWindow* parent, wxArrayString& paths) {
  // A queued answer takes the place of the dialog. wxTOKEN_STRTOK skips empty lines, so "a\n\nb"
  // gives two paths, and an answer with no path in it counts as cancelled.
  wxString answer;
  if (zvr_modal_answers::take_file(answer)) {
    wxStringTokenizer lines(answer, "\n", wxTOKEN_STRTOK);
    while (lines.HasMoreTokens()) paths.Add(lines.GetNextToken());
    return !paths.empty();
  }
  wxFileDialog dialog(parent, _("Any Video File"), wxString(), wxString(), _("*.*"), wxFD_OPEN | wxFD_MULTIPLE);
  if (dialog.ShowModal() != wxID_OK) return false;
  dialog.GetPaths(paths);
  return true;
}

}  // namespace

// Command events travel up from child windows, so the wxID_ANY entries for choices and check boxes
// also catch the controls in the job panel, whatever their ids. A jobs-changed event is taken only
// when it carries id_jobs_changed.
wxBEGIN_EVENT_TABLE(zvrse_frame, wxFrame)
  EVT_MENU(zvrse_frame::id_open_video, zvrse_frame::on_open_video)
  EVT_MENU(zvrse_frame::id_quit, zvrse_frame::on_quit)
  EVT_BUTTON(zvrse_frame::id_run, zvrse_frame::on_run)
  EVT_BUTTON(zvrse_frame::id_pause, zvrse_frame::on_pause)
  EVT_COMMAND(wxID_ANY, zvrse_evt_status_text, zvrse_frame::on_status_text)
  EVT_COMMAND(wxID_ANY, zvrse_evt_remaining_text, zvrse_frame::on_remaining_text)
  EVT_COMMAND(wxID_ANY, zvrse_evt_job_error, zvrse_frame::on_job_error)
  EVT_COMMAND(wxID_ANY, zvrse_evt_all_done, zvrse_frame::on_all_done)
  EVT_COMMAND(zvrse_frame::id_jobs_changed, zvrse_evt_jobs_changed, zvrse_frame::on_jobs_changed)
  EVT_CHOICE(wxID_ANY, zvrse_frame::on_job_control_changed)
  EVT_CHECKBOX(wxID_ANY, zvrse_frame::on_job_control_changed)
wxEND_EVENT_TABLE()

zvrse_frame::zvrse_frame(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                         const wxSize& size)
    : wxFrame(parent, id, title, pos, size, wxDEFAULT_FRAME_STYLE) {
  job_panel_ = new wxScrolled<wxPanel>(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                       wxBORDER_SIMPLE | wxHSCROLL | wxVSCROLL);

  auto* const file_menu = new wxMenu;
  file_menu->Append(id_open_video, _("Open Video\tCTRL+O"));
  file_menu->Append(id_quit, _("Quit"));
  file_menu->AppendSeparator();
  file_menu->AppendCheckItem(id_show_errors, _("Show Errors"));
  auto* const menu_bar = new wxMenuBar;
  menu_bar->Append(file_menu, _("File"));
  SetMenuBar(menu_bar);

  CreateStatusBar(3);

  // The first header row, until the first job turns it into the rebuilt grid.
  const wxString first_labels[grid_columns] = {_("Filename"),  _("Quality"),   _("Fps"),   _("Overwrite"),
                                               _("Estimated"), _("Remaining"), _("Status")};
  for (int i = 0; i < grid_columns; ++i) {
    const long style = i == 3 ? 0 : wxALIGN_CENTRE_HORIZONTAL;
    header_texts_[i] = new wxStaticText(job_panel_, wxID_ANY, first_labels[i], wxDefaultPosition, wxDefaultSize,
                                        style);
  }

  run_button_ = new wxButton(this, id_run, _("Run"));
  pause_button_ = new wxButton(this, id_pause, _("Pause"));

  // The panel, header texts and buttons must exist by now, since layout_controls() puts them into
  // sizers; the size set in setup_window() comes before the centring.
  setup_window();
  layout_controls();

  // The panel takes ownership of the drop target.
  job_panel_->SetDropTarget(new zvrse_droptarget(*this));

  // FFmpeg 5 registers its formats and codecs itself: nothing to do before a probe.
  compress_thread_ = std::make_unique<zvrse_compressthread>(this, job_state_);
  // The priority is set between Create and Run, so the thread has it from its first step. If
  // either call fails, `thread_started_` stays false and the window opens without a working job
  // thread.
  if (compress_thread_->Create() == wxTHREAD_NO_ERROR) {
    compress_thread_->SetPriority(wxPRIORITY_MIN);
    thread_started_ = compress_thread_->Run() == wxTHREAD_NO_ERROR;
  }
  if (!thread_started_) {
    wxLogError("zvrencoder: the job thread could not be started");
  }

  job_state_.running = false;
  SetStatusText(wxString::Format("CPU Cores: %d", wxThread::GetCPUCount()), 2);
}

zvrse_frame::~zvrse_frame() {
  // A joinable thread's Delete waits until it has left its loop.
  if (thread_started_) compress_thread_->Delete();
  // A thread that never ran is not waited for, only freed.
  compress_thread_.reset();
}

void zvrse_frame::setup_window() {
  SetTitle(_("Video Batch Encoder"));
  SetSize(900, 450);
  // The first field takes the width left over by the two fixed ones. The "CPU Count" text in the
  // third is replaced by the real number at the end of the constructor.
  const int widths[3] = {-1, 200, 200};
  SetStatusWidths(3, widths);
  const wxString texts[3] = {_("zvrencoder"), _("Idle"), _("CPU Count")};
  for (int i = 0; i < GetStatusBar()->GetFieldsCount() && i < 3; ++i) SetStatusText(texts[i], i);
  job_panel_->SetScrollRate(10, 10);
}

void zvrse_frame::layout_controls() {
  auto* const column = new wxBoxSizer(wxVERTICAL);
  column->Add(job_panel_, 1, wxEXPAND);
  auto* const buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->Add(run_button_, 0, wxALL, 2);
  buttons->Add(pause_button_, 0, wxALL, 2);
  column->Add(buttons, 0, wxALIGN_CENTRE_HORIZONTAL);

  // The seven header texts fill cells 0 to 6; on_remaining_text() relies on this row of
  // grid_columns cells coming first.
  auto* const grid = new wxFlexGridSizer(2, grid_columns, 0, 5);
  for (wxStaticText* header : header_texts_) grid->Add(header, 0, wxALL, 2);
  job_panel_->SetSizer(grid);

  SetSizer(column);
  Layout();
  Centre(wxBOTH);
  // Sets the panel's scrollable area to the size the grid needs, leaving the panel itself as it
  // is.
  grid->FitInside(job_panel_);
}

void zvrse_frame::add_jobs(const wxArrayString& paths, bool probe) {
  // Held through the probes and the refresh, so the job thread never sees half of the batch.
  // refresh_job_list() locks the same mutex again, which works only because it is recursive.
  std::lock_guard<std::recursive_mutex> lock(job_state_.job_mutex);
  for (const wxString& path : paths) {
    job_state_.jobs.emplace_back(path);
    if (probe) zvrse_probe_media(job_state_.jobs.back());
  }
  refresh_job_list();
}

wxString zvrse_frame::status_text(int field) const {
  const wxStatusBar* const bar = GetStatusBar();
  return bar && field < bar->GetFieldsCount() ? bar->GetStatusText(field) : wxString();
}

void zvrse_frame::on_open_video(wxCommandEvent&) {
  wxArrayString paths;
  if (choose_videos(this, paths)) add_jobs(paths, true);
}

// A forced close cannot be vetoed.
void zvrse_frame::on_quit(wxCommandEvent&) { Close(true); }

void zvrse_frame::on_run(wxCommandEvent&) {
  SetStatusText("Running", run_field);
  job_state_.running = true;
}

void zvrse_frame::on_pause(wxCommandEvent&) {
  SetStatusText("Paused", run_field);
  job_state_.running = false;
}

// The end of the list acts like Pause: the field reads "Paused" and jobs added later wait for
// another Run.
void zvrse_frame::on_all_done(wxCommandEvent& event) { on_pause(event); }

void zvrse_frame::on_status_text(wxCommandEvent& event) { SetStatusText(event.GetString(), run_field); }

void zvrse_frame::on_remaining_text(wxCommandEvent& event) {
  int32_t job = -1;
  {
    // Only the index is read under the lock; the controls belong to the main thread and need none.
    std::lock_guard<std::recursive_mutex> lock(job_state_.job_mutex);
    job = job_state_.current_job;
  }
  // Before the first job the index would land on a header cell.
  if (job < 0) return;
  wxSizer* const grid = job_panel_->GetSizer();
  // 12 is the 7 header cells plus column 5, Remaining: job 0 is cell 12 and job 2 is 2 * 7 + 12 =
  // 26. An index of -1 would give 5, the header's own Remaining cell.
  const size_t cell = static_cast<size_t>(job) * grid_columns + 12;
  // The grid can have fewer rows than the job index asks for, so the cell is checked before use.
  if (!grid || cell >= grid->GetItemCount()) return;
  if (auto* const text = dynamic_cast<wxStaticText*>(grid->GetItem(cell)->GetWindow()))
    text->SetLabel(event.GetString());
}

void zvrse_frame::on_job_error(wxCommandEvent&) {
  const wxMenuBar* const bar = GetMenuBar();
  if (!bar || !bar->IsChecked(id_show_errors)) return;
  wxString message;
  {
    // The text is copied so that the lock is free before the modal dialog opens; holding it would
    // block the job thread until the operator answered.
    std::lock_guard<std::recursive_mutex> lock(job_state_.job_mutex);
    message = job_state_.last_error;
  }
  int answer = 0;
  // A queued answer stands for the operator's click, so no box is shown.
  if (zvr_modal_answers::take_result(answer)) return;
  wxMessageDialog dialog(this, message, wxMessageBoxCaptionStr, wxOK | wxCENTRE);
  dialog.ShowModal();
}

void zvrse_frame::on_jobs_changed(wxCommandEvent& event) {
  event.Skip();
  refresh_job_list();
}

void zvrse_frame::on_job_control_changed(wxCommandEvent& event) {
  // Skip lets other handlers see the event as well.
  event.Skip();
  sync_jobs_from_controls(true);
}
