#include "app/media_upkeep.h"

#include <cstdint>
#include <list>
#include <mutex>
#include <set>
#include <vector>

#include "media/cache_loader.h"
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

// The chunk starts that the medium's clips still want, with the default look-ahead.
std::set<int32_t> needed_chunks(zvr_cached_media& medium) {
  std::vector<int32_t> starts;
  std::lock_guard<std::recursive_mutex> lock(medium.clip_set_mutex);
  for (const auto& entry : medium.registered_clips)
    if (zvr_clip* clip = entry.second.get()) collect_clip_chunks(clip, starts, -1);
  return std::set<int32_t>(starts.begin(), starts.end());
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

  std::lock_guard<std::recursive_mutex> map_lock(zvr_globalmediacache::media_map_mutex());
  std::vector<zvr_cached_media*> candidates;
  for (const auto& entry : zvr_globalmediacache::media_map()) {
    zvr_cached_media* medium = entry.second;
    if (!medium || medium->get_type() > k_last_chunked_kind) continue;
    if (used_by_clips(*medium)) {
      candidates.push_back(medium);
      continue;
    }
    std::lock_guard<std::recursive_mutex> lock(zvr_globalmediacache::load_request_mutex());
    std::list<tloadproto>& loaded = zvr_globalmediacache::load_protos_of(medium);
    for (const tloadproto& chunk : loaded) unload_cache_chunk(medium, chunk.first_frame);
    loaded.clear();
  }

  // Media that clips use give up the chunks their clips no longer need
  // (behind the playback, or beyond the look-ahead) until the excess is gone:
  // without this a long movie keeps every chunk it ever read ahead.
  int64_t excess = used - static_cast<int64_t>(budget);
  for (zvr_cached_media* medium : candidates) {
    if (excess <= 0) break;
    const std::set<int32_t> needed = needed_chunks(*medium);
    std::list<tloadproto> taken;
    {
      std::lock_guard<std::recursive_mutex> lock(zvr_globalmediacache::load_request_mutex());
      taken.swap(zvr_globalmediacache::load_protos_of(medium));
    }
    for (const tloadproto& chunk : taken) {
      if (needed.count(chunk.first_frame) > 0) {
        std::lock_guard<std::recursive_mutex> lock(zvr_globalmediacache::load_request_mutex());
        zvr_globalmediacache::load_protos_of(medium).push_back(chunk);
      } else {
        unload_cache_chunk(medium, chunk.first_frame);
        excess -= chunk.bytes;
      }
    }
  }
}

void zvr_release_pooled_textures() {
  if (!g_globalmediacache) return;
  zvr_globalmediacache::recycle_textures(0);
  zvr_globalmediacache::service_pools();
  zvr_globalmediacache::purge_free_textures();
}
