#include "app/app_unit_init.h"

#include <cstdlib>
#include <wx/app.h>

#include "app/config_copies.h"
#include "app/crash_marker.h"
#include "app/main_objects.h"
#include "app/zvr_app.h"
#include "core/config.h"
#include "core/process_state.h"
#include "core/singleton.h"

bool zvr_crash_marker_wanted() {
  SingletonAccessor<zvr_config> cfg;
  return cfg->get_int("/stability/", "loglevel", 1) >= 1 && !cfg->get_bool("/windows/misc/", "kiosk_mode", false);
}

void zvr_app_unit_init() {
  wxApp::SetInitializerFunction(zvr_create_application);
  zvr_previous_run_crashed = zvr_start_crash_marker(zvr_crash_marker_wanted());
  zvr_copy_config_file("config.xml", "config_startup_copy.xml");
  // Handlers run last registered first: the sound library kept by the close
  // ends after the configuration's copies are written.
  std::atexit(zvr_end_kept_audio_library);
  std::atexit(zvr_on_process_exit);
}
