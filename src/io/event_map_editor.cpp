// The first page of the IO settings dialog: choosing the device, the event
// list and its rows, the line fields, learning, applying and committing.
#include <cmath>
#include <string>
#include <tinyxml.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/intl.h>
#include <wx/listctrl.h>
#include <wx/richtext/richtextctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "core/c_locale_numbers.h"
#include "core/config.h"
#include "core/logging.h"
#include "core/messagebox.h"
#include "core/process_state.h"
#include "core/singleton.h"
#include "io/event_map_editor.h"
#include "io/event_map_operations.h"
#include "io/io_base.h"
#include "io/io_settings_dialog.h"
#include "io/script_engine.h"

namespace {

constexpr const char* dialog_settings = "/io/dialogsettings/";

// The commit question's buttons: Yes and No, a question icon, centred and on
// top, Yes the default.
constexpr long commit_question_style = wxYES_NO | wxICON_QUESTION | wxCENTRE | wxSTAY_ON_TOP;

// What the time and value boxes offer for an action, by its name in the type box.
void enable_action_fields(const wxString& type_text, wxComboBox& time_box, wxComboBox& value_box) {
  bool time_on = true;
  bool value_on = true;
  for (int32_t type = 0; type < io_action_count; ++type) {
    if (type_text != io_action_name(type)) continue;
    switch (type) {
      case io_action_random:
        value_on = false;
        break;
      case io_action_go_to:
      case io_action_go_for_stop:
      case io_action_go_for_loop:
      case io_action_go_for_bounce:
      case io_action_go_to_jitter:
        break;
      default:
        time_on = value_on = false;
    }
    break;
  }
  time_box.Enable(time_on);
  value_box.Enable(value_on);
}

// A number typed into the time or value box; 0 when it is none.
double typed_number(const wxString& text) {
  double v = 0.0;
  const std::string bytes(text.utf8_str());
  if (!parse_double_c(bytes.c_str(), v) || !std::isfinite(v)) return 0.0;
  return v;
}

}  // namespace

zvr_iobase* event_map_device(int32_t choice_index) {
  static const char* const names[zvr_iodialog_device::count] = {"dmx", "midi", "keyboard", "dmx", "timer", "tuio"};
  if (choice_index < 0 || choice_index >= zvr_iodialog_device::count) return nullptr;
  return find_io_device(names[choice_index]);
}

int32_t event_map_type_of(const wxComboBox& type_box) {
  const int selected = type_box.GetSelection();
  if (selected >= 0 && selected < io_action_count) return selected;
  // Typed rather than picked: the name still says which action.
  const wxString text = type_box.GetValue();
  for (int32_t type = 0; type < io_action_count; ++type)
    if (!text.empty() && text == io_action_name(type)) return type;
  return io_no_key;
}

int32_t zvr_IOdialog::read_device_map(int32_t position) {
  if (!current_device) return 0;
  if (position == iodialog_no_line) lines.clear();
  changed = false;
  current_index = iodialog_no_line;
  const std::unique_ptr<TiXmlElement> section = current_device->get_config_element();
  if (!section) return 0;
  return read_map_lines(*section, lines, position);
}

void zvr_IOdialog::refresh_event_list() {
  io_map_label->Disable();
  io_map_choice->Disable();
  io_map_choice->Clear();
  if (current_device) {
    const wxArrayString presets = current_device->list_presets();
    if (presets.size() >= 2) {
      io_map_label->Enable();
      io_map_choice->Enable();
      io_map_choice->Append(presets);
      SingletonAccessor<zvr_config> cfg;
      const std::string section = std::string("/io/") + std::string(current_device->device_name().utf8_str());
      const wxString chosen = cfg->get_string(section.c_str(), "io_map",
                                              std::string(current_device->default_map_name().utf8_str()).c_str());
      for (unsigned i = 0; i < presets.size(); ++i)
        if (presets[i].IsSameAs(chosen, false)) {
          io_map_choice->SetSelection(static_cast<int>(i));
          break;
        }
    }
  }
  selected_rows.clear();

  event_list->ClearAll();
  event_list->InsertColumn(0, _("Event"), wxLIST_FORMAT_LEFT, wxLIST_AUTOSIZE);
  event_list->InsertColumn(1, _("Target"), wxLIST_FORMAT_LEFT, wxLIST_AUTOSIZE);
  event_list->SetColumnWidth(1, event_list->GetClientSize().GetWidth() - event_list->GetColumnWidth(0));

  key_field->Clear();
  suggestion_choice->Clear();
  if (current_device) suggestion_choice->Append(current_device->named_keys());

  for (std::size_t n = 0; n < lines.size(); ++n) {
    const t_eventmap& line = *lines[n];
    const long row = static_cast<long>(n);
    const wxString key = current_device ? current_device->key_text(line.keyA, line.keyB) : wxString();
    event_list->InsertItem(row, key);
    event_list->SetItem(row, 1, line.receiver);
    event_list->SetItemPtrData(row, reinterpret_cast<wxUIntPtr>(lines[n].get()));
  }
}

void zvr_IOdialog::commit_event_map() {
  if (!current_device || !changed) return;
  zvr_messagebox question(zvr_main_window(), "Use Event Map Changes?", "IO Event Map Changed",
                          commit_question_style);
  if (question.ShowModal() == wxID_YES) {
    std::vector<int32_t> bad_rows;
    const std::unique_ptr<TiXmlElement> element = build_commit_element(lines, bad_rows);
    if (!element) {
      // Saving such a line would drop its text without a word; the device
      // keeps its map and the list keeps the edits.
      wxString rows;
      for (int32_t r : bad_rows) rows += wxString::Format(rows.empty() ? "%d" : ", %d", r + 1);
      log_error("IO031: Event map not applied, a script or receiver cannot be stored, line " + rows);
      return;
    }
    current_device->apply_maplines(*element);
  }
  changed = false;
}

void zvr_IOdialog::on_choose_device(wxCommandEvent&) {
  commit_event_map();
  button_reindex->Disable();
  int index = device_choice->GetSelection();
  if (index != wxNOT_FOUND) {
    if (index == zvr_iodialog_device::wii) device_choice->SetSelection(zvr_iodialog_device::dmx);
    current_device = event_map_device(index);
    if (index == zvr_iodialog_device::dmx || index == zvr_iodialog_device::wii) button_reindex->Enable();
  }
  read_device_map(iodialog_no_line);
  refresh_event_list();
  if (index != wxNOT_FOUND) {
    SingletonAccessor<zvr_config> cfg;
    cfg->set_int(dialog_settings, "lastopen", index);
  }
}

void zvr_IOdialog::on_row_selected(wxListEvent& event) {
  selected_rows.insert(static_cast<int32_t>(event.GetIndex()));
  on_row_focused(event);
}

void zvr_IOdialog::on_row_deselected(wxListEvent& event) {
  selected_rows.erase(static_cast<int32_t>(event.GetIndex()));
}

void zvr_IOdialog::on_row_focused(wxListEvent& event) {
  const long row = event.GetIndex();
  if (row < 0) return;
  current_index = static_cast<int32_t>(row);
  {
    SingletonAccessor<zvr_config> cfg;
    cfg->set_int(dialog_settings, "lastselected", current_index);
  }
  const auto* line = reinterpret_cast<const t_eventmap*>(event_list->GetItemData(row));
  if (line) {
    receiver_box->SetValue(line->receiver);
    time_box->SetValue(wxString::Format("%.5f", line->time));
    value_box->SetValue(wxString::Format("%.5f", line->delta));
    // A type without a name (14 from a file) shows an empty box.
    if (line->type >= 0 && line->type < io_action_count) {
      type_box->SetSelection(line->type);
    } else {
      type_box->SetSelection(wxNOT_FOUND);
      type_box->SetValue(wxString());
    }
    script_editor->SetValue(line->script);
    button_learn->Enable();
    key_field->Enable();
    key_field->SetValue(current_device ? current_device->key_text(line->keyA, line->keyB) : wxString());
  }
  wxCommandEvent none;
  on_action_field_changed(none);
}

void zvr_IOdialog::on_row_label_edit_begins(wxListEvent&) {}

void zvr_IOdialog::on_row_label_edit_ended(wxListEvent& event) {
  if (event.IsEditCancelled()) return;
  if (!current_device) {
    log_error(_("Select IO first"));
    return;
  }
  const long row = event.GetIndex();
  if (row < 0 || static_cast<std::size_t>(row) >= lines.size()) return;
  t_eventmap& line = *lines[static_cast<std::size_t>(row)];
  current_device->parse_key_text(event.GetLabel(), line.keyA, line.keyB);
  changed = true;
  // The list is rebuilt from the lines, which also writes the label: the
  // control must not write it, and must not be emptied from inside its own
  // edit, so the rebuild follows once the edit has ended.
  event.Veto();
  CallAfter([this] { refresh_event_list(); });
}

void zvr_IOdialog::on_action_field_changed(wxCommandEvent&) {
  enable_action_fields(type_box->GetValue(), *time_box, *value_box);
}

void zvr_IOdialog::on_event_suggestion(wxCommandEvent&) {
  key_field->SetValue(suggestion_choice->GetStringSelection());
}

void zvr_IOdialog::on_learn(wxCommandEvent&) {
  if (!current_device) return;
  // Disabling the focused button would leave the dialog without a focused
  // window, and a key pressed then reaches no window and is not learnt.
  wxWindow* focused = wxWindow::FindFocus();
  if (!focused || focused == button_learn || focused == key_field) event_list->SetFocus();
  button_learn->Disable();
  key_field->Disable();
  current_device->add_learn_window(button_learn->GetId());
  current_device->add_learn_window(key_field->GetId());
}

void zvr_IOdialog::on_apply_line(wxCommandEvent&) {
  if (!current_device) {
    log_error(_("Select IO first"));
    return;
  }
  if (current_index < 0 || static_cast<std::size_t>(current_index) >= lines.size()) return;
  const int32_t type = event_map_type_of(*type_box);
  if (type == io_no_key) {
    // Without an action the line would run as a ramp that forces its
    // receiver to 0: nothing is applied.
    log_error(_("Choose a type first"));
    return;
  }
  const wxString script = script_editor->GetValue();
  if (!script_text_convertible(script)) {
    log_error(_("The script cannot be stored: it holds characters without a UTF-8 form"));
    return;
  }
  if (!script.empty()) {
    // Compile errors go to the console; the line is applied all the same, so
    // that work in progress is kept.
    const wxString report = script_check(
        script_name_for(current_device->mappings_name(), lines[current_index]->keyA, lines[current_index]->keyB),
        script);
    if (!report.empty()) append_jsconsole(report.EndsWith("\n") ? report : report + "\n");
  }
  t_eventmap& line = *lines[static_cast<std::size_t>(current_index)];
  line.script = script;
  line.receiver = receiver_box->GetValue();
  line.type = type;
  line.delta = typed_number(value_box->GetValue());
  line.time = typed_number(time_box->GetValue());
  current_device->parse_key_text(key_field->GetValue(), line.keyA, line.keyB);
  event_list->SetItem(current_index, 0, key_field->GetValue());
  event_list->SetItem(current_index, 1, line.receiver);
  changed = true;
}

void zvr_IOdialog::on_io_map_chosen(wxCommandEvent&) {
  if (!current_device) return;
  const wxString picked = io_map_choice->GetStringSelection();
  const std::string section = std::string("/io/") + std::string(current_device->device_name().utf8_str());
  SingletonAccessor<zvr_config> cfg;
  const wxString stored = cfg->get_string(section.c_str(), "io_map",
                                          std::string(current_device->default_map_name().utf8_str()).c_str());
  if (stored == picked) return;
  cfg->set_string(section, "io_map", picked);
  zvr_messagebox notice(zvr_main_window(), "Please Restart", "Please Restart", wxOK);
  notice.ShowModal();
}

void zvr_IOdialog::on_show_script_console(wxCommandEvent&) {
  show_jsconsole();
  set_jsconsole_shown(show_console_check->GetValue());
}
