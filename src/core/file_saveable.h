#pragma once
#include <wx/arrstr.h>
#include <wx/filename.h>
#include <wx/string.h>

// Base of every object the user saves to or loads from a file of its own.
// It keeps the current file (remembered across runs under
// "/filesaving/lastfile/" + setting key), asks with the open or save dialog
// at a remembered position, and calls the object's own save and load
// operations. The object decides what a file holds. Main thread.
//
// The dialogs first ask zvr_modal_answers::take_file: an empty answer is a
// cancel; for a multiple-selection dialog one answer may name several files,
// one per line.
class zvr_filesaveable {
 public:
  zvr_filesaveable(const wxString& setting_key, const wxString& wildcard, const wxString& title,
                   bool multi_select);
  // Writes the current file back to the configuration.
  virtual ~zvr_filesaveable();
  zvr_filesaveable(const zvr_filesaveable&) = delete;
  zvr_filesaveable& operator=(const zvr_filesaveable&) = delete;

  virtual bool save_file(wxFileName file);
  virtual bool load_file(wxFileName file);
  virtual bool load_files(wxArrayString paths);

  // The open (true) or save dialog; true when the user confirmed, after which
  // current_file is the (first) chosen file and chosen_paths all of them.
  bool show_file_dialog(bool open);
  // Saves without asking when saved or loaded before and the file exists.
  void save();
  // Always asks; never clears never_saved.
  void save_as();
  // A load the object refuses leaves current_file as it was before.
  bool load();
  // Loads the given file when it exists, otherwise asks.
  bool load_from_path(const wxString& path);

  wxString title;          // message shown in the dialog
  wxString wildcard;       // the dialog's file-type filter
  wxString setting_key;    // names this object's configuration entries
  wxFileName current_file;
  bool multi_select;
  wxArrayString chosen_paths;
  bool never_saved;

 private:
  bool load_current(const wxFileName& previous);
};
