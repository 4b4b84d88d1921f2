#pragma once
#include <wx/arrstr.h>
#include <wx/treebase.h>

#include "ui/settings_dialog.h"

class wxButton;
class wxListCtrl;
class wxNotebook;
class wxPanel;
class wxRadioBox;
class wxTextCtrl;
class wxTreeCtrl;

// "Cache and File Settings": the cache mode and folder, the frame-cache
// chunk files below the absolute cache folder (deleted on request), and the
// per-file media settings (deleted so the next opening asks again).
// Main thread.
class zvr_dialogfilecache : public zvr_settings_dialog {
 public:
  zvr_dialogfilecache(wxWindow* parent, const wxString& title);

  // The path field shows the selected mode's folder; the controls follow the mode.
  void on_cache_mode(wxCommandEvent& event);
  void on_choose_folder(wxCommandEvent& event);
  // Deletes the selected entries' chunk files; an entry leaves the tree only
  // once its files are gone, the others are named in one message.
  void on_delete_cache_files(wxCommandEvent& event);
  void on_delete_file_settings(wxCommandEvent& event);
  void fill_file_settings();
  // The tree of ".zvc" files below the absolute cache folder, anew.
  void fill_cache_tree();

  wxRadioBox* mode_box = nullptr;
  wxTextCtrl* path_field = nullptr;
  wxButton* folder_button = nullptr;
  wxPanel* path_page = nullptr;
  wxTreeCtrl* cache_tree = nullptr;
  wxButton* delete_button = nullptr;
  wxPanel* management_page = nullptr;
  wxListCtrl* settings_list = nullptr;
  wxButton* delete_settings_button = nullptr;
  wxPanel* settings_page = nullptr;
  wxNotebook* notebook = nullptr;
  wxButton* ok_button = nullptr;
  wxButton* cancel_button = nullptr;

  // The paths the last deletion could not remove.
  wxArrayString failed_deletions;

 private:
  void add_folder(const wxString& folder, const wxTreeItemId& under);
};

// The menu command: on OK the position and "usecache"; the buttons act at once.
int run_filecache_settings(wxWindow* parent);
