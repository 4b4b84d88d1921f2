/*
 * Checks the setting, then the picture, and gives null when either fails; otherwise shows the
 * picture in a window cut to its non-white pixels. The yield at the end lets that window paint
 * before the caller goes on.
 */
#include "core/splash.h"

#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/filefn.h>
#include <wx/log.h>
#include <wx/region.h>
#include <wx/splash.h>

#include "core/config.h"
#include "core/process_state.h"
#include "core/resource_paths.h"
#include "core/singleton.h"

wxSplashScreen* show_splash() {
  {
    SingletonAccessor<zvr_config> config;
    if (!config->get_bool("/windows/misc/", "showsplash", true)) return nullptr;
  }
  const wxString path = resource_path("splash_KV-52.bmp");
  if (!wxFileExists(path)) return nullptr;
  wxBitmap bitmap;
  {
    wxLogNull quiet;  // an unreadable picture simply means no splash
    if (!bitmap.LoadFile(path, wxBITMAP_TYPE_BMP) || !bitmap.IsOk()) return nullptr;
  }

  const wxColour white(255, 255, 255);
  // The bitmap takes ownership of the mask and deletes it.
  bitmap.SetMask(new wxMask(bitmap, white));
  const wxRegion shape(bitmap, white);

  const long timeout_flag = zvr_previous_run_crashed ? wxSPLASH_NO_TIMEOUT : wxSPLASH_TIMEOUT;
  auto* splash = new wxSplashScreen(bitmap, wxSPLASH_CENTRE_ON_SCREEN | timeout_flag, 6000,
                                    zvr_main_window(), zvr_splash_window_id, wxDefaultPosition,
                                    wxDefaultSize, wxBORDER_NONE | wxSTAY_ON_TOP | wxFRAME_SHAPED);
  splash->SetShape(shape);
  splash->SetTransparent(200);
  // Pending events are handled here, so other handlers may run before this function returns.
  wxYield();
  return splash;
}
