#pragma once
#include <wx/dialog.h>
#include <wx/string.h>

class wxButton;
class wxCommandEvent;
class wxStaticText;

// The program's own modal question and notice box: Yes, No and Cancel in one
// fixed layout, titled "Zorvander: " and the caption, opening where the
// operator last left it. Of the style flags only wxCANCEL, wxNO_DEFAULT and
// exactly wxOK (a single "Ok" button) count.
class zvr_messagebox : public wxDialog {
 public:
  static constexpr int yes_id = 6999;
  static constexpr int no_id = 7001;

  // Builds the box (message and caption translated); does not show it.
  zvr_messagebox(wxWindow* parent, const wxString& message, const wxString& caption, long style);
  // Remembers the box's position for the next one.
  ~zvr_messagebox() override;

  // wxID_YES, wxID_NO or wxID_CANCEL; a queued modal answer is returned
  // without showing the box, and a remote action's question takes the
  // default button's answer (logged) without showing it.
  int ShowModal() override;

 protected:
  virtual void on_yes(wxCommandEvent& event);
  virtual void on_no(wxCommandEvent& event);

 private:
  wxStaticText* message_text_ = nullptr;
  wxButton* yes_button_ = nullptr;
  wxButton* no_button_ = nullptr;
  wxButton* cancel_button_ = nullptr;
  wxString question_;
  int default_answer_ = wxID_YES;  // the answer of the default button

  wxDECLARE_EVENT_TABLE();
};
