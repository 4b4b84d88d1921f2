#pragma once
#include <array>
#include <map>
#include <memory>
#include <vector>

#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/scrolwin.h>
#include <wx/string.h>

#include "standalone_encoder/compression_task.h"
#include "standalone_encoder/job_time_estimate.h"

class wxButton;
class wxCommandEvent;
class wxStaticText;
class zvrse_compressthread;

// The encoder's only window: the File menu, the job grid in a scrolled panel
// that takes dropped files, Run and Pause, and three status fields. It holds
// the job list its job thread works on and turns the thread's events into
// status texts, grid updates and error messages.
class zvrse_frame : public wxFrame {
 public:
  static constexpr int id_open_video = 7003;
  static constexpr int id_quit = 7005;
  static constexpr int id_show_errors = 7006;
  static constexpr int id_run = 7012;
  static constexpr int id_pause = 7015;
  static constexpr int id_jobs_changed = 13000;
  static constexpr int grid_columns = 7;

  // Builds the window and starts its job thread, which idles until Run.
  zvrse_frame(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos, const wxSize& size);
  // Stops the job thread first (a job in progress is cancelled): it must not
  // outlive the job state it reads.
  ~zvrse_frame() override;

  // What the job thread shares with the window.
  zvrse_job_state& job_state() { return job_state_; }
  wxScrolled<wxPanel>* job_panel() const { return job_panel_; }
  wxButton* run_button() const { return run_button_; }
  wxButton* pause_button() const { return pause_button_; }

  // Appends one Waiting Fast job per path, in order; `probe` runs the media
  // probe on each (the open dialog does, a drop does not). Then refreshes.
  void add_jobs(const wxArrayString& paths, bool probe);

  // The job grid (job_grid.cpp). Each takes job_mutex for its whole run.
  void refresh_job_list();
  void sync_jobs_from_controls(bool with_status);
  void rebuild_job_grid();
  void create_job_row(wxWindow* panel, compressiontask job);
  int32_t estimate_encoding_time(const compressiontask& job);
  // Remembers a probe result as the first probe of the file would (also for
  // files the movie decoder cannot read, such as picture sequences).
  void remember_video_info(const wxString& path, const zvrse_videoinfo& info);

  // The text of status field 0, 1 or 2.
  wxString status_text(int field) const;

 private:
  void setup_window();
  void layout_controls();

  void on_open_video(wxCommandEvent& event);
  void on_quit(wxCommandEvent& event);
  void on_run(wxCommandEvent& event);
  void on_pause(wxCommandEvent& event);
  void on_status_text(wxCommandEvent& event);
  void on_remaining_text(wxCommandEvent& event);
  void on_job_error(wxCommandEvent& event);
  void on_all_done(wxCommandEvent& event);
  void on_jobs_changed(wxCommandEvent& event);
  void on_job_control_changed(wxCommandEvent& event);

  // Shared with the job thread: `running` without a lock, the rest under
  // job_state_.job_mutex. video_infos_ is the window's own, under the same lock.
  zvrse_job_state job_state_;
  std::map<wxString, zvrse_videoinfo> video_infos_;

  // Main thread only.
  std::array<wxStaticText*, 7> header_texts_{};
  wxScrolled<wxPanel>* job_panel_ = nullptr;
  wxButton* run_button_ = nullptr;
  wxButton* pause_button_ = nullptr;

  // The state of each row as the last rebuild showed it: a read-back takes
  // a row's Status only when the operator changed it, so a row that shows a
  // state the job thread has since replaced does not put the old one back.
  std::vector<int32_t> shown_states_;

  // Made and started by the constructor, ended and freed first by the destructor.
  std::unique_ptr<zvrse_compressthread> compress_thread_;
  bool thread_started_ = false;

  wxDECLARE_EVENT_TABLE();
};
