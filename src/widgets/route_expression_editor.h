#pragma once
#include <wx/dialog.h>
#include <wx/string.h>

#include "core/weak_pointer.h"

class wxButton;
class wxCheckBox;
class wxComboBox;
class wxCommandEvent;
class wxScrollEvent;
class wxSlider;
class wxStaticLine;
class wxStaticText;
class wxTextCtrl;
class zvr_route;

// The "Expression Editor": the formula of one route as free text or picked
// from the favourites, two sliders that write base + range*x, a live syntax
// check and "update while typing", with which every valid text takes effect
// on the route at once. Settings under "/routeediting/". Main thread; run
// modally by zvr_route::edit_formula.
class zvr_routedialog : public wxDialog {
 public:
  static constexpr int help_text_id = 7000;
  static constexpr int expression_box_id = 7002;
  static constexpr int status_text_id = 7004;
  static constexpr int favourite_button_id = 7007;

  // The built-in favourites, used until the operator stores some.
  static const wxString& builtin_favourite(int index);

  // Builds the dialog for the route; does not show it.
  zvr_routedialog(wxWindow* parent, const wxString& title, zvr_route& edited);
  ~zvr_routedialog() override;

  // The live check of the expression box's text.
  void check_expression(wxCommandEvent& event);
  // Either slider moved: the box gets the slider form, then the check.
  virtual void on_slider(wxScrollEvent& event);
  void on_update_while_typing(wxCommandEvent& event);
  // Stores the list and the present text as the favourites and ends with OK.
  void add_to_favourites(wxCommandEvent& event);

  wxStaticText* help_text = nullptr;
  wxStaticLine* separator = nullptr;
  wxStaticText* base_label = nullptr;
  wxStaticText* range_label = nullptr;
  wxSlider* base_slider = nullptr;   // thousandths
  wxSlider* range_slider = nullptr;  // thousandths, the size of the factor of x
  wxComboBox* expression_box = nullptr;
  wxCheckBox* update_while_typing = nullptr;
  wxTextCtrl* status_text = nullptr;
  wxButton* ok_button = nullptr;
  wxButton* favourite_button = nullptr;
  wxButton* cancel_button = nullptr;
  // The sign the slider form writes before the range: the one of the formula
  // read in, so that reading and writing back keeps its meaning.
  char range_sign = '+';

 private:
  void read_sliders_from(const wxString& formula);

  // Weak: the route may go while the dialog runs (its source deleted by a
  // frame drawn meanwhile); the checks then change nothing.
  zvr_wptr<zvr_route> route;

  wxDECLARE_EVENT_TABLE();
};
