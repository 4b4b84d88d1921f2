// Readying a container before the show plays: preload indexes drawn,
// decoders opened and the texture pool filled with the sizes playing needs,
// so that starting a clip neither opens a decoder nor makes a texture in a frame.
#include <GL/glew.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include <wx/log.h>

#include "gl/render_output.h"
#include "preload/preload_bank.h"
#include "preload/preload_clip.h"
#include "media/cached_media.h"
#include "media/globalmediacache.h"
#include "playlist/playlist_container.h"
#include "playlist/playlist_item.h"
#include "show/track_manager.h"

namespace {

// The medium a trigger cell would launch; null for other cells, an empty
// place or a clip without medium.
zvr_cached_media* trigger_medium(const zvr_playlistitem& cell) {
  if (cell.Type != playlistitem_trigger || !zvr_preloadbank::instance) return nullptr;
  const zvr_wptr<zvr_preloadclip> clip = zvr_preloadbank::instance->get_clip(cell.PreloadIndex - 1);
  return clip ? clip->media : nullptr;
}

using t_size = std::pair<uint32_t, uint32_t>;

}  // namespace

std::map<uint32_t, std::map<uint32_t, int32_t>> zvr_playlistcontainer::texture_tally() const {
  // At cue j a column shows the clip of its trigger at j fading in over the
  // one of its latest earlier trigger fading out: at most two per column.
  // The most of each size over all cues is what the pool must hold.
  std::map<uint32_t, std::map<uint32_t, int32_t>> most;
  std::vector<zvr_cached_media*> latest(columns.size(), nullptr);
  const int32_t cues = cue_count();
  for (int32_t j = 0; j < cues; ++j) {
    std::map<t_size, int32_t> now;
    for (std::size_t c = 0; c < columns.size(); ++c) {
      zvr_cached_media* starting = trigger_medium(*columns[c].at(static_cast<std::size_t>(j)));
      if (latest[c]) ++now[{latest[c]->width, latest[c]->height}];
      if (starting) {
        ++now[{starting->width, starting->height}];
        latest[c] = starting;
      }
    }
    for (const auto& entry : now) {
      int32_t& kept = most[entry.first.first][entry.first.second];
      kept = std::max(kept, entry.second);
    }
  }
  return most;
}

void zvr_playlistcontainer::prepare_play_func() {
  for (const zvr_playlistcolumn& column : columns) {
    for (const zvr_wptr<zvr_playlistitem>& entry : column) {
      zvr_playlistitem& cell = *entry;
      if (cell.Type != playlistitem_trigger) continue;
      cell.resolve_preload_index();
      if (zvr_cached_media* medium = trigger_medium(cell)) medium->preload();
    }
  }
  if (columns.empty()) return;

  int render_w = 1, render_h = 1;
  zvr_get_render_size(render_w, render_h);
  const std::size_t tracks = zvr_trackmanager::instance ? zvr_trackmanager::instance->tracks.size() : 0;
  // Every size the tally found is served, not only the smallest height of a width.
  for (const auto& by_width : texture_tally()) {
    const uint32_t w = by_width.first;
    for (const auto& by_height : by_width.second) {
      const uint32_t h = by_height.first;
      const int32_t n = by_height.second;
      if (w == 0 || h == 0 || n <= 0) continue;
      wxLogDebug("will create %i textures of size %i/%i", n, static_cast<int>(w), static_cast<int>(h));
      for (int32_t i = 0; i < n; ++i) {
        // A YUV 4:2:0 frame packed into 4-byte texels, one spare block of 16 rows.
        zvr_globalmediacache::get_pooled_texture(w, ((h + 16) / 16) * 6, pooled_texture::tag_one_frame,
                                                 pooled_texture::kind_uncompressed, GL_BGRA);
        zvr_globalmediacache::get_pooled_texture(w, h, pooled_texture::tag_one_frame,
                                                 pooled_texture::kind_uncompressed, GL_RGBA);
      }
      for (std::size_t t = 0; t < tracks; ++t)
        zvr_globalmediacache::get_pooled_texture(static_cast<uint32_t>(render_w), static_cast<uint32_t>(render_h),
                                                 pooled_texture::tag_one_frame, pooled_texture::kind_uncompressed,
                                                 GL_RGBA);
      zvr_globalmediacache::service_pools();
    }
  }
}
