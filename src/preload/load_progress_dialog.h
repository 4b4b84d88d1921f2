#pragma once
#include <cstdint>

#include <wx/string.h>

class wxGauge;
class wxStaticText;
class wxStopWatch;
class zvr_preloadloadprogress;

// The steps every report to the load progress window takes: show it once
// it is due, set the line or gauge, pause the loader 50 ms and repaint at
// once. Main thread.

// Status lines hold exactly this many characters.
inline constexpr std::size_t k_progress_line_length = 40;

// The one live window, or null: loaders report nothing without it.
zvr_preloadloadprogress* load_progress_dialog();

// Blanks appended up to 40 characters; a longer text keeps its last 40
// (the end of a path says more than its beginning). In place.
void fit_progress_text(wxString& text);

// Whole milliseconds on the stopwatch: microseconds / 1000, truncated.
int32_t progress_elapsed_ms(const wxStopWatch& watch);
// Strictly later than the threshold ("millis_before_progress_dialog_showing_up").
bool progress_due(int32_t elapsed_ms, int32_t threshold_ms);

// The live window's show_when_due; nothing without one.
void show_progress_when_due();
// One of the live window's status lines (the text is fitted in place).
void set_progress_status(wxStaticText& line, wxString& text);
// A gauge of the live window at the fraction done of its range.
void set_progress_gauge(wxGauge& gauge, double fraction);
