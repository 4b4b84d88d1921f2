#pragma once
#include <cstddef>
#include <list>
#include <map>
#include <mutex>
#include <string>
#include <wx/string.h>
#include "filebrowser/file_info.h"

// The finished records and the queue of paths still to probe, shared by
// every caller of get_fileinfo (main thread, media server thread) and the
// file-information thread.
//
// Memory is bounded: at most k_max_records records (each with its 196608
// byte thumbnail, about 200 MB in all); beyond that the record used least
// recently is let go (its cache file brings it back cheaply). At most
// k_max_pending paths wait; further requests are not queued until the queue
// shrinks, and their callers simply ask again.
class zvr_fileinfo_store {
 public:
  static constexpr size_t k_max_records = 1024;
  static constexpr size_t k_max_pending = 16384;
  static constexpr const char* k_clear_request = "clear_fileinfo_request";

  // A copy of the finished record (sharing its pixels, owns_pixels = 0), or
  // an empty record and the path queued. "clear_fileinfo_request" empties
  // the queue.
  zvr_fileinfo get_fileinfo(const wxString& path);
  // The first queued path in bytewise order of its multibyte form, left queued.
  bool first_request(wxString& path) const;
  // Unqueues the path (also a request that came during its probe) and keeps
  // a valid record.
  void finish(const wxString& path, const zvr_fileinfo& record);

  size_t record_count() const;
  size_t pending_count() const;

 private:
  struct t_entry {
    zvr_fileinfo record;
    std::list<wxString>::iterator use;  // place in use_order_
  };

  // All under mutex_; written by get_fileinfo's callers and the thread.
  mutable std::recursive_mutex mutex_;
  std::map<wxString, t_entry> records_;
  std::list<wxString> use_order_;            // most recently used first
  std::map<std::string, wxString> pending_;  // multibyte form -> the path as asked
};
