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
  const auto passes = [shared] { return !shared->gate || shared->gate(); };
  frame.Bind(
      wxEVT_MENU,
      [passes, shared, &frame](wxCommandEvent&) {
        if (passes()) run_stability_settings(&frame, shared->apply_vsync);
      },
      ids.stability);
  frame.Bind(
      wxEVT_MENU, [passes, &frame](wxCommandEvent&) { if (passes()) run_media_settings(&frame); }, ids.media);
  frame.Bind(
      wxEVT_MENU,
      [passes, shared, &frame](wxCommandEvent&) {
        if (passes()) run_windows_settings(&frame, shared->move_output);
      },
      ids.windows);
  frame.Bind(
      wxEVT_MENU, [passes, &frame](wxCommandEvent&) { if (passes()) run_filecache_settings(&frame); },
      ids.filecache);
}
