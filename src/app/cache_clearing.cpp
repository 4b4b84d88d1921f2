/*
 * Empties the program's cache folders on disk. clear_own_caches walks the list from
 * own_cache_folders, and clear_cache_folder asks is_clearable_folder before clear_below deletes
 * anything, because one of the paths comes from the configuration. Paths are compared only after
 * normal() has brought them to one form.
 */
#include "app/cache_clearing.h"

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <system_error>

#include <wx/stdpaths.h>

#include "gl/shader_cache.h"
#include "core/config.h"
#include "core/singleton.h"
#include "core/text_codec.h"
#include "io/io_dmx_citp_mediaserver.h"
#include "media/cache_folder.h"

namespace fs = std::filesystem;

namespace {

fs::path normal(const std::string& path) {
  // Links in the existing part of the path are resolved, so the later checks see the real folder.
  std::error_code ec;
  fs::path p = fs::weakly_canonical(fs::path(path), ec);
  if (ec) p = fs::path(path).lexically_normal();
  // No trailing separator, so that equal folders compare equal.
  if (p.has_relative_path() && p.filename().empty()) p = p.parent_path();
  return p;
}

// Whether `inner` is `outer` or lies below it.
bool is_within(const fs::path& inner, const fs::path& outer) {
  // Compared name by name, not as text: "/home/ab" is not within "/home/a", though the string
  // starts the same.
  auto i = inner.begin();
  for (auto o = outer.begin(); o != outer.end(); ++o, ++i)
    if (i == inner.end() || *i != *o) return false;
  return true;
}

void clear_below(const fs::path& folder, const std::string& extension) {
  std::error_code ec;
  // Listed in full first, since deleting while a directory_iterator runs leaves open which entries
  // it still returns.
  std::vector<fs::directory_entry> entries;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) entries.push_back(*it);
  for (const fs::directory_entry& entry : entries) {
    // Does not follow links: a link to a folder is handled like a file, so the link may go but its
    // target stays.
    const fs::file_status status = entry.symlink_status(ec);
    if (ec) continue;
    if (fs::is_directory(status)) {
      // Reached before its contents: an empty folder goes, a full one is emptied.
      if (fs::is_empty(entry.path(), ec) && !ec)
        fs::remove(entry.path(), ec);
      else
        clear_below(entry.path(), extension);
      continue;
    }
    if (!extension.empty() && entry.path().extension().string() != extension) continue;
    fs::remove(entry.path(), ec);  // files and links alike; failures are left as they are
  }
}

}  // namespace

std::vector<t_cache_folder> own_cache_folders() {
  const std::string data = to_bytes(wxStandardPaths::Get().GetUserLocalDataDir());
  std::string frames;
  {
    SingletonAccessor<zvr_config> cfg;
    frames = to_bytes(cfg->get_string("/filecache/", to_bytes(filecache_abspath_key()).c_str(),
                                      to_bytes(default_cache_folder()).c_str()));
  }
  // An empty extension lets every file go; in the configurable folder, which may hold other files,
  // only ".zvc" files do.
  return {{to_bytes(shader_cache_dir()), ""}, {data + "/fileinfo_cache", ""}, {frames, ".zvc"}};
}

bool is_clearable_folder(const std::string& path) {
  if (path.empty()) return false;
  const fs::path folder = normal(path);
  if (folder == folder.root_path()) return false;
  const char* home = std::getenv("HOME");
  // Refuses the home folder and its parents, not what lies below: with HOME "/home/u", "/home" is
  // refused and "/home/u/cache" gets past this check.
  if (home && *home && is_within(normal(home), folder)) return false;
  const std::string data = to_bytes(wxStandardPaths::Get().GetUserLocalDataDir());
  if (!data.empty() && is_within(normal(data), folder)) return false;
  return true;
}

// False only for a refused path; true also when there was no folder or some deletions failed.
bool clear_cache_folder(const t_cache_folder& folder) {
  if (!is_clearable_folder(folder.path)) return false;
  std::error_code ec;
  const fs::path path = normal(folder.path);
  if (!fs::is_directory(fs::symlink_status(path, ec))) return true;  // nothing there
  clear_below(path, folder.extension);
  return true;
}

void clear_own_caches() {
  const std::lock_guard<std::recursive_mutex> lock(zvr_iodmx_citp_mediaserver::library_mutex);
  for (const t_cache_folder& folder : own_cache_folders()) clear_cache_folder(folder);
}
