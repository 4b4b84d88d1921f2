/*
 * Takes a medium with no registered clips out of the cache without deleting it; the object is
 * parked in retired_media unless another name still maps to it.
 */
#include <algorithm>
#include <mutex>

#include "media/cached_media.h"
#include "media/globalmediacache.h"
#include "media/media_cache_hooks.h"

zvr_globalmediacache::t_forget zvr_globalmediacache::forget_unused_medium(const wxString& name) {
  std::lock_guard<std::recursive_mutex> map_lock(media_map_mutex());
  std::lock_guard<std::recursive_mutex> use_lock(media_use_mutex());
  t_media_map& map = media_map();
  const auto found = map.find(name);
  if (found == map.end() || !found->second) return t_forget::not_cached;
  zvr_cached_media* medium = found->second;
  if (medium->registered_clip_count() > 0) return t_forget::in_use;
  // Erased before the search below, so that only other names count. With names A and B on one
  // medium, forgetting A retires nothing; forgetting B then retires it once.
  map.erase(found);
  if (media_cache_hooks().forget_compression_tasks) media_cache_hooks().forget_compression_tasks(medium);
  for (wxArrayString* list : {&all_media, &movies, &live_devices, &flash_media, &stills})
    if (const int at = list->Index(name); at != wxNOT_FOUND) list->RemoveAt(static_cast<size_t>(at));
  // Deleted once at the end: by its other name's entry, or as retired.
  const bool named_again =
      std::any_of(map.begin(), map.end(), [medium](const auto& entry) { return entry.second == medium; });
  if (!named_again && std::find(retired_media.begin(), retired_media.end(), medium) == retired_media.end())
    retired_media.push_back(medium);
  return t_forget::forgotten;
}
