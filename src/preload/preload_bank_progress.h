#pragma once
#include <wx/dialog.h>
#include <wx/stopwatch.h>
#include <wx/string.h>
#include <wx/weakref.h>

#include "core/progress_lines.h"

class wxGauge;
class wxStaticText;
class wxWindow;

// "Load Progress": two text lines, the gauge of the whole load and the gauge
// of the item opening now, shown while a preload file is read and the media
// it names open. It is the program's open load-progress window from
// construction until its destructor. Modeless: it never stops the frame.
// Main thread.
class zvr_preloadloadprogress : public wxDialog, public zvr_load_progress_lines {
 public:
  explicit zvr_preloadloadprogress(wxWindow* parent);
  ~zvr_preloadloadprogress() override;

  // None while the splash is up, in kiosk mode or in fixture mode.
  static bool wanted();

  // Shows the window once its stopwatch passes
  // "millis_before_progress_dialog_showing_up" under "/performance/".
  void show_when_due();
  // Both gauges at the fraction of the load done (each followed by a 50 ms
  // pause and a repaint), then "Preload <place>" and "-".
  void update(double fraction, int place_number);
  // Padded to 40 characters, or its last 40 kept; a 50 ms pause, then repainted.
  void set_progress_status_line(int line, const wxString& text) override;
  // The item gauge, which the item's own loaders move (picture folders, the
  // frame-cache check); a 50 ms pause, then repainted.
  void set_progress_gauge_fraction(double fraction) override;

 private:
  wxStopWatch watch_;
  wxStaticText* line1_ = nullptr;
  wxStaticText* line2_ = nullptr;
  wxGauge* overall_gauge_ = nullptr;  // the whole load; only the bank sets it
  wxGauge* item_gauge_ = nullptr;
};

// Ends the window as the open one at once and leaves its deletion to the toolkit.
struct zvr_preloadloadprogress_closer {
  void operator()(zvr_preloadloadprogress* window) const;
};

// The window of a preload load, held by the bank from the load until the
// last place that load queued has opened (the places open on later frames).
// The window may also go first, with the main window at the end; the
// holder then holds nothing. Main thread.
class zvr_preloadloadprogress_holder {
 public:
  zvr_preloadloadprogress_holder() = default;
  ~zvr_preloadloadprogress_holder() { close(); }
  zvr_preloadloadprogress_holder(const zvr_preloadloadprogress_holder&) = delete;
  zvr_preloadloadprogress_holder& operator=(const zvr_preloadloadprogress_holder&) = delete;

  // Makes the window unless one is held; a held one stays as it is.
  void open(wxWindow* parent);
  void close();
  zvr_preloadloadprogress* get() const { return window_.get(); }

 private:
  wxWeakRef<zvr_preloadloadprogress> window_;
};
