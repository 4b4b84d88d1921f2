// The CITP part of the DMX device's frame: console requests, the layer
// status about four times a second, and one stream frame per standing
// request and frame.
#include <algorithm>
#include <exception>
#include <vector>

#include <wx/log.h>

#include "core/config.h"
#include "core/process_state.h"
#include "core/singleton.h"
#include "io/io_dmx.h"
#include "io/io_dmx_citp.h"
#include "io/io_dmx_citp_jpeg.h"
#include "io/io_dmx_citp_mediaserver.h"
#include "preview/previewable.h"
#include "widgets/widget.h"
#include "widgets/widget_resolver.h"

namespace {

// A reference to the resolver the start-up made; none is made here.
class existing_resolver {
 public:
  existing_resolver() : p_(Singleton<zvr_widgetresolver>::request_existing()) {}
  ~existing_resolver() {
    if (p_) Singleton<zvr_widgetresolver>::release();
  }
  existing_resolver(const existing_resolver&) = delete;
  existing_resolver& operator=(const existing_resolver&) = delete;
  zvr_widgetresolver* get() const { return p_; }

 private:
  zvr_widgetresolver* p_;
};

// Frames between two layer status messages: a quarter of the frame rate.
int32_t layer_status_divisor() {
  SingletonAccessor<zvr_config> cfg;
  const int32_t d = static_cast<int32_t>(cfg->get_int("/performance/", "framerate", 25) * 0.25);
  return std::max(d, 1);
}

void send_stream_frames(zvr_iodmx_citp_mediaserver& server) {
  for (const t_citp_video_source& source : zvr_iodmx::citp_video_sources()) {
    const auto number = static_cast<uint16_t>(source.number);
    if (!server.has_stream_request(number)) continue;
    zvr_previewable* picture = nullptr;
    if (const existing_resolver resolver; resolver.get())
      picture = dynamic_cast<zvr_previewable*>(resolver.get()->resolve(source.address).get());
    if (!picture) continue;
    const auto [width, height] = server.get_stream_request_size(number);
    // The handler refuses larger requests; a frame is never rendered beyond them.
    if (width <= 0 || height <= 0 || width > CITP_Mediaserver::max_stream_width ||
        height > CITP_Mediaserver::max_stream_height)
      continue;
    picture->update_preview(width, height, false);
    const t_jpeg_bytes jpeg = zvr_previewable::encode_jpeg(*picture);
    if (!jpeg.data || jpeg.size == 0) continue;
    if (jpeg.size <= zvr_citp::max_jpeg_bytes) {
      server.send_stream_frame(number, jpeg.data, jpeg.size, width, height);
      continue;
    }
    const std::vector<uint8_t> smaller = zvr_citp::fit_jpeg(jpeg.data, jpeg.size);
    if (smaller.empty()) {
      wxLogDebug("CITP: stream frame of %d x %d does not fit a StFr", width, height);
      continue;
    }
    server.send_stream_frame(number, smaller.data(), smaller.size(), width, height);
  }
}

}  // namespace

void zvr_iodmx::citp_dispatch_frame() {
  zvr_iodmx_citp_mediaserver* server = citp_media_server();
  if (!server) return;
  // A fault in a reply costs that reply, not the rest of the frame.
  try {
    if (CITP_Peer* peer = citp_peer()) peer->poll();
    server->send_pending_replies();
    if (frame_counter.load() % layer_status_divisor() == 0) server->send_layer_status();
    send_stream_frames(*server);
  } catch (const std::exception& e) {
    wxLogDebug("CITP: frame dispatch failed: %s", e.what());
  }
}
