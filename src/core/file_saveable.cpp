#include "core/file_saveable.h"

#include <algorithm>
#include <string>
#include <wx/app.h>
#include <wx/filedlg.h>
#include <wx/gdicmn.h>
#include <wx/intl.h>
#include <wx/tokenzr.h>

#include "core/config.h"
#include "core/logging.h"
#include "core/messagebox.h"
#include "core/modal_answers.h"
#include "core/process_state.h"
#include "core/replacing_file.h"
#include "core/singleton.h"
#include "core/text_codec.h"

namespace {

const char* const k_dialog_section = "filedialogproperties";

std::string lastfile_section(const wxString& setting_key) {
  return to_bytes("/filesaving/lastfile/" + setting_key);
}

bool have_gui() { return wxTheApp && wxTheApp->IsGUI(); }

// The extension of a wildcard of one pattern ("*.zvr"); empty for a list or a
// described filter, which names no single kind of file.
wxString single_extension(const wxString& wildcard) {
  if (!wildcard.StartsWith("*.") || wildcard.find_first_of(";|* ", 1) != wxString::npos) return wxString();
  return wildcard.Mid(2);
}

}  // namespace

zvr_filesaveable::zvr_filesaveable(const wxString& setting_key, const wxString& wildcard,
                                   const wxString& title, bool multi_select)
    : title(title),
      wildcard(wildcard),
      setting_key(setting_key),
      multi_select(multi_select),
      never_saved(true) {
  const std::string section = lastfile_section(setting_key);
  SingletonAccessor<zvr_config> config;
  const wxString name = config->get_string(section.c_str(), "lastfilename", "");
  const wxString folder = config->get_string(section.c_str(), "lastdirname", "");
  current_file = wxFileName(folder + name);
  // A save of the last run that was killed leaves its partial file here.
  if (!name.empty()) zvr_remove_partial_leftovers(to_bytes(current_file.GetFullPath()));
}

zvr_filesaveable::~zvr_filesaveable() {
  const wxString section = from_bytes(lastfile_section(setting_key));
  SingletonAccessor<zvr_config> config;
  config->set_string(section, "lastfilename", current_file.GetFullName());
  config->set_string(section, "lastdirname", current_file.GetPath(wxPATH_GET_VOLUME | wxPATH_GET_SEPARATOR));
}

bool zvr_filesaveable::save_file(wxFileName /*file*/) { return true; }
bool zvr_filesaveable::load_file(wxFileName /*file*/) { return true; }
bool zvr_filesaveable::load_files(wxArrayString /*paths*/) { return true; }

bool zvr_filesaveable::show_file_dialog(bool open) {
  const long style = open ? (wxFD_OPEN | (multi_select ? wxFD_MULTIPLE : 0))
                          : (wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
  const std::string key_x = to_bytes(setting_key + "posx");
  const std::string key_y = to_bytes(setting_key + "posy");
  wxPoint position;
  {
    SingletonAccessor<zvr_config> config;
    position.x = config->get_int(k_dialog_section, key_x.c_str(), 10);
    position.y = config->get_int(k_dialog_section, key_y.c_str(), 10);
  }
  if (have_gui()) {
    // Only pulled back from the right and bottom edges, as stored positions
    // left of or above the screen have always been used unchanged.
    const wxSize display = wxGetDisplaySize();
    position.x = std::min(position.x, display.x - 100);
    position.y = std::min(position.y, display.y - 100);
  }

  wxArrayString paths;
  wxString answer;
  if (zvr_modal_answers::take_file(answer, title)) {
    if (answer.empty()) return false;
    if (multi_select) {
      wxStringTokenizer lines(answer, "\n", wxTOKEN_STRTOK);
      while (lines.HasMoreTokens()) paths.Add(lines.GetNextToken());
    } else {
      paths.Add(answer);
    }
  } else {
    if (!have_gui()) return false;  // nobody to ask
    wxFileDialog dialog(zvr_main_window(), title, current_file.GetPath(wxPATH_GET_VOLUME),
                        current_file.GetFullName(), wildcard, style, position);
    if (dialog.ShowModal() != wxID_OK) return false;
    position = dialog.GetPosition();
    if (multi_select)
      dialog.GetPaths(paths);
    else
      paths.Add(dialog.GetPath());
  }
  if (paths.empty()) return false;
  if (!open) {
    // A name typed without an extension gets the object's own, or its Load
    // box (filtered by it) could never show the file. The dialog asked about
    // replacing the name as typed, not this one: ask here.
    const wxString extension = single_extension(wildcard);
    wxFileName name(paths[0]);
    if (!extension.empty() && !name.HasExt() && !name.GetName().empty()) {
      name.SetExt(extension);
      if (name.FileExists()) {
        zvr_messagebox replace(zvr_main_window(),
                               wxString::Format(wxGetTranslation("%s already exists. Do you want to replace it?"),
                                                name.GetFullName()),
                               title, wxYES_NO | wxNO_DEFAULT);
        if (replace.ShowModal() != wxID_YES) return false;
      }
      paths[0] = name.GetFullPath();
    }
  }

  {
    SingletonAccessor<zvr_config> config;
    config->set_int(k_dialog_section, from_bytes(key_x), position.x);
    config->set_int(k_dialog_section, from_bytes(key_y), position.y);
  }
  chosen_paths = paths;
  current_file = wxFileName(paths[0]);
  return true;
}

void zvr_filesaveable::save() {
  const zvr_operator_request_scope asked;  // its failure is told, not only logged
  if (never_saved || !current_file.FileExists()) {
    if (!show_file_dialog(false)) return;
  }
  if (save_file(current_file)) never_saved = false;
}

void zvr_filesaveable::save_as() {
  const zvr_operator_request_scope asked;
  if (!show_file_dialog(false)) return;
  save_file(current_file);
}

bool zvr_filesaveable::load() {
  const wxFileName previous = current_file;
  if (!show_file_dialog(true)) return false;
  return load_current(previous);
}

bool zvr_filesaveable::load_from_path(const wxString& path) {
  const wxFileName previous = current_file;
  const wxFileName file(path);
  if (file.FileExists()) {
    current_file = file;
    chosen_paths.Clear();
    chosen_paths.Add(file.GetFullPath());
  } else if (!show_file_dialog(true)) {
    return false;
  }
  return load_current(previous);
}

bool zvr_filesaveable::load_current(const wxFileName& previous) {
  // A refused file never becomes the one a later "Save" writes without asking.
  if (!load_file(current_file) || !load_files(chosen_paths)) {
    current_file = previous;
    return false;
  }
  never_saved = false;
  return true;
}
