#include <cstdlib>
#include <wx/app.h>
#include <wx/debug.h>
#include <wx/init.h>
#include <wx/log.h>

#include "app/app_unit_init.h"
#include "platform/allocator_tuning.h"

namespace {

// Runs before main, as the application unit's static initialisation.
const bool unit_ready = (zvr_app_unit_init(), true);

}  // namespace

int main(int argc, char** argv) {
  (void)unit_ready;
  zvr_tune_allocator();
  // Listing the audio devices must never make the JACK client library start
  // a server that outlives the program; a user's own choice in the
  // environment stands.
  setenv("JACK_NO_START_SERVER", "1", 0);
  wxDisableAsserts();
  // A target made by records logged before the toolkit ran writes to the
  // console only; the toolkit makes its own on the next record.
  delete wxLog::SetActiveTarget(nullptr);
  wxLog::SetLogLevel(wxLOG_Info);
  return wxEntry(argc, argv);
}
