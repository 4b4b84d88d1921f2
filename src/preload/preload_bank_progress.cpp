/*
 * Builds and runs the load-progress window and manages its lifetime. Construction leaves the
 * window hidden, starts its stopwatch and registers it as the current progress lines, through
 * which loaders can report. The bank's holder keeps a weak reference, since the toolkit may delete
 * the window first. Closing ends the registration before the deletion is requested.
 */
#include "preload/preload_bank_progress.h"

#include "preload/load_progress_dialog.h"

#include <wx/gauge.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/translation.h>
#include <wx/window.h>

#include "core/config.h"
#include "core/singleton.h"
#include "core/splash.h"

namespace {
constexpr int gauge_range = 100;
constexpr int border = 10;
}  // namespace

bool zvr_preloadloadprogress::wanted() {
  // The splash is detected by its window id; while it exists the configuration isn't read.
  if (wxWindow::FindWindowById(zvr_splash_window_id)) return false;
  SingletonAccessor<zvr_config> cfg;
  return !cfg->get_bool("/windows/misc/", "kiosk_mode", false) &&
         !cfg->get_bool("/io/", "translate_active_to_fixture_mode", false);
}

zvr_preloadloadprogress::zvr_preloadloadprogress(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, wxGetTranslation("Load Progress")) {
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  // An empty strip that sets the minimum width: both text lines are still empty when the dialog is
  // fitted.
  sizer->Add(300, 1);
  line1_ = new wxStaticText(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxST_NO_AUTORESIZE);
  line2_ = new wxStaticText(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxST_NO_AUTORESIZE);
  overall_gauge_ = new wxGauge(this, wxID_ANY, gauge_range, wxDefaultPosition, wxDefaultSize, wxGA_HORIZONTAL | wxGA_SMOOTH);
  item_gauge_ = new wxGauge(this, wxID_ANY, gauge_range, wxDefaultPosition, wxDefaultSize, wxGA_HORIZONTAL | wxGA_SMOOTH);
  for (wxWindow* w : {static_cast<wxWindow*>(line1_), static_cast<wxWindow*>(line2_),
                      static_cast<wxWindow*>(overall_gauge_), static_cast<wxWindow*>(item_gauge_)})
    sizer->Add(w, 0, wxEXPAND | wxALL, border);
  SetSizerAndFit(sizer);
  Layout();
  // Time counts from construction, not from showing, so the delay covers the load so far.
  watch_.Start();
  // Comes last, once the lines and gauges that callers reach through the registration exist.
  set_load_progress_lines(this);
}

zvr_preloadloadprogress::~zvr_preloadloadprogress() {
  // Clears the registration only if it is still this window's, so another window registered since
  // keeps its own.
  if (load_progress_lines() == this) set_load_progress_lines(nullptr);
}

void zvr_preloadloadprogress::show_when_due() {
  if (IsShown()) return;
  int32_t due_ms = 0;
  {
    SingletonAccessor<zvr_config> cfg;
    due_ms = cfg->get_int("/performance/", "millis_before_progress_dialog_showing_up", 0);
  }
  if (progress_due(progress_elapsed_ms(watch_), due_ms)) Show();
}

void zvr_preloadloadprogress::update(double fraction, int place_number) {
  for (wxGauge* gauge : {overall_gauge_, item_gauge_}) set_progress_gauge(*gauge, fraction);
  set_progress_line1(wxString::Format("Preload %i", place_number));
  set_progress_line2("-");
}

void zvr_preloadloadprogress::set_progress_status_line(int line, const wxString& text) {
  wxString shown = text;
  set_progress_status(*(line == 1 ? line1_ : line2_), shown);
}

void zvr_preloadloadprogress::set_progress_gauge_fraction(double fraction) {
  set_progress_gauge(*item_gauge_, fraction);
}

void zvr_preloadloadprogress_closer::operator()(zvr_preloadloadprogress* window) const {
  if (!window) return;
  // Destroy() may delete the dialog later, from the event loop, so the registration ends here and
  // no loader writes to a closing window.
  if (load_progress_lines() == window) set_load_progress_lines(nullptr);
  window->Destroy();
}

void zvr_preloadloadprogress_holder::open(wxWindow* parent) {
  // The weak reference turns null when the window is deleted elsewhere, so a later load gets a new
  // one.
  if (!window_) window_ = new zvr_preloadloadprogress(parent);
}

void zvr_preloadloadprogress_holder::close() {
  zvr_preloadloadprogress* window = window_.get();
  // Emptied before the window is closed, so the holder no longer refers to it. With none held, the
  // closer returns at once, and closing twice does nothing.
  window_ = nullptr;
  zvr_preloadloadprogress_closer()(window);
}
