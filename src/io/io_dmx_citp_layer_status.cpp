// LSta: what each of the first citp_layercount preload places shows.
#include <algorithm>
#include <cmath>
#include <exception>

#include "preload/preload_bank.h"
#include "preload/preload_clip.h"
#include "core/config.h"
#include "core/singleton.h"
#include "io/io_dmx_citp_mediaserver.h"
#include "media/cached_media.h"
#include "show/layer.h"

namespace {

struct t_layer_entry {
  uint8_t library = 0;
  uint8_t element = 0;
  wxString name = "No visual";
  uint32_t position = 0;
  uint32_t length = 0;
  uint8_t fps = 0;
  uint32_t flags = 0;
};

// A place that has no record reads as one without a clip.
zvr_preloadclip* place_clip(int32_t index) {
  if (!zvr_preloadbank::instance) return nullptr;
  try {
    return zvr_preloadbank::instance->get_clip(index).get();
  } catch (const std::exception&) {
    return nullptr;
  }
}

t_layer_entry entry_of(int32_t index) {
  t_layer_entry entry;
  zvr_preloadclip* clip = place_clip(index);
  if (!clip) return entry;
  entry.library = static_cast<uint8_t>(clip->media_library_folder);
  entry.element = static_cast<uint8_t>(clip->media_library_file);
  // The layer it was launched into last, else the settings it launches with.
  zvr_layer* layer = clip->launched_layer.get();
  if (!layer) layer = clip->layer_settings.get();
  if (const zvr_cached_media* medium = clip->media) {
    entry.name = medium->filename.GetFullName();
    entry.length = medium->frame_count;
    const float frame_ms = medium->frame_time.load();
    if (frame_ms > 0.0f) entry.fps = static_cast<uint8_t>(std::min(255.0f, 1000.0f / frame_ms));
    // A layer that shows no clip has no position to report.
    if (layer)
      if (const zvr_clip* shown = layer->clip.get()) {
        const double p = std::clamp(shown->position, 0.0, 1.0);
        entry.position = static_cast<uint32_t>(static_cast<double>(medium->frame_count) * p);
      }
  }
  if (layer && layer->getValue() > 0.0f) entry.flags = 1;
  return entry;
}

}  // namespace

void zvr_iodmx_citp_mediaserver::send_layer_status() {
  // Nobody to tell: spare the frame the walk over the places.
  if (!get_peer() || !get_peer()->has_connection()) return;
  int32_t count = 0;
  {
    SingletonAccessor<zvr_config> cfg;
    count = std::clamp(cfg->get_int("/io/dmx/artnet/", "citp_layercount", 8), 0, 255);
  }
  citp_packet_stream out;
  out.write_zeros(CITP_MSEX_Header::size);
  out.write_u8(static_cast<uint8_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    const t_layer_entry e = entry_of(i);
    out.write_u8(static_cast<uint8_t>(i));
    out.write_u8(0);
    out.write_u8(e.library);
    out.write_u8(e.element);
    out.write_ucs2(zvr_citp::fit_ucs2(e.name));
    out.write_u32(e.position);
    out.write_u32(e.length);
    out.write_u8(e.fps);
    out.write_u32(e.flags);
  }
  write_msex_header(out, citp_content_type("LSta"));
  get_peer()->send(out);
}
