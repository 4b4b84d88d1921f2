#pragma once
#include <string>

namespace zvr_platform {

// A folder of this process under the temporary folder ($TMPDIR, else /tmp),
// "<prefix>-XXXXXX" made by mkdtemp with mode 0700, that its maker holds
// locked (flock on the folder itself) while the object lives. The lock ends
// with the process however it ends, so a folder of the prefix that nobody
// holds is the leftover of a process that died. Removed with everything in
// it by the destructor. Any thread; one object per use.
class locked_temp_folder {
 public:
  explicit locked_temp_folder(const std::string& prefix);
  ~locked_temp_folder();
  locked_temp_folder(const locked_temp_folder&) = delete;
  locked_temp_folder& operator=(const locked_temp_folder&) = delete;

  // Without a trailing separator; empty when the folder could not be made.
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  int lock_fd_ = -1;
};

// Removes the folders "<prefix>-..." in the temporary folder that this user
// owns and no live process holds (of another instance too, which holds its
// own). Nothing else is touched: no link, no file, nobody else's folder.
void remove_stale_temp_folders(const std::string& prefix);

}  // namespace zvr_platform
