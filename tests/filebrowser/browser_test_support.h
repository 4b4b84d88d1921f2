#pragma once
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>
#include <wx/string.h>
#include "control_test_support.h"
#include "filebrowser/file_browser_entry.h"
#include "filebrowser/file_browser_panel.h"
#include "fileinfo_test_support.h"

namespace zvr_fbtest {

inline wxString wide(const std::string& s) { return wxString::FromUTF8(s.c_str()); }

// Entries ending in '/' are folders, the others empty files.
void make_entries(const std::string& folder, const std::vector<std::string>& entries);

// A browser panel over a registry of its own, its modifier keys fixed
// (alt, shift), its trash a stand-in that records what it was given.
class browser_test : public zvr_ctest::registry_test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Opens the folder and waits until the whole listing has arrived.
  void open(const std::string& folder);
  // Waits until the listing of the current folder has arrived (after an
  // operation that reopens it).
  void settle();
  // The listing position (1-based) of a name.
  int position(const std::string& name) const;
  wxString path(const std::string& name) const { return wide(folder_ + "/" + name); }
  std::set<wxString> paths(const std::vector<std::string>& names) const;

  std::unique_ptr<zvr_filebrowserpanel> panel;
  bool alt = false, shift = false;
  bool trash_works = false;
  std::vector<wxString> trashed;
  std::string folder_;
};

}  // namespace zvr_fbtest
