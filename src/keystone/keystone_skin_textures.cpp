#include "keystone/keystone_skin_textures.h"

#include <cstring>
#include <map>
#include <set>

#include <wx/filename.h>

#include "core/logging.h"
#include "core/resource_paths.h"
#include "core/text_codec.h"
#include "media/cached_media.h"
#include "media/globalmediacache.h"

namespace {

// One part of a helper path: a plain folder or file name.
bool plain_part(const char* part) {
  if (!part) return true;
  if (*part == '\0') return false;
  if (std::strcmp(part, ".") == 0 || std::strcmp(part, "..") == 0) return false;
  for (const char* c = part; *c; ++c)
    if (*c == '/' || *c == '\\' || *c == ':') return false;
  return true;
}

// Relative path -> the absolute file name the media cache knows the picture
// by (the cache opens each name once and keeps its medium) and whether the
// cache could not open it: a failure is remembered, or every frame that
// draws the element would ask (and report) again. Main thread.
struct skin_entry {
  wxString file;
  bool failed = false;
};
std::map<std::string, skin_entry>& skin_texture_cache() {
  static std::map<std::string, skin_entry> cache;
  return cache;
}

}  // namespace

std::string keystone_skin_path(const char* first, const char* second, const char* third) {
  const char* parts[3] = {first, second, third};
  std::string path = "./skin";
  for (const char* part : parts) {
    if (!plain_part(part)) return std::string();
    if (part) path += std::string("/") + part;
  }
  return path + ".png";
}

t_skin_texture get_skin_texture(const char* first, const char* second, const char* third) {
  const std::string path = keystone_skin_path(first, second, third);
  if (path.empty()) {
    const std::string name =
        std::string(first ? first : "") + "/" + (second ? second : "") + "/" + (third ? third : "");
    // Once per name: the element asks again every frame.
    static std::set<std::string> refused;
    if (refused.insert(name).second)
      log_error("K014: Keystone helper picture refused, its name leaves the skin folder: " + name);
    return {};
  }
  if (!g_globalmediacache) return {};
  auto& cache = skin_texture_cache();
  auto found = cache.find(path);
  if (found == cache.end()) {
    wxFileName file(resource_path(from_bytes(path.substr(2))));
    file.MakeAbsolute();
    found = cache.emplace(path, skin_entry{file.GetFullPath(), false}).first;
  }
  if (found->second.failed) return {};
  // The media cache may report, and whatever runs meanwhile may come here
  // again: nothing of the map is held across the call.
  const wxString file = found->second.file;
  zvr_cached_media* medium = g_globalmediacache->get_media(file, true);
  if (!medium) {
    cache[path] = skin_entry{file, true};
    return {};
  }
  t_skin_texture result;
  result.s_extent = result.t_extent = 1.0;
  result.medium = medium;
  // The size as the loader has it now (1 x 1 until the picture is read).
  result.width = medium->width;
  result.height = medium->height;
  uint32_t texture = 0;
  medium->get_texture(texture, zvr_wptr<zvr_widget>(), 0);
  result.texture = texture;
  return result;
}
