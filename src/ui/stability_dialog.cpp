/*
 * Builds the two-page settings dialog and its password prompt, and moves values between the
 * controls and the configuration. run_stability_settings loads the controls, brings the dependent
 * fields into line, runs the dialog modally and writes back on OK alone. The password goes another
 * way: its button opens the prompt and stores or removes the password at once, whether or not the
 * dialog is confirmed later. The prompt notes in touched_ whether its prefilled hint was replaced,
 * so an unedited hint is not stored as a password.
 */
#include "ui/stability_dialog.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/statbox.h>
#include <wx/stdpaths.h>
#include <wx/textctrl.h>

#include "core/config.h"
#include "core/dialog_position.h"
#include "core/logging.h"
#include "core/messagebox.h"
#include "core/modal_answers.h"
#include "core/singleton.h"
#include "ui/settings_password.h"

namespace {

constexpr const char* stability = "/stability/";
constexpr const char* performance = "/performance/";

wxString tr(const char* text) { return wxGetTranslation(text); }

// The running program's full path, as its first argument names it.
wxString program_path() {
  // Without an application object or arguments the standard paths supply the program instead. A
  // relative first argument is resolved against the current directory: ./zvr started in /opt/show
  // becomes /opt/show/zvr.
  wxFileName path(wxTheApp && wxTheApp->argc > 0 ? wxString(wxTheApp->argv[0])
                                                 : wxStandardPaths::Get().GetExecutablePath());
  path.MakeAbsolute();
  return path.GetFullPath();
}

wxString program_folder() {
  // The result ends with a separator, since the path is asked for with wxPATH_GET_SEPARATOR.
  return wxFileName(program_path()).GetPath(wxPATH_GET_VOLUME | wxPATH_GET_SEPARATOR);
}

void tell(const wxString& message) {
  log_info_text(message);
  zvr_messagebox box(nullptr, message, tr("Settings password"), wxOK);
  box.ShowModal();
}

}  // namespace

zvr_dialogperfstab::zvr_dialogperfstab(wxWindow* parent, const wxString& title)
    : zvr_settings_dialog(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE) {
  notebook = new wxNotebook(this, wxID_ANY);

  stability_page = new wxPanel(notebook);
  auto* column = new wxBoxSizer(wxVERTICAL);
  auto* level_row = new wxBoxSizer(wxHORIZONTAL);
  loglevel_label = new wxStaticText(stability_page, wxID_ANY, tr("Log Level (p)"));
  // The order matters: the position in this list, 0 to 3, is the number stored as "loglevel".
  const wxString levels[] = {tr("Show nothing"), tr("Show errors"), tr("Show warnings"), tr("Show informations")};
  loglevel_choice = new wxChoice(stability_page, wxID_ANY, wxDefaultPosition, wxDefaultSize, 4, levels);
  level_row->Add(loglevel_label, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
  level_row->Add(loglevel_choice, 0, wxALL, 5);
  column->Add(level_row);
  crashmail_check = new wxCheckBox(stability_page, wxID_ANY, tr("Enable crash callback(r)"));
  // The box cannot be changed by hand, yet its value is still loaded and written back on OK, so
  // the stored setting survives.
  crashmail_check->Disable();
  column->Add(crashmail_check, 0, wxALL, 5);
  power_check = new wxCheckBox(stability_page, wxID_ANY, tr("Disable power suspend and screensaver (r)"));
  column->Add(power_check, 0, wxALL, 5);
  auto* password_group = new wxStaticBoxSizer(wxVERTICAL, stability_page, tr("Protect settings with password"));
  password_button = new wxButton(password_group->GetStaticBox(), wxID_ANY, tr("Set password"));
  password_group->Add(password_button, 0, wxALL, 5);
  column->Add(password_group, 1, wxEXPAND | wxALL, 5);
  watchdog_check = new wxCheckBox(stability_page, wxID_ANY, tr("Enable watchdog(r)"));
  watchdog_check->Disable();
  column->Add(watchdog_check, 0, wxALL, 5);
  auto* program_group = new wxStaticBoxSizer(wxHORIZONTAL, stability_page,
                                             tr("1. A program(or script) to run and 2. The directory to run in"));
  program_field = new wxTextCtrl(program_group->GetStaticBox(), wxID_ANY);
  directory_field = new wxTextCtrl(program_group->GetStaticBox(), wxID_ANY);
  program_field->SetMinSize(wxSize(250, -1));
  directory_field->SetMinSize(wxSize(250, -1));
  program_group->Add(program_field, 1, wxALL, 5);
  program_group->Add(directory_field, 1, wxALL, 5);
  column->Add(program_group, 0, wxEXPAND | wxALL, 5);
  stability_page->SetSizer(column);

  performance_page = new wxPanel(notebook);
  auto* grid = new wxFlexGridSizer(5, 2, 5, 5);
  grid->AddGrowableCol(1);
  const long slider_style = wxSL_HORIZONTAL | wxSL_LABELS | wxSL_MIN_MAX_LABELS;
  vsync_label = new wxStaticText(performance_page, wxID_ANY, tr("Enable OpenGL VSync"));
  vsync_check = new wxCheckBox(performance_page, wxID_ANY, tr("(reduces horizontal tearing in fast moving footage)"));
  framerate_label = new wxStaticText(performance_page, wxID_ANY, tr("Target Frame Rate(p)"));
  framerate_slider = new wxSlider(performance_page, wxID_ANY, 25, 1, 100, wxDefaultPosition, wxDefaultSize, slider_style);
  antialiasing_label = new wxStaticText(performance_page, wxID_ANY, tr("Output Antialiasing(r)"));
  antialiasing_slider = new wxSlider(performance_page, wxID_ANY, 0, 0, 16, wxDefaultPosition, wxDefaultSize, slider_style);
  antialiasing_label->Disable();
  antialiasing_slider->Disable();
  lookahead_label = new wxStaticText(performance_page, wxID_ANY, tr("Video Disk Lookahead(r)"));
  lookahead_slider = new wxSlider(performance_page, wxID_ANY, 8, 0, 10, wxDefaultPosition, wxDefaultSize, slider_style);
  ssd_label = new wxStaticText(performance_page, wxID_ANY, tr("Optimize for SSD"));
  ssd_check = new wxCheckBox(performance_page, wxID_ANY, wxEmptyString);
  ssd_check->SetToolTip(tr("When checked memory mapping will be used.\nMuch lower overall memory usage,\nbut fast disc access time essential"));
  // The grid has two columns and fills row by row, so the list must keep its pairs of label and
  // control; one window too many or too few would shift the rows after it.
  for (wxWindow* w : std::initializer_list<wxWindow*>{vsync_label, vsync_check, framerate_label, framerate_slider,
                                                      antialiasing_label, antialiasing_slider, lookahead_label,
                                                      lookahead_slider, ssd_label, ssd_check})
    grid->Add(w, 0, wxEXPAND | wxALL, 3);
  performance_page->SetSizer(grid);

  notebook->AddPage(stability_page, tr("Stability"), true);
  notebook->AddPage(performance_page, tr("Performance"));

  lay_out_with_ok_cancel(notebook, ok_button, cancel_button);
  Centre();

  // The lambda calls through the object, so an override of the virtual handler in a derived class
  // is the one that runs.
  password_button->Bind(wxEVT_BUTTON, [this](wxCommandEvent& e) { on_set_password(e); });
  watchdog_check->Bind(wxEVT_CHECKBOX, &zvr_dialogperfstab::on_watchdog, this);
  // Every check box change ends here, after the box's own handler.
  Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& e) { on_optimize_ssd(e); });

  SetTitle(tr("Stability and Performance"));
}

void zvr_dialogperfstab::on_watchdog(wxCommandEvent& event) {
  // Also called by run_stability_settings with a blank event after loading, so it reads the box
  // itself and takes nothing from the event.
  const bool on = watchdog_check->GetValue();
  program_field->Enable(on);
  directory_field->Enable(on);
  // Without Skip the event would end here and not travel up to the dialog's own check box handler.
  event.Skip();
}

void zvr_dialogperfstab::on_optimize_ssd(wxCommandEvent&) {
  // Lowers the lookahead but never raises it: with the box checked 8 becomes 2, while 2, 1 and 0
  // stay. Unchecking the box does not bring the former value back.
  if (ssd_check->GetValue() && lookahead_slider->GetValue() >= 3) lookahead_slider->SetValue(2);
}

// Three outcomes: a cancelled prompt and an untouched one leave the protection alone, and an
// edited line is acted on, where empty means remove and anything else means store. Each outcome is
// told to the operator.
void zvr_dialogperfstab::on_set_password(wxCommandEvent&) {
  wxString prefilled;
  {
    // The accessor lives in this block only, so it is gone before the modal prompt opens.
    SingletonAccessor<zvr_config> cfg;
    prefilled = cfg->get_string(stability, "password_prompt_text", "kqz");
  }
  zvr_password_prompt prompt(nullptr, prefilled);
  // Cancel keeps whatever protection there is.
  if (prompt.ShowModal() != wxID_OK) {
    tell("S056: Password prompt cancelled, the settings password stays as it was");
    return;
  }
  // The prefilled text is a hint, never the password by itself.
  if (!prompt.touched()) {
    tell("S057: Nothing typed, no password set: type the password, or empty the line to remove it");
    return;
  }
  const wxString typed = prompt.entry->GetValue();
  tell(password_result_message(typed.empty() ? remove_settings_password() : store_settings_password(typed)));
}

zvr_password_prompt::zvr_password_prompt(wxWindow* parent, const wxString& prefilled)
    : wxDialog(parent, wxID_ANY, wxGetTranslation("Enter password")) {
  auto* column = new wxBoxSizer(wxVERTICAL);
  column->Add(new wxStaticText(this, wxID_ANY, wxGetTranslation("Enter password\n( Empty line removes password protection )")),
              0, wxALL, 10);
  entry = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(250, -1), wxTE_PASSWORD);
  // ChangeValue raises no text event, unlike SetValue, so filling in the hint does not count as
  // typing and touched_ stays false.
  entry->ChangeValue(prefilled);
  entry->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { touched_ = true; });
  // The prefilled text is hidden like the rest: what the operator types or
  // pastes replaces it, wherever the caret stands, and is never added to it.
  const auto drop_prefill = [this](bool erasing) {
    // Once the line was edited it is the operator's own text and must not be cleared again by the
    // next key.
    if (touched_ || entry->IsEmpty()) return;
    entry->ChangeValue(wxEmptyString);
    // Clearing with ChangeValue sends no event, and Backspace in the now empty line changes
    // nothing more, so an erasure has to be noted here. When a character follows instead, its own
    // text event sets touched_.
    touched_ = erasing;  // an erased line removes the protection
  };
  // The key press arrives before its character is entered, so the hint is gone in time: with "abc"
  // prefilled, typing x leaves "x" and not "abcx".
  entry->Bind(wxEVT_KEY_DOWN, [drop_prefill](wxKeyEvent& e) {
    switch (e.GetKeyCode()) {
      // These keys move the focus or the caret, close the prompt or only modify other keys. They
      // must leave the hint in place, or tabbing through the field would empty it.
      case WXK_TAB: case WXK_RETURN: case WXK_NUMPAD_ENTER: case WXK_ESCAPE:
      case WXK_SHIFT: case WXK_CONTROL: case WXK_ALT: case WXK_MENU:
      case WXK_WINDOWS_LEFT: case WXK_WINDOWS_RIGHT: case WXK_CAPITAL:
      case WXK_LEFT: case WXK_RIGHT: case WXK_UP: case WXK_DOWN: case WXK_HOME: case WXK_END:
        break;
      case WXK_BACK: case WXK_DELETE: case WXK_NUMPAD_DELETE:
        drop_prefill(true);
        break;
      default:
        // A shortcut (Ctrl+A, Alt+O) is no typing.
        if (!e.HasAnyModifiers() || e.GetModifiers() == wxMOD_SHIFT) drop_prefill(false);
    }
    // Skip passes the key on to the text control; without it nothing could be typed.
    e.Skip();
  });
  entry->Bind(wxEVT_TEXT_PASTE, [drop_prefill](wxClipboardTextEvent& e) {
    // The paste event comes before the text goes in, so the pasted text lands in an empty line.
    drop_prefill(false);
    e.Skip();
  });
  column->Add(entry, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);
  column->Add(CreateButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 10);
  SetSizerAndFit(column);
  CentreOnScreen();
  // The keys go to the field from the start, not to the default button.
  entry->SetFocus();
}

int zvr_password_prompt::ShowModal() {
  int answer = 0;
  // When an answer is queued the dialog is not shown: the hook gets the prompt to fill in, then
  // the queued answer is returned. Otherwise the prompt runs as a normal modal dialog.
  if (!zvr_modal_answers::take_result(answer, wxID_CANCEL, GetTitle())) return wxDialog::ShowModal();
  if (form_hook()) form_hook()(*this);
  return answer;
}

std::function<void(zvr_password_prompt&)>& zvr_password_prompt::form_hook() {
  // One hook serves all prompts. It is made on first use, and callers set or clear it through the
  // returned reference.
  static std::function<void(zvr_password_prompt&)> hook;
  return hook;
}

int run_stability_settings(wxWindow* parent, const std::function<void()>& apply_vsync) {
  zvr_dialogperfstab dialog(parent, tr("Stability and Performance"));
  const wxString program = program_path();
  const wxString folder = program_folder();
  {
    SingletonAccessor<zvr_config> cfg;
    // The running program and its folder are the defaults when nothing is stored yet.
    dialog.program_field->ChangeValue(cfg->get_string(stability, "executable", program.utf8_str()));
    dialog.directory_field->ChangeValue(cfg->get_string(stability, "directory", folder.utf8_str()));
    dialog.crashmail_check->SetValue(cfg->get_bool(stability, "crashmail", true));
    dialog.power_check->SetValue(cfg->get_bool(stability, "power_management", true));
    const int level = cfg->get_int(stability, "loglevel", 1);
    // Only 0 to 3 name an entry of the choice; another stored number is not passed on as a
    // selection.
    if (level >= 0 && level < 4) dialog.loglevel_choice->SetSelection(level);
    dialog.watchdog_check->SetValue(cfg->get_bool(stability, "watchdog", false));
    wxCommandEvent none;
    // Setting a check box from code sends no event, so the two fields are enabled or disabled by
    // hand here, after the watchdog value is loaded.
    dialog.on_watchdog(none);
    dialog.framerate_slider->SetValue(cfg->get_int(performance, "framerate", 25));
    dialog.vsync_check->SetValue(cfg->get_bool(performance, "vsync", false));
    dialog.antialiasing_slider->SetValue(cfg->get_int(performance, "keystone_multisampling_size", 0));
    dialog.lookahead_slider->SetValue(cfg->get_int(performance, "video_disk_seconds_loadahead", 8));
    dialog.ssd_check->SetValue(cfg->get_bool(performance, "checkbox_optimize_ssd", false));
  }
  // Comes after the constructor's Centre, so the remembered place wins.
  dialog.Move(dialog_position("Stability"));
  dialog.notebook->SetSelection(0);
  const int result = dialog.ShowModal();
  // Leaving by anything but OK writes neither the values nor the window position, and apply_vsync
  // is not called.
  if (result != wxID_OK) return result;
  store_dialog_position(dialog, "Stability");
  {
    SingletonAccessor<zvr_config> cfg;
    cfg->set_string(stability, "executable", dialog.program_field->GetValue());
    cfg->set_string(stability, "directory", dialog.directory_field->GetValue());
    cfg->set_bool(stability, "crashmail", dialog.crashmail_check->GetValue());
    cfg->set_bool(stability, "power_management", dialog.power_check->GetValue());
    cfg->set_bool(stability, "watchdog", dialog.watchdog_check->GetValue());
    cfg->set_int(stability, "loglevel", dialog.loglevel_choice->GetSelection());
    cfg->set_int(performance, "framerate", dialog.framerate_slider->GetValue());
    cfg->set_int(performance, "keystone_multisampling_size", dialog.antialiasing_slider->GetValue());
    cfg->set_bool(performance, "vsync", dialog.vsync_check->GetValue());
    cfg->set_int(performance, "video_disk_seconds_loadahead", dialog.lookahead_slider->GetValue());
    cfg->set_bool(performance, "checkbox_optimize_ssd", dialog.ssd_check->GetValue());
  }
  // Runs once the new values are set and the accessor's block is closed. An empty function is
  // allowed and skipped.
  if (apply_vsync) apply_vsync();
  return result;
}
