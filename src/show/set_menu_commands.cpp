// The Set menu's file commands, on the set.
#include "show/set_menu_commands.h"

#include <exception>

#include <wx/window.h>

#include "core/logging.h"
#include "show/set.h"

namespace {

// Runs one command on the set; an error is reported, never thrown into the toolkit.
template <class F>
void on_set(const char* command, F&& action) {
  if (!g_set) return;
  try {
    action(*g_set);
  } catch (const std::exception& e) {
    log_error(wxString::Format("%s: %s", command, e.what()));
  }
}

}  // namespace

void install_set_menu_commands(wxWindow& frame, const t_set_menu_ids& ids, t_set_menu_links links) {
  frame.Bind(
      wxEVT_MENU,
      [links](wxCommandEvent&) {
        on_set("Load Set", [&links](zvr_set& s) {
          s.replace_from_dialog();
          // Cancelled or refused, the set keeps its file, which is named again.
          if (links.add_to_recent_files) links.add_to_recent_files(s.current_file.GetFullPath());
        });
      },
      ids.load_set);
  frame.Bind(wxEVT_MENU, [](wxCommandEvent&) { on_set("Save Set", [](zvr_set& s) { s.save(); }); }, ids.save_set);
  frame.Bind(wxEVT_MENU, [](wxCommandEvent&) { on_set("Save Set as..", [](zvr_set& s) { s.save_as(); }); },
             ids.save_set_as);
}
