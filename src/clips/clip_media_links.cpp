#include "clips/clip_media_links.h"

#include <vector>

#include "clips/clip.h"
#include "media/cache_loader.h"
#include "media/pooled_media.h"

void install_clip_media_links() {
  clip_controls_resetter() = [](zvr_clip* clip) {
    if (clip) clip->reset_controls();
  };
  // The loader's thread: request_loadahead reads only what the clip published.
  set_clip_chunk_collector([](zvr_clip* clip, std::vector<int32_t>& frames, int32_t lookahead) {
    return clip && clip->request_loadahead(frames, lookahead);
  });
}
