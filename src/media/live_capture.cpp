/*
 * Turns the frames of a capture session, or the program's own output picture, into the texture a
 * clip shows. openVerifyInit picks the source from the name; for devices and shared pictures
 * open_session then opens the session and builds the ring. receive fills the ring on the capture
 * thread and get_texture reads from it on the main thread, while set_speed starts and stops the
 * session. install_live_capture_kind ties all this to media_kinds().
 */
#include "media/live_capture.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/config.h"
#include "core/logging.h"
#include "core/singleton.h"
#include "media/globalmediacache.h"
#include "media/media_debug_log.h"
#include "media/media_kinds.h"
#include "media/streaming_texture_ring.h"
#include "platform/capture_backend.h"
#include "platform/capture_backend_pipewire.h"
#include "platform/capture_backend_v4l2.h"

namespace {

// Where the search for devices looks, for the listing's error message.
constexpr const char* k_device_folders = "\n- /dev/video*";
// Bounds of the stored request: a zero rate would make an endless frame
// time, and a size no texture can hold would fail at the first upload.
constexpr int32_t k_max_fps = 1000;
constexpr int32_t k_max_side = 16384;

// Names go to the backend and the settings as UTF-8, and list_devices reads them back with
// FromUTF8, so names with accents survive the round trip.
std::string bytes_of(const wxString& text) { return std::string(text.utf8_str()); }

int32_t bounded(int32_t value, int32_t low, int32_t high) { return std::min(std::max(value, low), high); }

// Before a GL limit is known (0) the fixed bound applies alone. A limit of 8192 gives 8192, one of
// 32768 gives 16384.
int32_t max_side() {
  const int32_t gl_limit = zvr_globalmediacache::max_texture_size;
  return gl_limit > 0 ? std::min(gl_limit, k_max_side) : k_max_side;
}

}  // namespace

std::atomic<uint32_t> zvr_livecapture::frame_counter_{0};

zvr_livecapture::zvr_livecapture(std::shared_ptr<zvr_platform::capture_backend> backend,
                                 std::function<uint32_t()> output_texture,
                                 std::shared_ptr<zvr_platform::capture_backend> frame_sharing)
    : backend_(std::move(backend)), frame_sharing_(std::move(frame_sharing)), output_texture_(std::move(output_texture)) {}

zvr_livecapture::~zvr_livecapture() {
  // No frame may arrive once the ring is gone.
  capture_.reset();
  ring_.reset();
}

int32_t zvr_livecapture::get_type() const { return media_kind::live_capture; }

wxString zvr_livecapture::settings_section(const wxString& device) {
  return "/media/live/" + make_config_key(device) + "/";
}

bool zvr_livecapture::isKnown(const wxString& device) {
  if (device == virtual_device) return true;
  SingletonAccessor<zvr_config> cfg;
  return cfg->get_string(bytes_of(settings_section(device)).c_str(), "opening_state", "unknown") == "known";
}

wxArrayString zvr_livecapture::list_devices(zvr_platform::capture_backend& backend,
                                            zvr_platform::capture_backend* frame_sharing) {
  std::vector<std::string> names;
  if (!backend.list_devices(names))
    log_error(wxString("ME002: Cannot list live devices. Please check\n") + "Video Capture Devices and Components in" +
              k_device_folders);
  wxArrayString devices;
  for (const std::string& name : names) devices.Add(wxString::FromUTF8(name.c_str()));
  if (frame_sharing) {
    std::vector<std::string> shared;
    if (!frame_sharing->list_devices(shared))
      log_error(wxString("ME002: Cannot list live devices. Please check\n") + "Syphon Devices");
    for (const std::string& name : shared) devices.Add(frame_sharing_prefix + wxString::FromUTF8(name.c_str()));
  }
  return devices;
}

bool zvr_livecapture::openVerifyInit(const wxString& name) {
  set_filename(wxFileName(name));
  if (name == virtual_device) {
    source_ = t_source::virtual_output;
    // A live source has no end, so its length is nominal: 50 frames of 40 ms, 2 seconds.
    setDimensions(640, 480, 50, 40.0f, false);
    return true;
  }
  wxString shared;
  // StartsWith puts the part after the prefix into shared: "Syphon/App/Main" opens "App/Main".
  if (name.StartsWith(frame_sharing_prefix, &shared)) {
    // The size follows the source; no settings of a device apply.
    if (!frame_sharing_) {
      error_text += "no frame sharing here";
      return false;
    }
    zvr_platform::t_capture_request request;
    return open_session(*frame_sharing_, bytes_of(shared), request, t_source::frame_sharing);
  }

  settings_ = settings_section(name);
  const std::string section = bytes_of(settings_);
  zvr_platform::t_capture_request request;
  {
    SingletonAccessor<zvr_config> cfg;
    cfg->set_string(settings_, "friendly_name", name);
    // A stored rate of 0 becomes 1 and one of 5000 becomes 1000; the sizes end up between 1 and
    // max_side().
    request.fps = bounded(cfg->get_int(section.c_str(), "fps", 25), 1, k_max_fps);
    request.width = bounded(cfg->get_int(section.c_str(), "size_w", 640), 1, max_side());
    request.height = bounded(cfg->get_int(section.c_str(), "size_h", 480), 1, max_side());
  }
  if (!backend_) {
    error_text += "capture_initialize failed";
    return false;
  }
  return open_session(*backend_, bytes_of(name), request, t_source::device);
}

// request is read again after backend.open, as the backend may put its own size and rate there;
// the ring and the dimensions follow those values. The members are set only once the session has
// passed its checks, so a failure leaves source_, ring_ and capture_ as they were.
bool zvr_livecapture::open_session(zvr_platform::capture_backend& backend, const std::string& name,
                                   zvr_platform::t_capture_request& request, t_source source) {
  std::string reason;
  std::unique_ptr<zvr_platform::capture_session> session = backend.open(
      name, request, [this](const zvr_platform::t_capture_frame& frame) { receive(frame); }, reason);
  // Bounding the request beforehand is not enough: the session may come back with another size,
  // and shared pictures start from a default request that was never bounded.
  if (session && (request.width < 1 || request.height < 1 || request.width > max_side() ||
                  request.height > max_side())) {
    reason = "the device chose a size no texture can hold";
    session.reset();
  }
  if (!session) {
    media_log_debug(__func__, wxString::FromUTF8(reason.c_str()));
    error_text += "capture_initialize failed";
    if (!reason.empty()) error_text += ": " + wxString::FromUTF8(reason.c_str());
    return false;
  }
  source_ = source;
  ring_width_ = request.width;
  ring_height_ = request.height;
  setDimensions(static_cast<uint32_t>(ring_width_), static_cast<uint32_t>(ring_height_), 50,
                static_cast<float>(1000.0 / request.fps), false);
  ring_ = std::make_unique<zvr_ringstreamtexture>();
  ring_->setup(ring_width_, ring_height_, zvr_streamtexture::flag_bgra);
  // Stored last: set_speed reaches the session only through capture_, and by then the ring that
  // receive writes into exists.
  capture_ = std::move(session);
  return true;
}

// Both ways out call commit_upload once, matching the get_upload_memory call, and add to exactly
// one of the taken and dropped counts. frame_counter_ goes up either way.
void zvr_livecapture::receive(const zvr_platform::t_capture_frame& frame) {
  ++frame_counter_;
  uint8_t* memory = ring_->get_upload_memory();
  // A pixel is 4 bytes, so a frame 640 wide needs rows of at least 2560 bytes; shorter ones would
  // make the copy below read past the row.
  if (memory == nullptr || frame.data == nullptr || frame.width < 1 || frame.height < 1 ||
      frame.bytes_per_row < frame.width * 4) {
    ring_->commit_upload();  // nothing written: counted as discarded
    ++frames_dropped_;
    return;
  }
  // The device's frame may be larger or smaller than the ring and its rows
  // padded: row by row, cut to the ring and the rest black.
  const std::size_t row = static_cast<std::size_t>(ring_width_) * 4;
  // A 320 x 240 frame in a 640 x 480 ring: rows 0 to 239 get 1280 copied bytes and 1280 zero
  // bytes, rows 240 to 479 are all zero. The source advances by bytes_per_row, the target by the
  // ring's own row.
  const std::size_t copied = static_cast<std::size_t>(std::min(frame.width, ring_width_)) * 4;
  const int32_t rows = std::min(frame.height, ring_height_);
  for (int32_t y = 0; y < ring_height_; ++y) {
    uint8_t* target = memory + static_cast<std::size_t>(y) * row;
    if (y < rows) {
      std::memcpy(target, frame.data + static_cast<std::size_t>(y) * static_cast<std::size_t>(frame.bytes_per_row),
                  copied);
      std::memset(target + copied, 0, row - copied);
    } else {
      std::memset(target, 0, row);
    }
  }
  if (ring_->commit_upload())
    ++frames_taken_;
  else
    ++frames_dropped_;
}

// The incoming frame_texture is not read: a live source has no position to seek to, so the ring is
// asked for live_frame_number instead.
void zvr_livecapture::get_texture(uint32_t& frame_texture, const zvr_wptr<zvr_widget>&, int32_t speed) {
  uint32_t texture = 0;
  switch (source_) {
    case t_source::virtual_output:
      // Calling an empty std::function would throw, so a missing one counts as no picture.
      texture = output_texture_ ? output_texture_() : 0;
      break;
    case t_source::device:
    case t_source::frame_sharing:
      texture = ring_->get_frame_texture(zvr_ringstreamtexture::live_frame_number, speed);
      break;
    default:
      break;
  }
  frame_texture = texture != 0 ? texture : zvr_globalmediacache::default_texture;
}

// Live frames reach the ring by themselves; nothing to look after per frame.
void zvr_livecapture::service() {}

// speed is changed for the caller even without a session, so the virtual device also reports 0 or
// 1; 0.6 comes back as 1.0. If the device does not start, that is only logged and speed stays 1.
void zvr_livecapture::set_speed(const zvr_wptr<zvr_widget>&, double& speed) {
  speed = speed <= 0.5 ? 0.0 : 1.0;
  if (!capture_) return;
  if (!capture_->run(speed != 0.0)) media_log_debug(__func__, "the capture device did not start: " + filename.GetFullPath());
}

bool zvr_livecapture::requires_display_shader() const { return true; }

wxString zvr_livecapture::get_display_shader() const {
  return source_ == t_source::device || source_ == t_source::frame_sharing ? wxString("sys_jitter")
                                                                          : zvr_pooledmedia::get_display_shader();
}

bool zvr_livecapture::is_capturing() const { return capture_ && capture_->running(); }

void install_live_capture_kind(std::function<uint32_t()> output_texture,
                               std::shared_ptr<zvr_platform::capture_backend> backend,
                               std::shared_ptr<zvr_platform::capture_backend> frame_sharing) {
  // The PipeWire default is filled in only when backend is missing too: a caller giving its own
  // backend and no frame_sharing gets no shared pictures.
  if (!backend) {
    backend = zvr_platform::make_v4l2_capture_backend();
    if (!frame_sharing) frame_sharing = zvr_platform::make_pipewire_capture_backend();
  }
  t_media_kinds& kinds = media_kinds();
  // The captured shared pointers keep the backends alive as long as these hooks, and every medium
  // made here shares them.
  kinds.live_capture = [backend, output_texture, frame_sharing] {
    return new zvr_livecapture(backend, output_texture, frame_sharing);
  };
  // frame_sharing.get() may be null, which list_devices takes as no shared pictures to look for.
  kinds.list_live_devices = [backend, frame_sharing] {
    return zvr_livecapture::list_devices(*backend, frame_sharing.get());
  };
  kinds.is_known_live_device = [](const wxString& device) { return zvr_livecapture::isKnown(device); };
}
