#pragma once
#include <wx/dialog.h>
#include <wx/string.h>

class wxCheckBox;
class wxCommandEvent;

// The question whether an unknown movie file plays through FFmpeg (the
// external codec) or from its frame cache (the internal one).
class zvr_ffmpegdialog : public wxDialog {
 public:
  explicit zvr_ffmpegdialog(const wxString& title);
  bool remember() const;

 private:
  void OnLoadUncached(wxCommandEvent& event);
  wxCheckBox* remember_box = nullptr;
};

