#pragma once
#include <wx/app.h>
#include <wx/intl.h>

class zvrse_frame;

// The encoder program's application: its locale and catalog, the image
// handlers and the main window, which then drives everything.
class zvr_seapp : public wxApp {
 public:
  bool OnInit() override;
  // Writes the settings back (the folders and choices the run consulted).
  int OnExit() override;

  wxLocale locale;
  zvrse_frame* main_frame = nullptr;  // the toolkit's window hierarchy owns it
};

// The application factory the toolkit calls to make the application object.
wxAppConsole* zvr_seapp_create();

// The start-up after the toolkit runs: the system's language with the
// catalog "zvr_seapp" in `locale`, every image handler, and the main window
// made (with its job thread) and shown.
zvrse_frame* zvr_seapp_start(wxLocale& locale);
