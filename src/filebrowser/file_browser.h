#pragma once
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <wx/string.h>
#include "filebrowser/file_info.h"
#include "filebrowser/file_info_store.h"
#include "filebrowser/file_info_thread.h"

// The file browser's services: the file-information records with their
// thread, and the file operations on the selection, the clipboard and the
// current folder. One exists at a time; other threads reach it only through
// browser_fileinfo, which keeps it from going away during a call.
class zvr_filebrowser {
 public:
  // Starts the file-information thread.
  zvr_filebrowser();
  // Stops the thread (after its probe in progress) before the records go.
  ~zvr_filebrowser();
  zvr_filebrowser(const zvr_filebrowser&) = delete;
  zvr_filebrowser& operator=(const zvr_filebrowser&) = delete;

  // The finished record of the path or an empty record (the path queued);
  // "clear_fileinfo_request" empties the queue. Any thread.
  zvr_fileinfo get_fileinfo(const wxString& path);

  // The browser of the process, null before its construction and after
  // its destruction. Other threads use browser_fileinfo instead.
  static zvr_filebrowser* current();

  // --- Listing state the file operations use (main thread) ---
  wxString path_field;           // the current folder
  std::set<wxString> selection;  // selected paths
  std::set<wxString> clipboard;  // filled by Cut and Copy
  bool paste_copies = true;      // true after Copy, false after Cut

  // Opens a folder: it becomes the current one, the selection empties and
  // queued information requests are dropped. With `open_folder` set (the
  // browser panel) that opens it instead and lists it afresh.
  void change_directory(const wxString& folder);
  std::function<void(const wxString& folder)> open_folder;
  // Selects the path alone, as a click on its entry does.
  void select_path(const wxString& path);

  // --- File operations (main thread; file_operations.cpp) ---
  // Copies or moves the clipboard into the folder (the current one when it
  // is no folder) under "(Copy)" names where a name is taken; the
  // clipboard empties.
  void paste_files(const wxString& target);
  // Asks about non-empty folders and, on Yes, deletes the selection (after
  // selecting `entry_path` when it is not selected).
  void delete_files(const wxString& entry_path);
  // The question of delete_files for the current selection: what a drop on
  // the delete area calls, so a stray drag never deletes without asking.
  void delete_selection();
  // Deletes the selected files and empty folders without asking.
  void remove_selected();
  // Renames the entry, or the whole selection with a counter template.
  void rename_files(const wxString& entry_path);
  // Asks for a name and makes the folder in the current one.
  void create_directory();

 private:
  zvr_fileinfo_store store_;
  zvr_fileinfo_thread thread_{store_};
};

// Moves the path into the folder under its own name; a taken name, or a
// folder that does not exist, leaves it where it is.
void move_path_into_directory(const wxString& source, const wxString& folder);
