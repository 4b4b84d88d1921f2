#include "media/cache_folder.h"

#include <wx/dirdlg.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/thread.h>
#include <wx/utils.h>

#include "core/config.h"
#include "core/logging.h"
#include "core/modal_answers.h"
#include "core/process_state.h"
#include "core/singleton.h"
#include "core/text_codec.h"
#include "media/cached_media.h"

namespace {

constexpr int k_normalise = wxPATH_NORM_ENV_VARS | wxPATH_NORM_DOTS | wxPATH_NORM_TILDE |
                            wxPATH_NORM_ABSOLUTE | wxPATH_NORM_LONG | wxPATH_NORM_SHORTCUT;

bool make_folder(const wxString& folder) {
  if (folder.empty()) return false;
  if (wxDirExists(folder)) return true;
  const wxLogNull quiet;  // a folder that cannot be made is reported by the caller
  wxFileName::Mkdir(folder, 0777, wxPATH_MKDIR_FULL);
  return wxDirExists(folder);
}

// The operator's answer to the folder chooser; empty when cancelled.
wxString choose_folder(const wxString& message) {
  wxString chosen;
  if (zvr_modal_answers::take_file(chosen, message)) return chosen;
  wxDirDialog dialog(zvr_main_window(), message, wxString());
  if (dialog.ShowModal() == wxID_OK) return dialog.GetPath();
  return wxString();
}

wxString read_abspath(zvr_config& cfg) {
  return cfg.get_string("/filecache/", to_bytes(filecache_abspath_key()).c_str(),
                        to_bytes(default_cache_folder()).c_str());
}

// The absolute cache folder, created when missing; a folder that cannot be
// made is replaced by the operator's choice (main thread) or the default.
wxString absolute_base(zvr_config& cfg) {
  const wxString configured = read_abspath(cfg);
  if (make_folder(configured)) return configured;
  wxString message = wxString::Format("The previous cachepath '%s' does not exist anymore.", configured);
  if (!wxThread::IsMain()) {
    log_error(message + " / cannot handle under remote control. serve default path. performance warning");
    return default_cache_folder();
  }
  message += " Please Choose another one.";
  const wxString chosen = choose_folder(message);
  if (chosen.empty()) return configured;
  cfg.set_string("/filecache/", filecache_abspath_key(), chosen + wxFileName::GetPathSeparator());
  return read_abspath(cfg);
}

}  // namespace

wxString default_cache_folder() {
  // The user's cache folder of the desktop: $XDG_CACHE_HOME when it names an
  // absolute folder (a relative one is to be ignored), else ~/.cache.
  wxString base;
  if (!wxGetEnv("XDG_CACHE_HOME", &base) || base.empty() || !wxFileName::IsPathSeparator(base[0])) base = "~/.cache";
  wxFileName folder = wxFileName::DirName(base + "/zorvander/cache/");
  folder.Normalize(k_normalise);
  return folder.GetPath(wxPATH_GET_VOLUME | wxPATH_GET_SEPARATOR);
}

const wxString& filecache_abspath_key() {
  static const wxString key("abspath");
  return key;
}

wxFileName zvr_cached_media::get_cache_folder(const wxFileName& media_file, int32_t mode) {
  SingletonAccessor<zvr_config> cfg;
  const int32_t usecache = cfg->get_int("/filecache/", "usecache", 1);
  const int32_t choice = mode == 1 ? 1 : usecache;

  wxString base;
  if (choice == 0 || choice == 2) {
    base = absolute_base(*cfg);
    if (!base.empty() && !wxFileName::IsPathSeparator(base.Last())) base += wxFileName::GetPathSeparator();
  } else if (choice == 1) {
    base = media_file.GetPath(wxPATH_GET_VOLUME | wxPATH_GET_SEPARATOR) + cfg->get_string("/filecache/", "relpath", "cache") +
           wxFileName::GetPathSeparator();
  }

  if (mode == 0 || mode == 1)
    base += media_file.GetName() + media_file.GetExt() + wxFileName::GetPathSeparator();
  return wxFileName::DirName(base);
}
