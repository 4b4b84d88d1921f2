/*
 * Answers requests for file records from memory and queues the paths that have no answer yet. A
 * path waits in pending_ until the probing thread hands its result to finish(), which files it
 * under records_ or failed_ for later calls to find. Entries of both maps hold iterators into the
 * order lists, so a map and its lists must change together, under mutex_.
 */
#include "filebrowser/file_info_store.h"

#include <iterator>

#include "filebrowser/file_info_cache.h"

void zvr_fileinfo_store::touch(t_entry& entry) {
  // splice relinks the node without copying it, so the iterator kept in the entry stays valid.
  use_order_.splice(use_order_.begin(), use_order_, entry.use);
  if (entry.has_thumbnail) thumb_order_.splice(thumb_order_.begin(), thumb_order_, entry.thumb);
}

zvr_fileinfo zvr_fileinfo_store::get_fileinfo(const wxString& path) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  const auto found = records_.find(path);
  if (found != records_.end()) {
    touch(found->second);
    zvr_fileinfo copy = found->second.record;
    copy.owns_pixels = 0;
    return copy;
  }
  if (const auto failed = failed_.find(path); failed != failed_.end()) return failed->second.record;
  if (!path.empty()) {
    if (path == k_clear_request) {
      pending_.clear();
    } else if (pending_.size() < k_max_pending) {
      // emplace leaves an existing key alone, so asking again for a waiting path does not lengthen
      // the queue.
      pending_.emplace(fileinfo_multibyte_path(path), path);
    }
  }
  return zvr_fileinfo();
}

bool zvr_fileinfo_store::first_request(wxString& path) const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (pending_.empty()) return false;
  path = pending_.begin()->second;
  return true;
}

void zvr_fileinfo_store::finish(const wxString& path, const zvr_fileinfo& record) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  pending_.erase(fileinfo_multibyte_path(path));
  if (!record.valid) {
    // A probe that failed is answered as failed, so that whoever waits for
    // the record (a console's media information) stops waiting.
    if (record.pending || failed_.count(path)) return;
    failed_order_.push_back(path);
    t_failed& entry = failed_[path];
    entry.record.path = path;
    entry.record.modified = record.modified;
    entry.record.pending = 0;
    entry.age = std::prev(failed_order_.end());
    // One path is added per call, so dropping one restores the bound: the 16385th pushes out the
    // first.
    if (failed_.size() > k_max_failed) {
      failed_.erase(failed_order_.front());
      failed_order_.pop_front();
    }
    return;
  }
  // A second result for a known path is ignored; adding it would leave two nodes for one record in
  // use_order_.
  if (records_.count(path)) return;
  if (const auto failed = failed_.find(path); failed != failed_.end()) {
    failed_order_.erase(failed->second.age);
    failed_.erase(failed);
  }
  use_order_.push_front(path);
  t_entry& entry = records_[path];
  entry.record = record;
  entry.record.owns_pixels = 0;
  entry.use = use_order_.begin();
  if (entry.record.pixels) {
    thumb_order_.push_front(path);
    entry.thumb = thumb_order_.begin();
    entry.has_thumbnail = true;
  }
  while (thumb_order_.size() > k_max_thumbnails) {
    // Copies handed out keep their pixels alive on their own.
    t_entry& oldest = records_.at(thumb_order_.back());
    oldest.record.pixels.reset();
    // Must go with the pop below: touch() would otherwise splice through an iterator to a removed
    // node.
    oldest.has_thumbnail = false;
    thumb_order_.pop_back();
  }
  while (records_.size() > k_max_records) {
    const auto last = records_.find(use_order_.back());
    // The thumbnail node goes first, because its iterator is lost with the record.
    if (last->second.has_thumbnail) thumb_order_.erase(last->second.thumb);
    records_.erase(last);
    use_order_.pop_back();
  }
}

size_t zvr_fileinfo_store::record_count() const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return records_.size();
}

size_t zvr_fileinfo_store::thumbnail_count() const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return thumb_order_.size();
}

size_t zvr_fileinfo_store::failed_count() const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return failed_.size();
}

size_t zvr_fileinfo_store::pending_count() const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return pending_.size();
}
