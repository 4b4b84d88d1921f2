#include "app/media_upkeep.h"

#include <cstdint>
#include <list>
#include <mutex>

#include "media/cached_media.h"
#include "media/frame_slot.h"
#include "media/globalmediacache.h"
#include "media/memcachefile.h"

namespace {

// Kinds up to this code keep their frames in cache chunks.
constexpr int32_t k_last_chunked_kind = 2;

bool used_by_clips(zvr_cached_media& medium) {
  std::lock_guard<std::recursive_mutex> lock(medium.clip_set_mutex);
  return !medium.registered_clips.empty();
}

}  // namespace

void zvr_media_memory_upkeep() {
  if (!g_globalmediacache) return;
  double budget = 0.0;
  int32_t level = 0;
  int64_t used = 0;
  zvr_globalmediacache::get_memory_state(budget, level, used);
  if (level == 0) return;

  // Alone, before the media map is locked.
  zvr_cachedmediaframe::release_own_copies_until_below(static_cast<double>(static_cast<int64_t>(budget)));

  // Media that clips use keep their chunks here: which of them the clips
  // still need is the clips' own look-ahead.
  std::lock_guard<std::recursive_mutex> map_lock(zvr_globalmediacache::media_map_mutex());
  for (const auto& entry : zvr_globalmediacache::media_map()) {
    zvr_cached_media* medium = entry.second;
    if (!medium || medium->get_type() > k_last_chunked_kind || used_by_clips(*medium)) continue;
    std::lock_guard<std::recursive_mutex> lock(zvr_globalmediacache::load_request_mutex());
    std::list<tloadproto>& loaded = zvr_globalmediacache::load_protos_of(medium);
    for (const tloadproto& chunk : loaded) unload_cache_chunk(medium, chunk.first_frame);
    loaded.clear();
  }
}

void zvr_release_pooled_textures() {
  if (!g_globalmediacache) return;
  zvr_globalmediacache::recycle_textures(0);
  zvr_globalmediacache::service_pools();
  zvr_globalmediacache::purge_free_textures();
}
