#pragma once
#include <wx/dialog.h>

class wxGauge;
class wxStaticText;

// The small modeless window an old XML showfile's load shows while its parts
// load one after the other: a title line, a gauge and the part being loaded.
// The loads block the main thread, so it is repainted by explicit updates.
class zvr_progressdialog : public wxDialog {
 public:
  // Found by this name while it exists.
  static constexpr const char* window_name = "showfile_progress";

  explicit zvr_progressdialog(wxWindow* parent);

  void set_title_line(const wxString& text);
  void set_step_line(const wxString& text);
  void set_range(int range);
  void advance();
  // Repaints at once, without waiting for the event loop.
  void refresh_now();

  int value() const;
  int range() const;
  wxString step_line() const;

 private:
  wxStaticText* title_line_ = nullptr;  // owned by the dialog
  wxGauge* gauge_ = nullptr;
  wxStaticText* step_line_ = nullptr;
};
