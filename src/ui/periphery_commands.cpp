#include "ui/periphery_commands.h"

#include <memory>

#include <wx/window.h>

#include "core/logging.h"
#include "playlist/playlist.h"
#include "playlist/playlist_print.h"
#include "ui/about_dialog.h"
#include "ui/shader_pack_dialog.h"
#include "ui/update_check.h"

void install_periphery_commands(wxWindow& frame, const t_periphery_menu_ids& ids, t_periphery_links links) {
  auto shared = std::make_shared<t_periphery_links>(std::move(links));
  auto gate_passes = [shared](const char* command) { return !shared->settings_gate || shared->settings_gate(command); };
  wxWindow* parent = &frame;

  frame.Bind(
      wxEVT_MENU,
      [shared, gate_passes](wxCommandEvent&) {
        if (!gate_passes("Print Playlist")) return;
        if (zvr_playlist* playlist = shared->playlist ? shared->playlist() : nullptr) playlist_print_command(*playlist);
      },
      ids.print_playlist);

  frame.Bind(
      wxEVT_MENU,
      [shared, gate_passes, parent](wxCommandEvent&) {
        if (!gate_passes("Shader - Management, Download") || !shared->effects_folder) return;
        zvr_run_shader_manager(parent, shared->effects_folder(), shared->rescan_effects);
      },
      ids.settings_shader);

  auto check = std::make_shared<zvr_update_check>();
  frame.Bind(
      wxEVT_MENU,
      [check, gate_passes](wxCommandEvent&) {
        if (!gate_passes("Check for update")) return;
        if (!check->start(t_update_settings::from_config())) log_info_text("The update check is still running.");
      },
      ids.check_for_update);

  // Not gated: the version is for everyone.
  frame.Bind(wxEVT_MENU, [parent](wxCommandEvent&) { zvr_show_about(parent); }, ids.about);
}
