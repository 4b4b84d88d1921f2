#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>

#include "media/cached_media.h"

class zvr_cachedmediaframe;
class zvr_clip;
class zvr_widget;

// zvr_clip::reset_controls: begin, end, position, speed and mode back to their
// defaults. The clip installs it; an empty entry resets nothing. Main thread.
std::function<void(zvr_clip*)>& clip_controls_resetter();

// The base of the media whose frames live in frame slots and reach the GPU
// through the one pixel-unpack buffer all pooled media share: picture
// folders, movies from their frame cache and live capture. A slot's frame is
// unpacked straight into the mapped buffer and copied into a one-frame pooled
// texture by the GPU.
//
// A frame that cannot be uploaded (an empty slot, a damaged or unreachable
// packed frame, a buffer that cannot be mapped) is never answered as that
// frame: the clip gets the texture this medium handed it earlier in the same
// frame, which still holds this medium's picture, or else the cache's
// default texture. A one-frame texture from an earlier frame may hold
// another medium's picture by now and is never answered again.
class zvr_pooledmedia : public zvr_cached_media {
 public:
  // What a clip widget was handed last.
  struct w_accesspattern {
    uint32_t texture = 0;  // GL texture name; the cache's default texture at first
    // When that texture was filled by this medium: the frame counter and this
    // medium's service pass. It holds this medium's picture only while both
    // are still current (one-frame textures go back to the pool at the pass).
    int32_t upload_frame = -1;
    uint64_t upload_pass = 0;
    bool uploaded = false;
  };

  // Main thread.
  zvr_pooledmedia();
  // The last pooled medium takes the upload buffer and its fences with it. Main thread.
  ~zvr_pooledmedia() override;

  // In: the frame index; out: a one-frame pooled texture holding that frame,
  // or the fallback described above. The speed is not read. Main thread, GL current.
  void get_texture(uint32_t& frame_texture, const zvr_wptr<zvr_widget>& clip, int32_t speed) override;
  // The base's slot lookup under frame_mutex: the slots are made once, by
  // whichever thread asks first.
  zvr_cachedmediaframe* get_frame(int32_t frame) override;
  // A complete cache makes the raw copies of a medium of kind 0 or 1
  // redundant: they are emptied and the clips showing the medium get their
  // controls reset, once. Called on the main thread the reset runs at once,
  // otherwise (the cache writer) at the medium's next service. Any thread.
  void set_cache_complete(bool complete) override;
  // Grows the shared upload buffer to width x height x 4 bytes first (main
  // thread only; elsewhere the first upload grows it), then the base's rules.
  bool setDimensions(uint32_t new_width, uint32_t new_height, uint32_t new_frame_count, float ms_per_frame,
                     bool dxt5_blocks) override;
  // Runs a clip reset left by set_cache_complete off the main thread; marks
  // this frame's textures as handed back to the pool. Main thread, once per frame.
  void service() override;

  // ---- shared upload state, for tests and diagnostics; main thread ----
  static uint32_t upload_buffer_name();
  static int64_t upload_buffer_size();
  static std::size_t upload_fence_count();
  static int32_t live_count();
  // The texture last handed to that widget; 0 when it never asked.
  uint32_t access_pattern_texture(const zvr_widget* widget) const;

 protected:
  // Main thread only. Keyed by the widget's address; an entry
  // lives as long as the medium.
  std::map<const zvr_widget*, w_accesspattern> access_patterns;

 private:
  w_accesspattern& access_pattern_of(const zvr_widget* widget);
  // The entry's texture while it still holds this medium's picture, else the default texture.
  uint32_t fallback_texture(const w_accesspattern& pattern) const;
  // Unpacks the slot into the mapped buffer and uploads it into a new
  // one-frame texture; 0 when nothing could be uploaded.
  uint32_t upload(zvr_cachedmediaframe& slot);
  void reset_user_clips();

  // Counted up by service(); main thread.
  uint64_t service_pass = 1;
  // Set by set_cache_complete off the main thread, taken by service().
  std::atomic<bool> clip_reset_pending{false};
};
