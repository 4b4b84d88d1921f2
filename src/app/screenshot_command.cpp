/*
 * Turns the menu command and script calls into a screenshot request on the renderer. No picture is
 * written here: the request stays pending until output_taps handles it. Both ways do nothing
 * without a renderer, and both look at its screenshot_folder before falling back on the default
 * one.
 */
#include "app/screenshot_command.h"

#include <wx/dirdlg.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/stdpaths.h>
#include <wx/window.h>

#include "app/render.h"
#include "core/config.h"
#include "core/logging.h"
#include "core/modal_answers.h"
#include "core/process_state.h"
#include "core/singleton.h"

namespace {

// Empty stays empty, so a cancelled choice is still seen as none instead of turning into the root
// folder.
wxString with_separator(const wxString& folder) {
  if (folder.empty() || folder.EndsWith(wxFileName::GetPathSeparator())) return folder;
  return folder + wxFileName::GetPathSeparator();
}

// The operator's folder; empty when cancelled.
wxString choose_folder(const wxString& start) {
  wxString chosen;
  if (zvr_modal_answers::take_file(chosen, _("Select directory for screenshot"))) return chosen;
  wxDirDialog dialog(zvr_main_window(), _("Select directory for screenshot"), start);
  if (dialog.ShowModal() == wxID_OK) return dialog.GetPath();
  return wxString();
}

// Missing parent folders are made too. The callers go on whatever the result.
bool make_folder(const wxString& folder) {
  if (wxDirExists(folder)) return true;
  const wxLogNull quiet;  // the renderer reports the file it cannot write
  return wxFileName::Mkdir(folder, 0777, wxPATH_MKDIR_FULL);
}

}  // namespace

wxString zvr_default_screenshot_folder() {
  wxString pictures = wxStandardPaths::Get().GetUserDir(wxStandardPaths::Dir_Pictures);
  if (pictures.empty()) pictures = wxGetHomeDir();
  return with_separator(with_separator(pictures) + "Zorvander Screenshots");
}

void zvr_make_screenshot(const std::function<bool()>& gate) {
  if (gate && !gate()) return;
  zvr_render* render = g_render;
  if (!render) return;
  if (render->screenshot_folder.empty()) {
    const wxString default_folder = zvr_default_screenshot_folder();
    // Made before the chooser opens, so that it can start there. A cancelled choice leaves
    // screenshot_folder empty, and the next command asks again.
    make_folder(default_folder);
    render->screenshot_folder = with_separator(choose_folder(default_folder));
  }
  if (render->screenshot_folder.empty()) return;
  {
    // output_taps returns early while the device is off, so a request made now would stay pending
    // and be carried out once it is on.
    SingletonAccessor<zvr_config> cfg;
    if (!cfg->get_bool("/media/virtual/", "open", true)) {
      log_error("C002: Virtual camera disabled (Settings->Media->Virtual), cannot create screenshots.");
      return;
    }
  }
  // The menu's chosen folder is the operator's own: an absolute path is fine.
  render->request_screenshot(wxString(), render->screenshot_folder, true);
}

void zvr_request_script_screenshot(const wxString& name) {
  zvr_render* render = g_render;
  if (!render) return;
  wxString folder = render->screenshot_folder;
  if (folder.empty()) {
    folder = zvr_default_screenshot_folder();
    make_folder(folder);
  }
  // With false, screenshot_path turns a name starting with "/" into an empty path, which is logged
  // and not written.
  render->request_screenshot(name, folder, false);
}

void install_screenshot_command(wxWindow& frame, int id, std::function<bool()> gate) {
  frame.Bind(wxEVT_MENU, [gate](wxCommandEvent&) { zvr_make_screenshot(gate); }, id);
}
