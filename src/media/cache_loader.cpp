#include "media/cache_loader.h"

#include <memory>
#include <mutex>

#include "core/logging.h"
#include "media/cache_reader.h"
#include "media/cached_media.h"
#include "media/frame_slot.h"
#include "media/media_cache_hooks.h"
#include "media/media_kinds.h"

namespace {

constexpr unsigned int k_loader_priority = 20;
constexpr unsigned long k_pass_sleep_ms = 10;

std::unique_ptr<zvr_queueingcacheloader>& program_loader() {
  static std::unique_ptr<zvr_queueingcacheloader> loader;
  return loader;
}

bool holds_packed_frame(zvr_cachedmediaframe* slot) {
  std::lock_guard<std::recursive_mutex> lock(slot->mutex);
  return is_packed_frameformat(slot->format);
}

}  // namespace

namespace {

// The installed collector: replaced by the main thread, taken by the loader
// thread at each pass, both under the mutex; a pass keeps its copy alive.
std::mutex& collector_mutex() {
  static std::mutex mutex;
  return mutex;
}
std::shared_ptr<const t_clip_chunk_collector>& installed_collector() {
  static std::shared_ptr<const t_clip_chunk_collector> collector;
  return collector;
}

std::shared_ptr<const t_clip_chunk_collector> current_collector() {
  std::lock_guard<std::mutex> lock(collector_mutex());
  return installed_collector();
}

}  // namespace

void set_clip_chunk_collector(t_clip_chunk_collector collector) {
  auto replacement = collector ? std::make_shared<const t_clip_chunk_collector>(std::move(collector)) : nullptr;
  std::lock_guard<std::mutex> lock(collector_mutex());
  installed_collector() = std::move(replacement);
}

bool collect_clip_chunks(zvr_clip* clip, std::vector<int32_t>& frames, int32_t lookahead) {
  const std::shared_ptr<const t_clip_chunk_collector> collect = current_collector();
  return collect && (*collect)(clip, frames, lookahead);
}

void install_cache_loader() {
  t_media_cache_hooks& hooks = media_cache_hooks();
  hooks.start_cache_loader = [] {
    std::unique_ptr<zvr_queueingcacheloader>& loader = program_loader();
    if (loader) return;
    loader = std::make_unique<zvr_queueingcacheloader>();
    if (!loader->start()) {
      log_error("zvr_queueingcacheloader: cannot start the cache loader thread");
      loader.reset();
    }
  };
  hooks.stop_cache_loader = [] { program_loader().reset(); };
}

zvr_queueingcacheloader* cache_loader() { return program_loader().get(); }

zvr_queueingcacheloader::zvr_queueingcacheloader() : wxThread(wxTHREAD_JOINABLE) {}

zvr_queueingcacheloader::~zvr_queueingcacheloader() { stop(); }

bool zvr_queueingcacheloader::start() {
  if (Create() != wxTHREAD_NO_ERROR) return false;
  SetPriority(k_loader_priority);
  if (Run() == wxTHREAD_NO_ERROR) return true;
  // Created but never run: let it end unrun.
  Delete(nullptr, wxTHREAD_WAIT_BLOCK);
  return false;
}

void zvr_queueingcacheloader::stop() {
  if (IsRunning() || IsPaused()) Delete(nullptr, wxTHREAD_WAIT_BLOCK);
}

wxThread::ExitCode zvr_queueingcacheloader::Entry() {
  if (TestDestroy()) return nullptr;
  // The loader lives inside the media cache's lifetime (its constructor
  // starts it, its destructor stops it before deleting media), so the cache
  // is there whenever a pass runs.
  while (!TestDestroy()) {
    Sleep(k_pass_sleep_ms);
    // No medium is deleted while the pass holds the use lock. The copy is
    // made under it, or a medium deleted between the copy and the lock
    // would be in it; the map lock first, as every deleter takes them.
    std::unique_lock<std::recursive_mutex> map_lock(zvr_globalmediacache::media_map_mutex());
    std::lock_guard<std::recursive_mutex> use_lock(zvr_globalmediacache::media_use_mutex());
    media_ = zvr_globalmediacache::media_map();
    map_lock.unlock();
    for (const auto& entry : media_) {
      if (TestDestroy()) break;
      Sleep(k_pass_sleep_ms);
      zvr_cached_media* const medium = entry.second;
      if (!medium) continue;
      if (!media_kind::uses_cache_chunks(medium->get_type())) continue;
      serve(medium);
    }
  }
  return nullptr;
}

void zvr_queueingcacheloader::serve(zvr_cached_media* medium) {
  requested_.clear();
  {
    std::lock_guard<std::recursive_mutex> lock(medium->clip_set_mutex);
    const std::shared_ptr<const t_clip_chunk_collector> collect = current_collector();
    auto& clips = medium->registered_clips;
    for (auto it = clips.begin(); it != clips.end();) {
      zvr_clip* const clip = it->second.get();
      if (!clip) {
        // Only the clip that is gone is forgotten: the others still need
        // their chunks loaded ahead.
        log_error("zvr_queueingcacheloader::Entry(): clip null ref");
        it = clips.erase(it);
        continue;
      }
      if (collect) (*collect)(clip, requested_, -1);
      ++it;
    }
  }
  for (const int32_t frame : requested_) {
    if (TestDestroy()) break;
    zvr_cachedmediaframe* const slot = medium->get_frame(frame);
    if (slot && holds_packed_frame(slot)) continue;
    zvr_readcache(medium, frame);
  }
  requested_.clear();
}
