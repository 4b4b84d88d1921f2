#include "standalone_encoder/encoder_app.h"

#include <wx/image.h>
#include <wx/log.h>

#include "core/config.h"
#include "core/logging.h"
#include "core/singleton.h"
#include "standalone_encoder/encoder_frame.h"

wxAppConsole* zvr_seapp_create() { return new zvr_seapp; }

zvrse_frame* zvr_seapp_start(wxLocale& locale) {
  {
    // A language the system lacks, or a missing catalog, leaves the texts
    // untranslated; that is no reason for a message box before the window.
    wxLogNull quiet;
    locale.Init(wxLANGUAGE_DEFAULT, wxLOCALE_LOAD_DEFAULT);
    locale.AddCatalog("zvr_seapp");
  }
  wxInitAllImageHandlers();
  auto* const frame = new zvrse_frame(nullptr, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize);
  frame->Show();
  {
    // Read now, so that a settings file it cannot use is reported at the start.
    SingletonAccessor<zvr_config> cfg;
  }
  zvr_config::log_load_notice();
  return frame;
}

bool zvr_seapp::OnInit() {
  main_frame = zvr_seapp_start(locale);
  return true;
}

int zvr_seapp::OnExit() {
  {
    SingletonAccessor<zvr_config> cfg;
    if (!cfg->save()) log_info("S004: Cannot save config.xml file");
  }
  return wxApp::OnExit();
}
