#include "effects/effect_pack.h"

#include <memory>

#include <wx/file.h>
#include <wx/filesys.h>
#include <wx/fs_arc.h>
#include <wx/log.h>

#include "core/logging.h"

namespace {

// The application registers the archive handler at start; tools and tests
// that read packs without it get one here, once.
void ensure_archive_handler(const wxString& location) {
  static bool added = false;
  if (added || wxFileSystem::HasHandlerForPath(location)) return;
  wxFileSystem::AddHandler(new wxArchiveFSHandler);
  added = true;
}

// The entry's file name: what follows the last "/" of its location.
wxString entry_file_name(const wxString& location) { return location.AfterLast('/'); }

bool copy_stream_to_file(wxInputStream& in, const wxString& path) {
  wxFile out;
  if (!out.Create(path, true, wxS_IRUSR | wxS_IWUSR)) return false;
  char buffer[16384];
  while (!in.Eof()) {
    in.Read(buffer, sizeof buffer);
    const size_t got = in.LastRead();
    if (got == 0) break;
    if (out.Write(buffer, got) != got) return false;
  }
  return true;
}

}  // namespace

bool is_plain_entry_name(const wxString& file_name) {
  return !file_name.empty() && file_name != "." && file_name != ".." && !file_name.Contains("/") &&
         !file_name.Contains("\\");
}

void zvr_fxpack::extract_textures() {
  wxFileSystem fs;
  const wxString base = wxFileSystem::FileNameToURL(wxFileName(pack_path));
  fs.ChangePathTo(base + "#zip:textures/", true);
  for (wxString entry = fs.FindFirst("*.*"); !entry.empty(); entry = fs.FindNext()) {
    const wxString file_name = entry_file_name(entry);
    if (!is_plain_entry_name(file_name)) continue;
    std::unique_ptr<wxFSFile> file(fs.OpenFile(entry));
    if (!file || !file->GetStream()) continue;  // folders do not open
    copy_stream_to_file(*file->GetStream(), temp_folder() + name + file_name);
  }
}

bool zvr_fxpack::load() {
  if (loaded) return true;
  clear_declarations();
  const wxString base = wxFileSystem::FileNameToURL(wxFileName(pack_path));
  ensure_archive_handler(base + "#zip:effects/");
  std::unique_ptr<wxFSFile> source;
  {
    // A missing or damaged archive reads as one without entries.
    wxLogNull quiet;
    extract_textures();
    wxFileSystem fs;
    fs.ChangePathTo(base + "#zip:effects/", true);
    const wxString entry = fs.FindFirst("*.zvf", wxFILE);
    if (!entry.empty()) source.reset(fs.OpenFile(entry));
  }
  if (!source || !source->GetStream()) {
    log_error("No shader source in effect pack " + pack_path);
    return false;
  }
  wxString error;
  if (preprocess_source(*source->GetStream(), *this, error)) {
    loaded = true;
    return true;
  }
  if (!error.empty()) log_error(error + pack_path);
  return false;
}
