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

// A list's item picked: the choice and the combo box send the same event
// under their own types.
template <class List>
void choose_item(List* list, wxEventType type, int index) {
  list->SetSelection(index);
  wxCommandEvent e(type, list->GetId());
  e.SetEventObject(list);
  e.SetInt(index);
  e.SetString(list->GetString(static_cast<unsigned>(index)));
  list->GetEventHandler()->ProcessEvent(e);
}

inline void choose(wxChoice* choice, int index) { choose_item(choice, wxEVT_CHOICE, index); }
inline void choose(wxComboBox* box, int index) { choose_item(box, wxEVT_COMBOBOX, index); }

inline void slide(wxSlider* slider, int value) {
  slider->SetValue(value);
  wxScrollEvent e(wxEVT_SCROLL_CHANGED, slider->GetId(), value);
  e.SetEventObject(slider);
  slider->GetEventHandler()->ProcessEvent(e);
}

}  // namespace zvr_test
