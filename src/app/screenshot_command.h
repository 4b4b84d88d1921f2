#pragma once
#include <functional>

#include <wx/string.h>

class wxWindow;

// The folder screenshots go to while the operator has chosen none this run:
// "Zorvander Screenshots" in the user's pictures folder, with a trailing
// separator. Scripts write there; the menu's folder chooser starts there.
wxString zvr_default_screenshot_folder();

// "Make Screenshot": passes the settings gate (empty: none), asks for the folder once per run (a cancelled chooser
// requests nothing), reports C002 while the virtual device is off, else asks
// the renderer for "Zorvander_Frame_<frame>.png" in that folder at its next
// frame (the next free "_<n>" when an earlier run left that name). Main thread.
void zvr_make_screenshot(const std::function<bool()>& gate = {});

// A script's "makescreenshot": the name inside the chosen folder, else
// inside the default folder (made when missing). Never an absolute path.
void zvr_request_script_screenshot(const wxString& name);

// Binds the command on the frame's menu (and so its accelerator).
void install_screenshot_command(wxWindow& frame, int id, std::function<bool()> gate = {});
