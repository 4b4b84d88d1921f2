#pragma once
#include <wx/dialog.h>
#include <wx/string.h>

// "About Zorvander": the Hints page (the marks of the settings labels) and
// the About page (version, build, build date, libraries). Not gated.
class zvr_dialog_about : public wxDialog {
 public:
  static constexpr const char* window_name = "zvr_dialog_about";
  explicit zvr_dialog_about(wxWindow* parent);
  ~zvr_dialog_about() override;
};

// The pages' texts. forum: the forum's address ("/update/" "forum").
wxString about_hints_text(const wxString& forum);
wxString about_text();
// "Nov 19 2019" and "18:11:53": when this program was compiled.
wxString program_build_date();
wxString program_build_time();

// Runs the dialog modally over the parent; OK stores its position under
// "/dialogAbout/". Main thread.
void zvr_show_about(wxWindow* parent);
