// zvrencoder: the batch encoder that fills the frame cache the main program plays.
#include <wx/app.h>
#include <wx/debug.h>
#include <wx/init.h>
#include <wx/log.h>

#include "standalone_encoder/encoder_app.h"

namespace {

// The application factory, registered before main.
const bool factory_registered = (wxApp::SetInitializerFunction(zvr_seapp_create), true);

}  // namespace

int main(int argc, char** argv) {
  (void)factory_registered;
  wxDisableAsserts();
  // Debug-level lines (the encoding's diagnostics) are not logged.
  wxLog::SetLogLevel(wxLOG_Info);
  return wxEntry(argc, argv);
}
