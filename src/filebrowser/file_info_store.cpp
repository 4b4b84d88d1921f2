#include "filebrowser/file_info_store.h"

#include "filebrowser/file_info_cache.h"

zvr_fileinfo zvr_fileinfo_store::get_fileinfo(const wxString& path) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  const auto found = records_.find(path);
  if (found != records_.end()) {
    use_order_.splice(use_order_.begin(), use_order_, found->second.use);
    zvr_fileinfo copy = found->second.record;
    copy.owns_pixels = 0;
    return copy;
  }
  if (!path.empty()) {
    if (path == k_clear_request) {
      pending_.clear();
    } else if (pending_.size() < k_max_pending) {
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
  if (!record.valid || records_.count(path)) return;
  use_order_.push_front(path);
  t_entry& entry = records_[path];
  entry.record = record;
  entry.record.owns_pixels = 0;
  entry.use = use_order_.begin();
  while (records_.size() > k_max_records) {
    // Copies handed out keep their pixels alive on their own.
    records_.erase(use_order_.back());
    use_order_.pop_back();
  }
}

size_t zvr_fileinfo_store::record_count() const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return records_.size();
}

size_t zvr_fileinfo_store::pending_count() const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return pending_.size();
}
