#include <wx/log.h>

#include "app/cache_clearing.h"
#include "app/gl_canvas.h"
#include "app/zvr_app.h"
#include "effects/effect_manager.h"
#include "widgets/status_line.h"

void zvrGLCanvas::OnReloadEffects(wxCommandEvent&) {
  if (!g_effectmanager) return;
  // Effects free and make GL programs: the shared context must be current.
  zvrApp* app = zvr_app();
  wxGLContext* context = app ? app->get_glcontext() : nullptr;
  if (!context || !zvr_canvas_drawable(this) || !SetCurrent(*context)) return;
  const t_effect_scan_result scan = g_effectmanager->scan_effects();
  // As at the start: the failures are in the log, their count on the status line.
  if (scan.failed > 0) zvr_status_line_info(zvr_effectmanager::scan_summary(scan));
}

void zvrGLCanvas::ClearAllCaches(wxCommandEvent&) {
  // Files that cannot go stay without a message.
  const wxLogNull quiet;
  clear_own_caches();
}
