/*
 * Reads the displays from wxDisplay into plain records, then derives the monitor list and the
 * refresh rate warnings from those records alone. Both derivations work on any given records,
 * without real displays; query_displays is the one step that asks the toolkit.
 */
#include "core/monitors.h"

#include <algorithm>
#include <wx/display.h>
#include <wx/translation.h>

#include "core/config.h"
#include "core/logging.h"
#include "core/singleton.h"

namespace {
// Only the word is translated; the number is the toolkit's index, so the first display is number
// 0.
wxString monitor_name(int index) { return wxGetTranslation("Monitor ") + wxString::Format("%d", index); }
}  // namespace

std::vector<zvr_display_state> query_displays() {
  std::vector<zvr_display_state> out;
  const unsigned count = wxDisplay::GetCount();
  for (unsigned i = 0; i < count; ++i) {
    const wxDisplay display(i);
    const wxRect g = display.GetGeometry();
    zvr_display_state d;
    d.index = static_cast<int>(i);
    d.x = g.x;
    d.y = g.y;
    d.width = g.width;
    d.height = g.height;
    d.refresh_hz = display.GetCurrentMode().refresh;
    out.push_back(d);
  }
  return out;
}

std::vector<zvr_monitorinfo> monitors_from_displays(const std::vector<zvr_display_state>& displays) {
  std::vector<zvr_monitorinfo> out;
  out.reserve(displays.size());
  for (const auto& d : displays) {
    zvr_monitorinfo m;
    m.x = d.x;
    m.y = d.y;
    m.width = d.width;
    m.height = d.height;
    m.index = d.index;
    m.name = monitor_name(d.index);
    out.push_back(m);
  }
  // After sorting, a position in the list is no longer the display number: displays 0 at x = 1920
  // and 1 at x = 0 come out as 1, 0. Use index to name a display. Those with equal x keep the
  // toolkit's order.
  std::stable_sort(out.begin(), out.end(),
                   [](const zvr_monitorinfo& a, const zvr_monitorinfo& b) { return a.x < b.x; });
  return out;
}

std::vector<zvr_monitorinfo> list_monitors() { return monitors_from_displays(query_displays()); }

std::vector<wxString> monitor_framerate_warnings(const std::vector<zvr_display_state>& displays,
                                                 int framerate) {
  std::vector<wxString> out;
  // Also keeps the remainder below from dividing by zero.
  if (framerate <= 0) return out;
  for (const auto& d : displays) {
    // At 25 frames a second a 50 Hz display passes (remainder 0), while 60 Hz leaves 10 and is
    // reported.
    if (d.refresh_hz <= 0 || d.refresh_hz % framerate == 0) continue;
    out.push_back("Quality Warning: Display Refresh Rate " + monitor_name(d.index) +
                  wxString::Format(" (%dHz) ", d.refresh_hz) +
                  "is not a multiple of the video engine framerate " +
                  wxString::Format("(%dHz)", framerate));
  }
  return out;
}

void check_monitor_framerate() {
  int framerate = 0;
  {
    // The accessor lives just for this block, so it is gone before the displays are queried and
    // the warnings logged. With the option off, the displays are not queried at all.
    SingletonAccessor<zvr_config> config;
    if (!config->get_bool("/performance/", "warn_monitor_framerate_mismatch", true)) return;
    framerate = config->get_int("/performance/", "framerate", 25);
  }
  for (const wxString& warning : monitor_framerate_warnings(query_displays(), framerate))
    log_info_text(warning);
}
