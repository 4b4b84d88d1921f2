#pragma once
#include <cstdint>
#include <vector>
#include <wx/string.h>

// One display as the program describes it.
struct zvr_monitorinfo {
  int x = 0;  // geometry in desktop pixels
  int y = 0;
  int width = 0;
  int height = 0;
  int index = 0;              // the toolkit's display number
  wxString name;              // translated "Monitor " and the display number
  int32_t reserved[4] = {0, 0, 0, 0};
  float scale_x = 1.0f;
  float scale_y = 1.0f;
};

// What the toolkit reports of one display; the seam the list and the
// refresh check are built from.
struct zvr_display_state {
  int index = 0;
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  int refresh_hz = 0;  // 0 when unknown
};

// Every display the toolkit knows, in its order.
std::vector<zvr_display_state> query_displays();

// The records for the given displays, sorted by x (left to right).
std::vector<zvr_monitorinfo> monitors_from_displays(const std::vector<zvr_display_state>& displays);
std::vector<zvr_monitorinfo> list_monitors();

// The quality warning for every display whose refresh rate is not a whole
// multiple of the frame rate. An unknown rate passes; a frame rate of 0 or
// below checks nothing.
std::vector<wxString> monitor_framerate_warnings(const std::vector<zvr_display_state>& displays,
                                                 int framerate);

// Logs the warnings for the real displays when "warn_monitor_framerate_mismatch"
// under "/performance/" is on.
void check_monitor_framerate();
