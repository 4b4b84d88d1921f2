#pragma once
#include <wx/dialog.h>

class wxGauge;
class wxRichTextCtrl;

// The window a rich-text medium draws its picture with: a small dialog, all
// but one pixel column of it left of the screen, holding a gauge and the
// rich-text control that lays the document out. It lives only while a
// picture is drawn; closing it destroys it. Main thread.
class zvr_dialog_richtextrenderer : public wxDialog {
 public:
  zvr_dialog_richtextrenderer(wxWindow* parent, const wxString& title, const wxPoint& position,
                              const wxSize& size, long style);

  wxGauge* gauge = nullptr;             // owned by the window
  wxRichTextCtrl* text_control = nullptr;  // owned by the window

 private:
  void on_close(wxCloseEvent& event);

  wxDECLARE_EVENT_TABLE();
};
