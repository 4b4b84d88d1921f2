#pragma once
#include <initializer_list>

#include <wx/string.h>

#include "ui/settings_dialog.h"

class wxCommandEvent;
class wxTextCtrl;

// "Password needed": the modal entry of the settings password gate. Centred
// over the main window whatever parent it was given; the field starts empty.
// Main thread.
class zvr_password_protector : public zvr_settings_dialog {
 public:
  zvr_password_protector(wxWindow* parent, const wxString& title);

  // True when the guarded action may run: no password file, or the field's
  // text matches the stored hash. The file is read anew on every call.
  bool check() const;
  // Enter in the field ends the modal run as OK.
  virtual void on_text_enter(wxCommandEvent& event);

  wxTextCtrl* password_field = nullptr;
};

// The gate protocol for the guarded command named `command` ("Windows -
// Misc"): true when it may run. Without a password file at once; with one,
// a fresh dialog asks and only the text standing in the field when it closes
// counts (Cancel after the right text passes). A remote action (OSC, an IO
// device, a script, a cue) is refused while a password is set, and a file
// holding a plain password refuses everything with S080. Main thread.
bool settings_gate_passes(const wxString& command);

class wxWindow;

// A guarded menu command of the frame: its identifier and the name the
// refusal gives.
struct t_guarded_command {
  int id;
  const char* name;
};
// Puts the gate in front of commands whose handlers were bound before: a
// handler bound later runs first, and lets the command through (skips) only
// when the gate passes. Main thread.
void guard_menu_commands(wxWindow& frame, std::initializer_list<t_guarded_command> commands);
