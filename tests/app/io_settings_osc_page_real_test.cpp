// The OSC page of the IO settings dialog, opened with Ctrl+1: every control
// of it is shown whole (no spin control squeezed) and can be seen, at
// once or by its scroll bars.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/notebook.h>
#include <wx/scrolwin.h>
#include <wx/spinctrl.h>
#include <wx/timer.h>
#include <wx/toplevel.h>

#include "app/gl_canvas.h"
#include "io/io_settings_dialog.h"
#include "real_main_window.h"
#include "test_environment.h"

namespace {

zvr_IOdialog* shown_io_dialog() {
  for (wxWindow* w : wxTopLevelWindows)
    if (auto* d = dynamic_cast<zvr_IOdialog*>(w); d && d->IsModal() && d->IsShownOnScreen()) return d;
  return nullptr;
}

using RealIoSettingsOscPage = zvr_test::real_main_window_test;

TEST_F(RealIoSettingsOscPage, EveryControlOfTheOscPageShowsWholeAtOnceOrByScrolling) {
  open_main_window({260, 170, 800, 520}, {});
  if (IsSkipped() || HasFatalFailure()) return;
  ASSERT_TRUE(frame());
  std::vector<std::string> hidden;
  bool done = false;
  int ticks = 0;
  wxTimer timer;
  timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    zvr_IOdialog* d = shown_io_dialog();
    if (!d || done) return;
    wxScrolledWindow* page = d->osc_page;
    const int index = d->notebook->FindPage(page);
    if (d->notebook->GetSelection() != index) {
      d->notebook->SetSelection(static_cast<std::size_t>(index));
      return;
    }
    if (!page->IsShownOnScreen() || ++ticks < 5) return;
    const wxSize client = page->GetClientSize();
    const wxSize virtual_size = page->GetVirtualSize();
    // A scroll bar that can move: its range beyond its thumb.
    const bool scrolls_x = virtual_size.x > client.x && page->GetScrollRange(wxHORIZONTAL) > page->GetScrollThumb(wxHORIZONTAL);
    const bool scrolls_y = virtual_size.y > client.y && page->GetScrollRange(wxVERTICAL) > page->GetScrollThumb(wxVERTICAL);
    const std::vector<std::pair<const char*, wxWindow*>> controls = {
        {"listen port", d->listen_port_spin}, {"com port", d->com_port_spin},   {"send port", d->send_port_spin},
        {"send host", d->send_host_box},      {"reply host", d->reply_host_box}, {"reply port", d->reply_port_spin},
        {"send replies", d->send_replies_check}};
    int view_x = 0, view_y = 0;
    page->CalcUnscrolledPosition(0, 0, &view_x, &view_y);
    for (const auto& [name, w] : controls) {
      // The control in the page's whole (scrolled) area.
      const wxRect r(w->GetPosition() + wxPoint(view_x, view_y), w->GetSize());
      const bool within_x = r.GetRight() < client.x || (scrolls_x && r.GetRight() < virtual_size.x);
      const bool within_y = r.GetBottom() < client.y || (scrolls_y && r.GetBottom() < virtual_size.y);
      if (!within_x || !within_y) hidden.push_back(name);
      // Squeezed below what it needs (a spin control's buttons cut away).
      if (w->GetSize().x < w->GetBestSize().x) hidden.push_back(std::string(name) + " squeezed");
    }
    done = true;
    d->EndModal(wxID_CANCEL);
  });
  timer.Start(20);
  canvas_->SetFocus();
  zvr_test::pump_events(50);
  ASSERT_TRUE(chord({"Control_L", "1"}, [&] { return done && !shown_io_dialog(); }));
  EXPECT_TRUE(hidden.empty()) << ::testing::PrintToString(hidden);
}

}  // namespace
