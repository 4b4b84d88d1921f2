#pragma once
// The operator's actions on real controls: the value set, then the event the
// control itself sends, so the dialog's own handlers run.
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/radiobox.h>
#include <wx/slider.h>

namespace zvr_test {

inline void click(wxButton* button) {
  wxCommandEvent e(wxEVT_BUTTON, button->GetId());
  e.SetEventObject(button);
  button->GetEventHandler()->ProcessEvent(e);
}

inline void toggle(wxCheckBox* box, bool on) {
  box->SetValue(on);
  wxCommandEvent e(wxEVT_CHECKBOX, box->GetId());
  e.SetEventObject(box);
  e.SetInt(on ? 1 : 0);
  box->GetEventHandler()->ProcessEvent(e);
}

inline void select(wxRadioBox* box, int index) {
  box->SetSelection(index);
  wxCommandEvent e(wxEVT_RADIOBOX, box->GetId());
  e.SetEventObject(box);
  e.SetInt(index);
  box->GetEventHandler()->ProcessEvent(e);
}

inline void choose(wxChoice* choice, int index) {
  choice->SetSelection(index);
  wxCommandEvent e(wxEVT_CHOICE, choice->GetId());
  e.SetEventObject(choice);
  e.SetInt(index);
  e.SetString(choice->GetString(static_cast<unsigned>(index)));
  choice->GetEventHandler()->ProcessEvent(e);
}

inline void choose(wxComboBox* box, int index) {
  box->SetSelection(index);
  wxCommandEvent e(wxEVT_COMBOBOX, box->GetId());
  e.SetEventObject(box);
  e.SetInt(index);
  e.SetString(box->GetString(static_cast<unsigned>(index)));
  box->GetEventHandler()->ProcessEvent(e);
}

inline void slide(wxSlider* slider, int value) {
  slider->SetValue(value);
  wxScrollEvent e(wxEVT_SCROLL_CHANGED, slider->GetId(), value);
  e.SetEventObject(slider);
  slider->GetEventHandler()->ProcessEvent(e);
}

}  // namespace zvr_test
