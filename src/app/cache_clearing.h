#pragma once
#include <string>
#include <vector>

// "Clear all caches": the program's own cache folders are emptied, and
// nothing else. A folder's subfolders that are empty when reached go; the
// others stay, emptied. Links are removed, never followed.
struct t_cache_folder {
  std::string path;
  // Empty: every file below belongs to the cache. Otherwise only files with
  // this extension do (a folder the operator chose may hold other files).
  std::string extension;
};

// The shader program cache, the file browser's information cache and the
// frame cache's base folder.
std::vector<t_cache_folder> own_cache_folders();

// False for folders that are never emptied: an empty path, the root, the
// home folder or one above it, and the user data folder itself.
bool is_clearable_folder(const std::string& path);

// Empties one folder as described; false when it is refused.
bool clear_cache_folder(const t_cache_folder& folder);

// The command itself: every own cache folder emptied while the CITP media
// server's library lock is held, so its worker never reads a thumbnail or
// folder that is going away. Any thread; waits for the lock.
void clear_own_caches();
