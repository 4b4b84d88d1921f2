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
// Memory is bounded in two steps. Records without pixels are small (a few
// hundred bytes): at most k_max_records are kept, enough for every element
// the media server can publish (256 libraries of 256), so its crawl, which
// asks for every file every 2.5 s, never pushes its own records out. Only
// the k_max_thumbnails most recently used keep their 196608 byte thumbnail
// (about 200 MB); older ones let it go and readers load it from the cache
// file (load_thumbnail). Beyond k_max_records the record used least
// recently goes. At most k_max_pending paths wait; further requests are not
// queued until the queue shrinks, and their callers simply ask again.
// Paths whose probing failed are kept as failed records (pending = 0), at
// most k_max_failed of them, the oldest forgotten first (and probed once more).
class zvr_fileinfo_store {
 public:
  static constexpr size_t k_max_records = 256 * 256;
  static constexpr size_t k_max_thumbnails = 1024;
  static constexpr size_t k_max_pending = 16384;
  static constexpr size_t k_max_failed = 16384;
  static constexpr const char* k_clear_request = "clear_fileinfo_request";

  // A copy of the finished record (sharing its pixels, owns_pixels = 0), a
  // failed record (valid = 0, pending = 0) for a path whose probing failed,
  // or an empty record and the path queued. "clear_fileinfo_request"
  // empties the queue.
  zvr_fileinfo get_fileinfo(const wxString& path);
  // The first queued path in bytewise order of its multibyte form, left queued.
  bool first_request(wxString& path) const;
  // Unqueues the path (also a request that came during its probe) and keeps
  // a valid record, or a failed one (pending = 0) as failed.
  void finish(const wxString& path, const zvr_fileinfo& record);

  size_t record_count() const;
  size_t thumbnail_count() const;
  size_t failed_count() const;
  size_t pending_count() const;

 private:
  struct t_entry {
    zvr_fileinfo record;
    std::list<wxString>::iterator use;    // place in use_order_
    bool has_thumbnail = false;           // record.pixels is held
    std::list<wxString>::iterator thumb;  // place in thumb_order_ while has_thumbnail
  };
  struct t_failed {
    zvr_fileinfo record;  // path and time only
    std::list<wxString>::iterator age;  // place in failed_order_
  };

  // The record moves to the front of the use order; the thumbnails beyond
  // the bound are let go.
  void touch(t_entry& entry);

  // All under mutex_; written by get_fileinfo's callers and the thread.
  mutable std::recursive_mutex mutex_;
  std::map<wxString, t_entry> records_;
  std::list<wxString> use_order_;            // most recently used first
  std::list<wxString> thumb_order_;          // records holding pixels, most recently used first
  std::map<wxString, t_failed> failed_;
  std::list<wxString> failed_order_;         // oldest first
  std::map<std::string, wxString> pending_;  // multibyte form -> the path as asked
};
