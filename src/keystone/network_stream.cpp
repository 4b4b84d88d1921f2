/*
 * Sends pictures handed over by the main thread as an RTP multicast, from one worker thread per
 * stream. A constructor takes a port from the shared registry and starts the thread, which sleeps
 * until start gives a size. The thread then sets up server, encoder and sender, puts its session
 * on the server and opens the frame buffer; from then on hand_over accepts pictures and the thread
 * copies, encodes and sends the latest one at a fixed pace. The destructor joins the thread before
 * it leaves the registry. Where two locks are held together, the registry's is taken first.
 */
#include "keystone/network_stream.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <set>

#include "core/config.h"
#include "core/logging.h"
#include "core/singleton.h"
#include "platform/lazy_library.h"
#include "platform/rtp_multicast_sender.h"
#include "platform/rtsp_server.h"
#include "platform/stream_encoder.h"

namespace {

// 1000000 / 25 = 40000 microseconds, so a picture is due every 40 ms.
constexpr auto picture_period = std::chrono::microseconds(1000000 / 25);

// The process's streams: ports handed out, names in use and the one RTSP
// server, made by the first stream that sets up and kept to the process's end.
struct t_stream_registry {
  std::mutex mutex;  // guards every member; taken by constructors, destructors and streaming threads
  bool settings_read = false;
  t_network_stream_settings settings;
  int32_t port_counter = 0;
  std::set<const zvr_network_stream*> live;
  std::set<std::string> names;
  // Set at the first attempt, whether it succeeds or not: a server that could not listen is
  // reported once and not tried again.
  bool server_tried = false;
  std::unique_ptr<zvr_platform::rtsp_server> server;
};

t_stream_registry& registry() {
  static t_stream_registry r;
  return r;
}

t_network_stream_settings configured_settings() {
  t_network_stream_settings s;
  SingletonAccessor<zvr_config> cfg;
  s.base_port = cfg->get_int("/io/rtp", "base_port", s.base_port);
  s.rtsp_address = std::string(cfg->get_string("/io/rtp", "rtsp_address", s.rtsp_address.c_str()).utf8_str());
  s.rtsp_port = cfg->get_int("/io/rtp", "rtsp_port", s.rtsp_port);
  return s;
}

}  // namespace

std::string zvr_stream_sdp(const std::string& session_name, const std::string& origin_address,
                           const t_network_stream_settings& s, int32_t rtp_port) {
  const long long id = static_cast<long long>(
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch()).count());
  std::string sdp;
  sdp += "v=0\r\n";
  sdp += "o=- " + std::to_string(id) + " 1 IN IP4 " + origin_address + "\r\n";
  sdp += "s=Session streamed by Zorvander\r\n";
  sdp += "i=Zorvander\r\n";
  sdp += "t=0 0\r\n";
  sdp += "a=tool:Zorvander\r\n";
  sdp += "a=type:broadcast\r\n";
  sdp += "a=control:*\r\n";
  sdp += "a=range:npt=0-\r\n";
  sdp += "a=x-qt-text-nam:Session streamed by Zorvander\r\n";
  sdp += "a=x-qt-text-inf:" + session_name + "\r\n";
  // Payload type 32 is the static RTP number for MPEG video, so no rtpmap line is needed.
  sdp += "m=video " + std::to_string(rtp_port) + " RTP/AVP 32\r\n";
  sdp += "c=IN IP4 " + s.group + "/" + std::to_string(s.ttl) + "\r\n";
  sdp += "b=AS:" + std::to_string(s.bit_rate / 1000) + "\r\n";
  sdp += "a=control:track1\r\n";
  return sdp;
}

// Marks the settings as read, so a later first stream does not replace them with the
// configuration's. Streams already made keep the copy they took.
void zvr_network_stream::use_settings(const t_network_stream_settings& settings) {
  t_stream_registry& r = registry();
  const std::lock_guard<std::mutex> lock(r.mutex);
  r.settings = settings;
  r.settings_read = true;
}

t_network_stream_settings zvr_network_stream::settings() {
  t_stream_registry& r = registry();
  const std::lock_guard<std::mutex> lock(r.mutex);
  return r.settings;
}

bool zvr_network_stream::server_listening() {
  t_stream_registry& r = registry();
  const std::lock_guard<std::mutex> lock(r.mutex);
  return r.server && r.server->running();
}

uint16_t zvr_network_stream::server_port() {
  t_stream_registry& r = registry();
  const std::lock_guard<std::mutex> lock(r.mutex);
  return r.server && r.server->running() ? r.server->port() : 0;
}

std::size_t zvr_network_stream::server_client_count() {
  t_stream_registry& r = registry();
  const std::lock_guard<std::mutex> lock(r.mutex);
  return r.server ? r.server->client_count() : 0;
}

namespace {

// The registry's lock, held, with the settings read once a run. The
// configuration is the main thread's: read here, not on a stream's thread,
// and not under the lock.
std::unique_lock<std::mutex> lock_with_settings(t_stream_registry& r) {
  bool read = false;
  {
    const std::lock_guard<std::mutex> lock(r.mutex);
    read = r.settings_read;
  }
  const t_network_stream_settings configured = read ? t_network_stream_settings{} : configured_settings();
  std::unique_lock<std::mutex> lock(r.mutex);
  // Checked again because use_settings may have run between the two locks; its values then stay
  // and the ones just read are dropped.
  if (!r.settings_read) {
    r.settings = configured;
    r.settings_read = true;
  }
  return lock;
}

}  // namespace

zvr_network_stream::zvr_network_stream() : zvr_network_stream(0, std::string()) {}

zvr_network_stream::zvr_network_stream(int32_t claimed_port, const std::string& claimed_name) {
  t_stream_registry& r = registry();
  {
    const std::unique_lock<std::mutex> lock = lock_with_settings(r);
    settings_ = r.settings;
    // A port outside 1 to 65534 counts as held, which leads to a fresh one; 65534 is the highest
    // whose partner, port + 1, still fits 16 bits.
    bool held = claimed_port <= 0 || claimed_port > 65534;
    for (const zvr_network_stream* s : r.live) held = held || s->rtp_port_ == claimed_port;
    if (!held) {
      rtp_port_ = claimed_port;
      // Fresh ports stay above every port handed out.
      r.port_counter = std::max(r.port_counter, claimed_port);
    } else {
      // With base 8888 fresh ports run 8888, 8890, 8892; after a claim of 8900 the next fresh one
      // is 8902. The step of 2 leaves room for the pair.
      r.port_counter = r.port_counter == 0 ? settings_.base_port : r.port_counter + 2;
      rtp_port_ = r.port_counter;
    }
    claimed_name_ = claimed_name;
    r.live.insert(this);
  }
  thread_ = std::thread([this] { run(); });
}

// Reserves nothing; the constructor decides whether the claim holds. Order 2 with base 8888 gives
// 8892 and "zvrstream_3"; a negative order counts as 0.
std::pair<int32_t, std::string> zvr_network_stream::claim_for_order(int32_t order) {
  t_stream_registry& r = registry();
  const std::unique_lock<std::mutex> lock = lock_with_settings(r);
  const int32_t k = std::max(0, order);
  return {r.settings.base_port + 2 * k, "zvrstream_" + std::to_string(k + 1)};
}

zvr_network_stream::~zvr_network_stream() {
  {
    const std::lock_guard<std::mutex> lock(control_mutex_);
    // Written under the mutex so that the thread cannot miss the wake between testing stop_ and
    // going to sleep.
    stop_ = true;
  }
  wake_.notify_all();
  // Joined before the registry lock is taken: the ending thread needs that lock to remove its
  // session, so holding it here would deadlock.
  if (thread_.joinable()) thread_.join();
  t_stream_registry& r = registry();
  const std::lock_guard<std::mutex> lock(r.mutex);
  r.live.erase(this);
}

void zvr_network_stream::start(int32_t width, int32_t height) {
  if (width <= 0 || height <= 0) return;
  {
    const std::lock_guard<std::mutex> lock(control_mutex_);
    if (width_ > 0 && height_ > 0) return;
    width_ = width;
    height_ = height;
  }
  wake_.notify_all();
}

// fill runs with the mutex held, so the thread cannot copy a half-written picture; a slow fill in
// turn delays the thread.
bool zvr_network_stream::hand_over(int32_t width, int32_t height, const std::function<bool(uint8_t*)>& fill) {
  const std::lock_guard<std::mutex> lock(frame_mutex_);
  if (frame_width_ <= 0 || width != frame_width_ || height != frame_height_) return false;
  return fill(frame_.data());
}

bool zvr_network_stream::announcement(std::string& url, std::string& sdp, std::string& session_name) const {
  const std::lock_guard<std::mutex> lock(announce_mutex_);
  if (session_name_.empty()) return false;
  url = url_;
  sdp = sdp_;
  session_name = session_name_;
  return true;
}

bool zvr_network_stream::take_announced() {
  const std::lock_guard<std::mutex> lock(announce_mutex_);
  const bool pending = announced_pending_;
  announced_pending_ = false;
  return pending;
}

void zvr_network_stream::run() {
  int32_t w = 0, h = 0;
  {
    std::unique_lock<std::mutex> lock(control_mutex_);
    wake_.wait(lock, [this] { return stop_ || (width_ > 0 && height_ > 0); });
    if (!stop_) {
      w = width_;
      h = height_;
    }
  }
  if (w > 0 && h > 0) stream(w, h);
  // Reached after a failed setup too; the object then lives on without a thread at work, and
  // hand_over keeps returning false.
  running_ = false;
}

// A setup step that fails ends the stream before its session or frame exists, so there is nothing
// to undo.
void zvr_network_stream::stream(int32_t width, int32_t height) {
  t_stream_registry& r = registry();
  zvr_platform::rtsp_server* server = nullptr;
  {
    const std::lock_guard<std::mutex> lock(r.mutex);
    if (!r.server_tried) {
      r.server_tried = true;
      auto made = std::make_unique<zvr_platform::rtsp_server>();
      std::string why;
      const int32_t port = settings_.rtsp_port;
      if (port <= 0 || port > 65535) {
        why = "no such port";
      } else if (made->start(settings_.rtsp_address, static_cast<uint16_t>(port), why)) {
        r.server = std::move(made);
      }
      if (!r.server) {
        log_error("G010: The stream server cannot listen on " + settings_.rtsp_address + " port " + std::to_string(port) +
                  " (" + why + "): no network grabber of this run streams");
      }
    }
    server = r.server.get();  // lives to the process's end once made
  }
  if (!server) return;

  std::string why;
  if (!lazy_group_usable(t_lazy_group::movies, &why)) {
    log_error("LZ001: cannot load library " + why + ": the network grabber cannot stream");
    return;
  }
  zvr_platform::stream_encoder encoder;
  if (!encoder.open("mpeg2video", width, height, settings_.bit_rate, why)) {
    log_error("G011: The network grabber cannot encode its " + std::to_string(width) + " x " + std::to_string(height) +
              " stream: " + why);
    return;
  }
  zvr_platform::rtp_multicast_sender sender;
  if (!sender.open(encoder, settings_.group, rtp_port_, settings_.ttl, why)) {
    log_error("G015: The network grabber cannot send to " + settings_.group + " port " + std::to_string(rtp_port_) + ": " + why);
    return;
  }

  std::string name;
  {
    const std::lock_guard<std::mutex> lock(r.mutex);
    // The claimed name when free; else numbered by the live streams, but
    // never a name a live session holds.
    const auto taken = [&](const std::string& n) { return r.names.count(n) > 0 || server->has_session(n); };
    if (!claimed_name_.empty() && !taken(claimed_name_)) {
      name = claimed_name_;
    } else {
      // The live set includes this stream, so n starts at 1 or more. With three live streams it
      // tries "zvrstream_3", then "zvrstream_4" and so on until one is free.
      for (std::size_t n = r.live.size();; ++n) {
        name = "zvrstream_" + std::to_string(n);
        if (!taken(name)) break;
      }
    }
    const std::string url = server->url(name);
    const std::string host = url.substr(7, url.find(':', 7) - 7);
    zvr_platform::rtsp::t_session_info info;
    info.sdp = zvr_stream_sdp(name, host, settings_, rtp_port_);
    info.group = settings_.group;
    info.rtp_port = rtp_port_;
    info.ttl = settings_.ttl;
    server->add_session(name, info);
    r.names.insert(name);
    const std::lock_guard<std::mutex> announce(announce_mutex_);
    url_ = url;
    sdp_ = info.sdp;
    session_name_ = name;
    announced_pending_ = true;
  }
  {
    const std::lock_guard<std::mutex> lock(frame_mutex_);
    // Four zero bytes a pixel: until the first hand_over the stream sends this blank frame. 640 x
    // 480 takes 1228800 bytes.
    frame_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
    frame_width_ = width;
    frame_height_ = height;
  }

  std::vector<uint8_t> rgba(frame_.size());
  std::vector<uint8_t> picture;
  bool failing = false;
  auto next = std::chrono::steady_clock::now();
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(control_mutex_);
      if (wake_.wait_until(lock, next, [this] { return stop_; })) break;
    }
    // Counting from the last due time, not from now, keeps encoding time from slowing the pace.
    next += picture_period;
    const auto now = std::chrono::steady_clock::now();
    if (next < now) next = now;  // after a stall the pace starts again, no burst
    {
      const std::lock_guard<std::mutex> lock(frame_mutex_);
      // Copied so that the encoder works without the mutex and the main thread can hand over the
      // next picture meanwhile. With no new picture the last one goes out again.
      std::memcpy(rgba.data(), frame_.data(), rgba.size());
    }
    int64_t pts = 0;
    bool encoded = false;
    if (fail_encodes_.load() > 0) {
      --fail_encodes_;
    } else {
      encoded = encoder.encode(rgba.data(), true, picture, pts);
    }
    // A picture that does not encode is skipped; the next one is tried afresh.
    if (!encoded || !sender.send(picture, pts)) {
      // Failed sends count here as well. The log gets one line per run of failures, since failing
      // clears only after a picture goes out.
      ++failed_encodes_;
      if (!failing) log_error("G012: A picture of the network stream " + name + " could not be encoded; it is skipped");
      failing = true;
      continue;
    }
    failing = false;
    ++pictures_sent_;
  }

  {
    const std::lock_guard<std::mutex> lock(frame_mutex_);
    frame_width_ = frame_height_ = 0;
  }
  // Session and name go under one lock, so a stream that is choosing its name sees both or
  // neither.
  const std::lock_guard<std::mutex> lock(r.mutex);
  server->remove_session(name);
  r.names.erase(name);
}
