#pragma once
#include <wx/string.h>

// A private folder (mode 0700, made with mkdtemp under $TMPDIR or /tmp) for
// the member files of one save or load; removed with everything in it when
// the object goes. Never a fixed name in the shared temporary folder.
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

 private:
  wxString folder_;  // ends without a separator; empty when it could not be made
};
