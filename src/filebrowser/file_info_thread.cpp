/*
 * Turns the store's queued paths into finished records on a background thread. After one pass over
 * the cache folder, the loop takes a path, probes it, writes its cache file and calls finish(),
 * which also unqueues it. A stop request is looked at only between paths, so stop() waits for the
 * cleaning pass or the probe under way.
 */
#include "filebrowser/file_info_thread.h"

#include <filesystem>
#include <system_error>
#include <wx/log.h>
#include "core/text_codec.h"
#include "filebrowser/file_info_cache.h"
#include "filebrowser/file_info_probe.h"
#include "filebrowser/file_info_store.h"

namespace fs = std::filesystem;

zvr_fileinfo_thread::zvr_fileinfo_thread(zvr_fileinfo_store& store) : wxThread(wxTHREAD_JOINABLE), store_(store) {}

zvr_fileinfo_thread::~zvr_fileinfo_thread() { stop(); }

bool zvr_fileinfo_thread::start() {
  if (started_) return true;
  if (Create() != wxTHREAD_NO_ERROR) return false;
  SetPriority(wxPRIORITY_MIN);
  started_ = Run() == wxTHREAD_NO_ERROR;
  return started_;
}

void zvr_fileinfo_thread::stop() {
  if (!started_) return;
  // Cleared first, so that the destructor's call after an explicit stop() does nothing.
  started_ = false;
  Delete(nullptr, wxTHREAD_WAIT_BLOCK);
}

void zvr_fileinfo_thread::clean_cache_folder(const wxString& folder) {
  if (folder.empty()) return;
  std::error_code ec;
  // increment(ec) sets ec afresh, so an error on one entry, such as a missing media file, does not
  // end the pass.
  for (fs::directory_iterator it(to_bytes(folder), ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.empty() || name[0] == '.' || !it->is_regular_file(ec)) continue;
    const wxString cache_file = from_bytes(it->path().string());
    zvr_fileinfo record;
    const bool keep = zvr_fileinfo::read_cache_file(record, cache_file) && !record.path.empty() &&
                      fs::is_regular_file(to_bytes(record.path), ec) &&
                      fileinfo_modified(record.path) == record.modified;
    if (keep) continue;
    wxLogDebug("zvr_filebrowser::Entry Cache Cleanup Run: remove thumb for %s", record.path);
    fs::remove(it->path(), ec);
  }
}

void zvr_fileinfo_thread::probe_and_finish(const wxString& path) {
  zvr_fileinfo record;
  // A failed probe goes into the store as failed: it answers the path
  // from then on without queueing it again.
  probe_fileinfo(path, record);
  // The file first: whoever sees the record may load its thumbnail at once.
  if (record.valid && !record.from_cache) write_fileinfo_cache_file(record);
  store_.finish(path, record);
}

wxThread::ExitCode zvr_fileinfo_thread::Entry() {
  clean_cache_folder(fileinfo_cache_folder());
  while (!TestDestroy()) {
    wxString path;
    if (!store_.first_request(path)) {
      // Nothing wakes the thread for a new request, so one made on an empty queue can wait about
      // 200 ms.
      Sleep(200);
      continue;
    }
    probe_and_finish(path);
  }
  return nullptr;
}
