// The Preload menu's commands and the playlist wizard's, on the bank.
#include "preload/preload_bank_commands.h"

#include <exception>

#include <wx/window.h>

#include "preload/playlist_wizard.h"
#include "preload/preload_bank.h"
#include "core/logging.h"

namespace {

// Runs one command on the bank; an error is reported, never thrown into the toolkit.
template <class F>
void on_bank(const char* command, F&& action) {
  // The bank is looked up each time a command runs, not when the menu is bound, so the menu may be
  // bound before a bank exists.
  zvr_preloadbank* bank = zvr_preloadbank::instance;
  if (!bank) return;
  try {
    action(*bank);
  } catch (const std::exception& e) {
    log_error(wxString::Format("%s: %s", command, e.what()));
  }
}

}  // namespace

// The identifiers are used during this call and not kept. The wizard's handler holds the frame by
// reference, which works because the frame itself owns the binding.
void install_preload_menu_commands(wxWindow& frame, const t_preload_menu_ids& ids) {
  frame.Bind(wxEVT_MENU, [](wxCommandEvent&) { on_bank("Clear Preload", [](zvr_preloadbank& b) { b.clear_preload(); }); },
             ids.clear_preload);
  frame.Bind(wxEVT_MENU,
             [](wxCommandEvent&) {
               // The empty set makes the import ask for its files with the dialog; 0 is the first
               // place to fill.
               on_bank("Import Multiple Clips", [](zvr_preloadbank& b) { b.import_multiple_clips({}, 0); });
             },
             ids.import_multiple_clips);
  frame.Bind(wxEVT_MENU,
             [](wxCommandEvent&) { on_bank("Add preload places", [](zvr_preloadbank& b) { b.ask_add_places(); }); },
             ids.add_preload_places);
  frame.Bind(wxEVT_MENU, [](wxCommandEvent&) { on_bank("Load Preload", [](zvr_preloadbank& b) { b.load(); }); },
             ids.load_preload);
  frame.Bind(wxEVT_MENU, [](wxCommandEvent&) { on_bank("Save Preload", [](zvr_preloadbank& b) { b.save(); }); },
             ids.save_preload);
  frame.Bind(wxEVT_MENU,
             [](wxCommandEvent&) { on_bank("Save Preload as..", [](zvr_preloadbank& b) { b.save_as(); }); },
             ids.save_preload_as);
  frame.Bind(wxEVT_MENU,
             [&frame](wxCommandEvent&) {
               // The wizard fills a playlist target rather than the bank, so it bypasses on_bank
               // and needs its own null check and its own catch. A missing target is logged as
               // information and leaves everything unchanged.
               zvr_playlist_wizard_target* target = playlist_wizard_target();
               if (!target) {
                 log_info("Wizard ..: no playlist to fill");
                 return;
               }
               try {
                 run_playlist_wizard(&frame, *target);
               } catch (const std::exception& e) {
                 log_error(wxString::Format("Wizard ..: %s", e.what()));
               }
             },
             ids.playlist_wizard);
}
