/*
 * Keeps a movie's variables in one map keyed by bare name. Lookups, writes and the timeline test
 * all pass the path through name_of first, so a prefixed and a plain path reach the same entry.
 */
#include "platform/swf_player_variables.h"

#include <string>

namespace zvr_platform {
namespace swf {

namespace {

const char* const k_main_timeline[] = {"_root.", "_level0.", "/:"};

// The variable's name inside the main timeline; empty when the path names none.
std::string name_of(const std::string& path) {
  for (const char* timeline : k_main_timeline) {
    const std::string prefix(timeline);
    // At most one prefix comes off: "_root._level0.x" gives "_level0.x", and "/:" alone gives an
    // empty name, which set refuses.
    if (path.compare(0, prefix.size(), prefix) == 0) return path.substr(prefix.size());
  }
  return path;
}

}  // namespace

bool movie_variables::names_main_timeline(const std::string& path) { return name_of(path).size() != path.size(); }

std::string movie_variables::get(const std::string& path) const {
  const auto it = values_.find(name_of(path));
  return it == values_.end() ? std::string() : it->second;
}

bool movie_variables::set(const std::string& path, const std::string& value) {
  const std::string name = name_of(path);
  if (name.empty() || name.size() > max_bytes || value.size() > max_bytes) return false;
  const auto it = values_.find(name);
  if (it != values_.end()) {
    it->second = value;
    return true;
  }
  // Tested after the lookup, so a full map still updates names it holds.
  if (values_.size() >= max_count) return false;
  values_.emplace(name, value);
  return true;
}

}  // namespace swf
}  // namespace zvr_platform
