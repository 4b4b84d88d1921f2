#pragma once
#include <functional>
#include <string>
#include <vector>

#include <wx/string.h>

class wxCheckBox;
class wxChoice;
class wxComboBox;
class wxRadioBox;
class wxRadioButton;
class wxSlider;
class wxSpinCtrl;
class wxTextCtrl;
class wxRichTextCtrl;
class wxItemContainerImmutable;
class zvr_config;

// The rows of a settings dialog: each binds one control to one key of the
// configuration store. Loading reads every key with its default (the store
// writes a missing one), storing writes what the controls show. Main thread.
class zvr_settings_table {
 public:
  void check(wxCheckBox* box, const char* section, const char* key, bool def);
  // Spins and sliders show the stored integer plus `shown_offset` and store
  // the shown value minus it.
  void spin(wxSpinCtrl* spin, const char* section, const char* key, int def, int shown_offset = 0);
  void slider(wxSlider* slider, const char* section, const char* key, int def);
  // A double shown on a slider as value * scale (truncated), stored as value / scale.
  void slider_scaled(wxSlider* slider, const char* section, const char* key, double def, double scale);
  void text(wxTextCtrl* field, const char* section, const char* key, const wxString& def);
  void rich_text(wxRichTextCtrl* field, const char* section, const char* key, const wxString& def);
  void combo(wxComboBox* box, const char* section, const char* key, const wxString& def);
  // The selected index; a stored index outside the entries leaves the selection as it is.
  void choice_index(wxChoice* choice, const char* section, const char* key, int def);
  // The selected entry's text; a stored text not among the entries selects nothing.
  void choice_name(wxChoice* choice, const char* section, const char* key, const wxString& def);
  void radio(wxRadioBox* box, const char* section, const char* key, int def);
  // A radio button's state as a boolean; the other button of its group shows the opposite.
  void radio_button(wxRadioButton* on, wxRadioButton* off, const char* section, const char* key, bool def);

  void load(zvr_config& cfg) const;
  void store(zvr_config& cfg) const;
  size_t size() const { return rows_.size(); }

 private:
  // A stored index selects an item when in range; the selection is stored back.
  void selection_index(wxItemContainerImmutable* items, const char* section, const char* key, int def);
  struct t_row {
    std::function<void(zvr_config&)> load;
    std::function<void(zvr_config&)> store;
  };
  std::vector<t_row> rows_;
};
