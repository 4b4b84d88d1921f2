#include "ui/settings_bindings.h"


#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/radiobox.h>
#include <wx/radiobut.h>
#include <wx/richtext/richtextctrl.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>

#include "core/config.h"

namespace {

std::string bytes(const wxString& text) { return std::string(text.utf8_str()); }

}  // namespace

void zvr_settings_table::check(wxCheckBox* box, const char* section, const char* key, bool def) {
  rows_.push_back({[=](zvr_config& cfg) { box->SetValue(cfg.get_bool(section, key, def)); },
                   [=](zvr_config& cfg) { cfg.set_bool(section, key, box->GetValue()); }});
}

void zvr_settings_table::spin(wxSpinCtrl* spin, const char* section, const char* key, int def, int shown_offset) {
  rows_.push_back({[=](zvr_config& cfg) { spin->SetValue(cfg.get_int(section, key, def) + shown_offset); },
                   [=](zvr_config& cfg) { cfg.set_int(section, key, spin->GetValue() - shown_offset); }});
}

void zvr_settings_table::slider(wxSlider* slider, const char* section, const char* key, int def) {
  rows_.push_back({[=](zvr_config& cfg) { slider->SetValue(cfg.get_int(section, key, def)); },
                   [=](zvr_config& cfg) { cfg.set_int(section, key, slider->GetValue()); }});
}

void zvr_settings_table::slider_scaled(wxSlider* slider, const char* section, const char* key, double def,
                                       double scale) {
  rows_.push_back(
      {[=](zvr_config& cfg) { slider->SetValue(static_cast<int>(cfg.get_double(section, key, def) * scale)); },
       [=](zvr_config& cfg) { cfg.set_double(section, key, slider->GetValue() / scale); }});
}

void zvr_settings_table::text(wxTextCtrl* field, const char* section, const char* key, const wxString& def) {
  const std::string d = bytes(def);
  rows_.push_back({[=](zvr_config& cfg) { field->ChangeValue(cfg.get_string(section, key, d.c_str())); },
                   [=](zvr_config& cfg) { cfg.set_string(section, key, field->GetValue()); }});
}

void zvr_settings_table::rich_text(wxRichTextCtrl* field, const char* section, const char* key, const wxString& def) {
  const std::string d = bytes(def);
  rows_.push_back({[=](zvr_config& cfg) { field->ChangeValue(cfg.get_string(section, key, d.c_str())); },
                   [=](zvr_config& cfg) { cfg.set_string(section, key, field->GetValue()); }});
}

void zvr_settings_table::combo(wxComboBox* box, const char* section, const char* key, const wxString& def) {
  const std::string d = bytes(def);
  rows_.push_back({[=](zvr_config& cfg) { box->SetValue(cfg.get_string(section, key, d.c_str())); },
                   [=](zvr_config& cfg) { cfg.set_string(section, key, box->GetValue()); }});
}

void zvr_settings_table::selection_index(wxItemContainerImmutable* items, const char* section, const char* key,
                                         int def) {
  rows_.push_back({[=](zvr_config& cfg) {
                     const int index = cfg.get_int(section, key, def);
                     if (index >= 0 && static_cast<unsigned>(index) < items->GetCount()) items->SetSelection(index);
                   },
                   [=](zvr_config& cfg) { cfg.set_int(section, key, items->GetSelection()); }});
}

void zvr_settings_table::choice_index(wxChoice* choice, const char* section, const char* key, int def) {
  selection_index(choice, section, key, def);
}

void zvr_settings_table::choice_name(wxChoice* choice, const char* section, const char* key, const wxString& def) {
  const std::string d = bytes(def);
  rows_.push_back({[=](zvr_config& cfg) {
                     choice->SetSelection(choice->FindString(cfg.get_string(section, key, d.c_str()), true));
                   },
                   [=](zvr_config& cfg) { cfg.set_string(section, key, choice->GetStringSelection()); }});
}

void zvr_settings_table::radio(wxRadioBox* box, const char* section, const char* key, int def) {
  selection_index(box, section, key, def);
}

void zvr_settings_table::radio_button(wxRadioButton* on, wxRadioButton* off, const char* section, const char* key,
                                      bool def) {
  rows_.push_back({[=](zvr_config& cfg) {
                     const bool value = cfg.get_bool(section, key, def);
                     on->SetValue(value);
                     off->SetValue(!value);
                   },
                   [=](zvr_config& cfg) { cfg.set_bool(section, key, on->GetValue()); }});
}

void zvr_settings_table::load(zvr_config& cfg) const {
  for (const t_row& row : rows_) row.load(cfg);
}

void zvr_settings_table::store(zvr_config& cfg) const {
  for (const t_row& row : rows_) row.store(cfg);
}
