/*
 * Carries out the time-warp menu commands: setup runs the dialog between loading and storing the
 * settings, while run and stop act directly on the timer's warp. Each menu handler asks one shared
 * gate first.
 */
#include "io/time_warp_commands.h"

#include <memory>
#include <utility>

#include <wx/event.h>
#include <wx/intl.h>
#include <wx/radiobox.h>
#include <wx/window.h>

#include "io/io_timer.h"
#include "io/timer_dialogs.h"

bool zvr_define_time_warp(wxWindow* parent) {
  zvr_dialog_timewarp dialog(parent, wxGetTranslation("Time Warp Setup"));
  fill_time_warp_dialog(dialog);
  // Setting the radio box by code sends no event, so the handler is called by hand to bring the
  // date fields in line with the filled-in choice.
  wxCommandEvent sync(wxEVT_RADIOBOX, dialog.start_time_type->GetId());
  dialog.on_start_time_type(sync);
  if (dialog.ShowModal() != wxID_OK) return false;
  store_time_warp_dialog(dialog);
  return true;
}

void zvr_run_time_warp() {
  if (zvr_iotimer::warp_running()) {
    zvr_iotimer::stop_warp();
    return;
  }
  zvr_iotimer::start_warp();
}

void zvr_stop_time_warp() { zvr_iotimer::stop_warp(); }

void install_time_warp_menu_commands(wxWindow& frame, const t_time_warp_menu_ids& ids, std::function<bool()> gate) {
  // Shared, so that the copied handlers use one gate object and any state it keeps.
  auto shared_gate = std::make_shared<std::function<bool()>>(std::move(gate));
  const auto passes = [shared_gate] { return !*shared_gate || (*shared_gate)(); };
  frame.Bind(wxEVT_MENU, [passes, &frame](wxCommandEvent&) { if (passes()) zvr_define_time_warp(&frame); },
             ids.define_time_warp);
  frame.Bind(wxEVT_MENU, [passes](wxCommandEvent&) { if (passes()) zvr_run_time_warp(); }, ids.run_time_warp);
  frame.Bind(wxEVT_MENU, [passes](wxCommandEvent&) { if (passes()) zvr_stop_time_warp(); }, ids.stop_time_warp);
}
