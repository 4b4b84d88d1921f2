#include "filebrowser/file_browser.h"

namespace {

// Written by the browser's constructor and destructor, read by
// browser_fileinfo's callers; all under browser_mutex.
std::mutex& browser_mutex() {
  static std::mutex m;
  return m;
}
zvr_filebrowser*& browser_instance() {
  static zvr_filebrowser* p = nullptr;
  return p;
}

}  // namespace

zvr_filebrowser::zvr_filebrowser() {
  fileinfo_cache_folder();  // its one lookup of the user's folder, before the thread can make it
  thread_.start();
  std::lock_guard<std::mutex> lock(browser_mutex());
  browser_instance() = this;
}

zvr_filebrowser::~zvr_filebrowser() {
  {
    // Waits for a call in progress on another thread.
    std::lock_guard<std::mutex> lock(browser_mutex());
    if (browser_instance() == this) browser_instance() = nullptr;
  }
  thread_.stop();
}

zvr_fileinfo zvr_filebrowser::get_fileinfo(const wxString& path) { return store_.get_fileinfo(path); }

zvr_filebrowser* zvr_filebrowser::current() {
  std::lock_guard<std::mutex> lock(browser_mutex());
  return browser_instance();
}

void zvr_filebrowser::change_directory(const wxString& folder) {
  if (open_folder) {
    open_folder(folder);
    return;
  }
  path_field = folder;
  selection.clear();
  get_fileinfo(zvr_fileinfo_store::k_clear_request);
}

void zvr_filebrowser::select_path(const wxString& path) {
  selection.clear();
  selection.insert(path);
}

zvr_fileinfo browser_fileinfo(const wxString& path) {
  std::lock_guard<std::mutex> lock(browser_mutex());
  zvr_filebrowser* browser = browser_instance();
  return browser ? browser->get_fileinfo(path) : zvr_fileinfo();
}
