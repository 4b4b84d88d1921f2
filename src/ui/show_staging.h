#pragma once
#include <memory>

#include <wx/string.h>

namespace zvr_platform {
class locked_temp_folder;
}

// A private folder (mode 0700, made with mkdtemp under $TMPDIR or /tmp) for
// the member files of one save or load; removed with everything in it when
// the object goes. Never a fixed name in the shared temporary folder. It is
// held locked while it exists, so that the start-up's clean-up takes only
// the folders of runs that died.
class zvr_show_staging {
 public:
  zvr_show_staging();
  ~zvr_show_staging();
  zvr_show_staging(const zvr_show_staging&) = delete;
  zvr_show_staging& operator=(const zvr_show_staging&) = delete;

  bool ok() const { return !folder_.empty(); }
  // The path of a file of that name in the folder.
  wxString file(const wxString& name) const;
  const wxString& folder() const { return folder_; }

  // Removes the staging folders that runs which died left behind; those of
  // a live save or load (of any instance) stay. The start-up calls it.
  static void remove_leftovers();

 private:
  std::unique_ptr<zvr_platform::locked_temp_folder> locked_;
  wxString folder_;  // ends without a separator; empty when it could not be made
};
