#include "preload/load_progress_dialog.h"

#include <algorithm>

#include <wx/gauge.h>
#include <wx/stattext.h>
#include <wx/stopwatch.h>
#include <wx/toplevel.h>
#include <wx/utils.h>

#include "preload/preload_bank_progress.h"
#include "core/progress_lines.h"
#include "platform/native_window_paint.h"

namespace {

constexpr unsigned long k_pause_ms = 50;

// Paints the window of the control now, not when the event loop next runs:
// the loader keeps the main thread until it ends. A window shown just now
// is held undrawn until its placement is handled, and a gauge set anew is
// drawn at its new value only once laid out again: both are done first.
void repaint_window_of(wxWindow& control) {
  wxWindow* window = wxGetTopLevelParent(&control);
  if (!window) window = &control;
  if (window->IsShown()) {
    zvr_platform::take_native_window_events(window->GetHandle());
    for (wxWindow* child : window->GetChildren()) zvr_platform::allocate_native_widget_now(child->GetHandle());
  }
  window->Refresh(true);
  window->Update();
}

}  // namespace

zvr_preloadloadprogress* load_progress_dialog() {
  return dynamic_cast<zvr_preloadloadprogress*>(load_progress_lines());
}

void fit_progress_text(wxString& text) {
  const std::size_t n = text.length();
  if (n > k_progress_line_length)
    text = text.Right(k_progress_line_length);
  else
    text.Pad(k_progress_line_length - n);
}

int32_t progress_elapsed_ms(const wxStopWatch& watch) {
  return static_cast<int32_t>(watch.TimeInMicro().GetValue() / 1000);
}

bool progress_due(int32_t elapsed_ms, int32_t threshold_ms) { return elapsed_ms > threshold_ms; }

void show_progress_when_due() {
  if (zvr_preloadloadprogress* dialog = load_progress_dialog()) dialog->show_when_due();
}

void set_progress_status(wxStaticText& line, wxString& text) {
  show_progress_when_due();
  fit_progress_text(text);
  line.SetLabel(text);
  if (progress_pauses()) wxMilliSleep(k_pause_ms);
  repaint_window_of(line);
}

void set_progress_gauge(wxGauge& gauge, double fraction) {
  show_progress_when_due();
  // A fraction outside [0, 1] (a loader's count overrun) pins the gauge
  // instead of tripping the toolkit's range check.
  const int range = gauge.GetRange();
  gauge.SetValue(std::clamp(static_cast<int>(range * fraction), 0, range));
  if (progress_pauses()) wxMilliSleep(k_pause_ms);
  repaint_window_of(gauge);
}
