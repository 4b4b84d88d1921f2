#pragma once
#include <sys/types.h>

#include <cstdio>
#include <string>

// A file that replaces its target whole or not at all. The bytes go to a
// partial file beside the target ("<target>.zvr-partial.<pid>.<n>"), which
// its writer holds locked while it exists; commit() syncs it, renames it over
// the target and syncs the folder. A partial file whose lock nobody holds is
// the leftover of a writer that died, and goes at the next write of the same
// target or at the start-up's clean-up of that target. Any thread; one
// object per thread.
class zvr_replacing_file {
 public:
  // Removes the target's leftovers, then creates the partial file; see
  // is_open(). Nothing is made when a folder stands at the target.
  explicit zvr_replacing_file(const std::string& target);
  // Discards an uncommitted partial file.
  ~zvr_replacing_file();
  zvr_replacing_file(const zvr_replacing_file&) = delete;
  zvr_replacing_file& operator=(const zvr_replacing_file&) = delete;

  bool is_open() const { return stream_ != nullptr; }
  // The partial file as a stream, null when it could not be made.
  std::FILE* stream() const { return stream_; }
  // Flushes and syncs the partial file, gives it `mode` and renames it over
  // the target, then syncs the folder. False (and no partial file left) when
  // any step fails; the target is then as it was.
  bool commit(mode_t mode);
  // The mode a plain rewrite would leave: the target's, or a new file's under the umask.
  mode_t mode_for_target() const;
  // Closes and removes the partial file; the target stays as it is.
  void discard();

 private:
  std::string target_;
  std::string partial_;
  std::FILE* stream_ = nullptr;
};

// Inside (on this thread), the files committed are scratch copies that no
// power loss needs whole: commit renames without syncing. A show load keeps
// the members' present files this way on the frame's thread, which would
// otherwise wait out each sync and the disk's other writes with it. Nests.
class zvr_scratch_writes_scope {
 public:
  zvr_scratch_writes_scope();
  ~zvr_scratch_writes_scope();
  zvr_scratch_writes_scope(const zvr_scratch_writes_scope&) = delete;
  zvr_scratch_writes_scope& operator=(const zvr_scratch_writes_scope&) = delete;
};

// Removes the partial files of writers of this target that died; those of a
// live writer stay.
void zvr_remove_partial_leftovers(const std::string& target);
// Whether a folder entry name is a partial file of the target named `target_name`.
bool zvr_is_partial_of(const std::string& entry_name, const std::string& target_name);
// fsync of the folder that holds the path, so a rename in it lasts a power loss.
bool zvr_sync_folder_of(const std::string& path);
