#pragma once
#include <atomic>
#include <functional>
#include <vector>

#include <wx/dialog.h>

#include "ui/shader_pack_list.h"

class wxButton;
class wxComboBox;
class wxListCtrl;
class wxListEvent;
class wxPanel;
class wxStaticBoxSizer;

// "Shader Management": the effects folder's packs, double click toggles a
// pack between active and inactive (applied on OK, then the registry is
// scanned again), and "Update Shaders From" downloads packs from the host
// in the box. Found by its window name while open (tests drive it so).
class zvr_dialog_shaders : public wxDialog {
 public:
  static constexpr const char* window_name = "zvr_dialog_shaders";
  // folder: the effects folder, ending with a separator.
  zvr_dialog_shaders(wxWindow* parent, const wxString& folder);

  // The list as the double click leaves it.
  void toggle_row(long row);
  // The "Update Shaders From" button: the download from the host in the box.
  void update_shaders();
  std::vector<t_pack_list_row> rows() const;
  wxString host_text() const;
  void set_host_text(const wxString& host);
  long row_count() const;
  wxString row_state(long row) const;

 private:
  void on_toggle_activation(wxListEvent& event);
  void on_update_shaders(wxCommandEvent& event);

  wxStaticBoxSizer* group_ = nullptr;
  wxListCtrl* list_ = nullptr;
  wxPanel* panel_ = nullptr;
  wxButton* update_button_ = nullptr;
  wxComboBox* host_box_ = nullptr;
  wxButton* ok_button_ = nullptr;
  wxButton* cancel_button_ = nullptr;
  wxString folder_;
  std::vector<wxString> listed_;  // the names the rows were listed with
};

// The download's progress: one row per pack with its result, and "Cancel".
class zvr_dialog_downloading : public wxDialog {
 public:
  static constexpr const char* window_name = "zvr_dialog_downloading";
  zvr_dialog_downloading(wxWindow* parent, const wxString& host);
  void add_row(const wxString& name, const wxString& status);
  long row_count() const;
  wxString row_status(long row) const;
  // Main thread writes (Cancel), the download's thread reads before each pack.
  std::atomic<bool> keep_going{true};

 private:
  void on_cancel(wxCommandEvent& event);
  wxListCtrl* list_ = nullptr;
};

// "Shader - Management, Download": the manager over the effects folder; on
// OK the renames, then rescan(). Main thread.
void zvr_run_shader_manager(wxWindow* parent, const wxString& folder, const std::function<void()>& rescan);
