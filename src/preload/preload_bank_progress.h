#pragma once
#include <wx/dialog.h>
#include <wx/stopwatch.h>
#include <wx/string.h>

#include "core/progress_lines.h"

class wxGauge;
class wxStaticText;
class wxWindow;

// "Load Progress": two text lines and two gauges shown while a preload file
// is read. It is the program's open load-progress window from construction
// until its destructor. Main thread.
class zvr_preloadloadprogress : public wxDialog, public zvr_load_progress_lines {
 public:
  explicit zvr_preloadloadprogress(wxWindow* parent);
  ~zvr_preloadloadprogress() override;

  // None while the splash is up, in kiosk mode or in fixture mode.
  static bool wanted();

  // Shows the window once its stopwatch passes
  // "millis_before_progress_dialog_showing_up" under "/performance/".
  void show_when_due();
  // Both gauges at the fraction done (each followed by a 50 ms pause and a
  // repaint), then "Preload <place>" and "-".
  void update(double fraction, int place_number);
  // Padded to 40 characters, or its last 40 kept; a 50 ms pause, then repainted.
  void set_progress_status_line(int line, const wxString& text) override;
  // The first gauge, as update sets it (a 50 ms pause, then repainted).
  void set_progress_gauge_fraction(double fraction) override;

 private:
  wxStopWatch watch_;
  wxStaticText* line1_ = nullptr;
  wxStaticText* line2_ = nullptr;
  wxGauge* gauge1_ = nullptr;
  wxGauge* gauge2_ = nullptr;
};

// Ends the window as the open one at once and leaves its deletion to the toolkit.
struct zvr_preloadloadprogress_closer {
  void operator()(zvr_preloadloadprogress* window) const;
};
