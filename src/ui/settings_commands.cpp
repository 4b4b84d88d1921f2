#include "ui/settings_commands.h"

#include <memory>
#include <utility>

#include <wx/event.h>
#include <wx/window.h>

#include "ui/filecache_dialog.h"
#include "ui/media_settings_dialog.h"
#include "ui/stability_dialog.h"
#include "ui/windows_settings_dialog.h"

void install_settings_menu_commands(wxWindow& frame, const t_settings_menu_ids& ids, t_settings_links links) {
  auto shared = std::make_shared<t_settings_links>(std::move(links));
  // Each command opens its dialog only past the settings gate.
  const auto bind_gated = [&frame, shared](int id, auto open) {
    frame.Bind(
        wxEVT_MENU,
        [shared, open](wxCommandEvent&) {
          if (!shared->gate || shared->gate()) open();
        },
        id);
  };
  bind_gated(ids.stability, [shared, &frame] { run_stability_settings(&frame, shared->apply_vsync); });
  bind_gated(ids.media, [&frame] { run_media_settings(&frame); });
  bind_gated(ids.windows, [shared, &frame] { run_windows_settings(&frame, shared->move_output); });
  bind_gated(ids.filecache, [&frame] { run_filecache_settings(&frame); });
}
