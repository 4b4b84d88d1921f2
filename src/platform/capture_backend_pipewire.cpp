/*
 * Finds video that is published as nodes on the PipeWire graph and passes its pictures on as ARGB
 * bytes. Listing and opening each use a short-lived connection, whose registry callbacks fill a
 * graph of nodes, clients and ports in which source names are matched. Opening then builds a
 * session with a connection of its own, which makes an input stream, links it to the source's port
 * and waits until a format is agreed. After that the loop thread converts each buffer and calls
 * the sink while the session is set running. The main thread works on the graph and the stream
 * with the loop locked, or after the loop thread has ended.
 */
#include "platform/capture_backend_pipewire.h"

#include <pipewire/pipewire.h>
#include <spa/param/video/format-utils.h>
#include <spa/pod/builder.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace zvr_platform {
namespace {

// How long the graph may take to answer a listing, to link and to agree on a format.
constexpr int k_answer_seconds = 3;
// Limits the sizes offered to the source and caps the agreed one, so a row of 16384 x 4 = 65536
// bytes stays far within int32_t.
constexpr int32_t k_max_side = 16384;

// The library must be initialised before its first use; whichever connection comes first does it,
// once for the process.
void init_pipewire() {
  static std::once_flag once;
  std::call_once(once, [] { pw_init(nullptr, nullptr); });
}

// A missing dictionary and a missing key both give empty text, so callers need not tell absent
// from empty.
std::string property(const spa_dict* props, const char* key) {
  const char* value = props ? spa_dict_lookup(props, key) : nullptr;
  return value ? value : "";
}

// Reads a decimal id: "42" gives 42, while "" and "42x" give SPA_ID_INVALID, which no stored node
// or client matches.
uint32_t number(const std::string& text) {
  char* end = nullptr;
  const unsigned long v = std::strtoul(text.c_str(), &end, 10);
  return end && *end == '\0' && !text.empty() ? static_cast<uint32_t>(v) : SPA_ID_INVALID;
}

// What the registry told about the graph; the loop thread writes it under
// the loop's lock, readers hold the lock too.
struct t_graph {
  struct t_node {
    std::string media_class, name, application, device_api;
    // The client that owns the node; its application name stands in when the node has none.
    uint32_t client = SPA_ID_INVALID;
  };
  struct t_port {
    uint32_t node = SPA_ID_INVALID;
    bool output = false;
  };
  // All three maps are keyed by the registry's global id, and the ids come from one space shared
  // by every type of object.
  std::map<uint32_t, t_node> nodes;
  std::map<uint32_t, std::string> client_applications;
  std::map<uint32_t, t_port> ports;

  // Published pictures: video sources and streams without a device.
  bool is_source(const t_node& n) const {
    return n.device_api.empty() && (n.media_class == "Video/Source" || n.media_class == "Stream/Output/Video");
  }
  // The name shown in a listing and compared in open, so both must build it here. A node "screen"
  // without an application name whose client is "Studio" becomes "Studio/screen"; without a client
  // name either, it becomes "PipeWire/screen". Two nodes can end up with the same name.
  std::string source_name(const t_node& n) const {
    std::string application = n.application;
    if (application.empty()) {
      const auto c = client_applications.find(n.client);
      if (c != client_applications.end()) application = c->second;
    }
    if (application.empty()) application = "PipeWire";
    return application + "/" + n.name;
  }
  // The map is ordered by id, so a node with several ports in that direction gives its
  // lowest-numbered one.
  uint32_t port_of(uint32_t node, bool output) const {
    for (const auto& p : ports)
      if (p.second.node == node && p.second.output == output) return p.first;
    return SPA_ID_INVALID;
  }
};

// One connection to the daemon with its loop thread and a registry that
// keeps `graph` up to date. Everything of it is used with the loop locked.
class t_connection {
 public:
  // Builds the loop, the context, the core connection and the thread in that order. A failure on
  // the way leaves core_ null, which ok() reports, so the object can be made without a daemon.
  t_connection() {
    init_pipewire();
    loop_ = pw_thread_loop_new("zvr-pw-capture", nullptr);
    if (!loop_) return;
    context_ = pw_context_new(pw_thread_loop_get_loop(loop_), nullptr, 0);
    if (context_) core_ = pw_context_connect(context_, nullptr, 0);
    if (!core_ || pw_thread_loop_start(loop_) != 0) {
      close();
      return;
    }
    // The loop thread is already running: without the lock, events could be dispatched before the
    // listeners are in place.
    lock();
    // Static because the listener keeps a pointer to this table, not a copy of it.
    static const pw_core_events core_events = [] {
      pw_core_events e{};
      e.version = PW_VERSION_CORE_EVENTS;
      e.done = [](void* self, uint32_t id, int seq) {
        auto* c = static_cast<t_connection*>(self);
        // An answer to an earlier sync that had timed out carries another number and must not end
        // the present wait.
        if (id == PW_ID_CORE && seq == c->sync_seq_) {
          c->synced_ = true;
          pw_thread_loop_signal(c->loop_, false);
        }
      };
      return e;
    }();
    pw_core_add_listener(core_, &core_listener_, &core_events, this);
    registry_ = pw_core_get_registry(core_, PW_VERSION_REGISTRY, 0);
    static const pw_registry_events registry_events = [] {
      pw_registry_events e{};
      e.version = PW_VERSION_REGISTRY_EVENTS;
      e.global = [](void* self, uint32_t id, uint32_t, const char* type, uint32_t, const spa_dict* props) {
        static_cast<t_connection*>(self)->on_global(id, type, props);
      };
      e.global_remove = [](void* self, uint32_t id) {
        // The removal tells only the id, not the type. Ids are shared across types, so at most one
        // of the three erases finds anything.
        t_graph& g = static_cast<t_connection*>(self)->graph;
        g.nodes.erase(id);
        g.ports.erase(id);
        g.client_applications.erase(id);
      };
      return e;
    }();
    if (registry_) pw_registry_add_listener(registry_, &registry_listener_, &registry_events, this);
    unlock();
  }
  ~t_connection() { close(); }
  t_connection(const t_connection&) = delete;
  t_connection& operator=(const t_connection&) = delete;

  bool ok() const { return core_ != nullptr && registry_ != nullptr; }
  // Call only after ok() has returned true: after a failed setup loop_ can be null.
  void lock() { pw_thread_loop_lock(loop_); }
  void unlock() { pw_thread_loop_unlock(loop_); }
  // With the lock: waits until `done` holds or the time is up.
  template <typename F>
  bool wait_for(F done, int seconds = k_answer_seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
      if (std::chrono::steady_clock::now() >= end) return false;
      // Gives up the lock while it sleeps, which lets the loop thread run the callbacks that make
      // `done` true. A signal wakes it early; the one-second limit makes it look again regardless,
      // so a wait can run past its deadline by about a second.
      pw_thread_loop_timed_wait(loop_, 1);
    }
    return true;
  }
  // With the lock: every global known so far has been announced.
  bool sync() {
    synced_ = false;
    // The daemon answers requests in order, so its reply follows the globals announced for the
    // registry request before it. The lock held here keeps the reply from being handled before its
    // number is stored.
    sync_seq_ = pw_core_sync(core_, PW_ID_CORE, sync_seq_);
    return wait_for([this] { return synced_; });
  }
  void signal() { pw_thread_loop_signal(loop_, false); }
  // Ends the loop thread: no callback runs after.
  void stop() {
    // Call without the lock: this joins the loop thread, which may need the lock to finish.
    if (loop_) pw_thread_loop_stop(loop_);
  }
  // Once: the hooks point into lists that go with their proxies.
  void close() {
    // Makes a second call harmless: the session closes its connection itself, and the connection's
    // destructor then does so again.
    if (!loop_) return;
    stop();
    spa_hook_remove(&registry_listener_);
    spa_hook_remove(&core_listener_);
    // From here on the order is the reverse of construction: the registry proxy belongs to the
    // core, the core to the context, and the context runs on the loop.
    if (registry_) pw_proxy_destroy(reinterpret_cast<pw_proxy*>(registry_));
    registry_ = nullptr;
    if (core_) pw_core_disconnect(core_);
    core_ = nullptr;
    if (context_) pw_context_destroy(context_);
    context_ = nullptr;
    if (loop_) pw_thread_loop_destroy(loop_);
    loop_ = nullptr;
  }

  pw_core* core() const { return core_; }
  t_graph graph;  // the loop's lock

 private:
  // Runs on the loop thread. The texts are copied into the graph because the dictionary lasts only
  // for the call.
  void on_global(uint32_t id, const char* type, const spa_dict* props) {
    if (std::strcmp(type, PW_TYPE_INTERFACE_Node) == 0) {
      t_graph::t_node n;
      n.media_class = property(props, PW_KEY_MEDIA_CLASS);
      n.name = property(props, PW_KEY_NODE_NAME);
      n.application = property(props, PW_KEY_APP_NAME);
      n.device_api = property(props, PW_KEY_DEVICE_API);
      n.client = number(property(props, PW_KEY_CLIENT_ID));
      graph.nodes[id] = n;
    } else if (std::strcmp(type, PW_TYPE_INTERFACE_Client) == 0) {
      graph.client_applications[id] = property(props, PW_KEY_APP_NAME);
    } else if (std::strcmp(type, PW_TYPE_INTERFACE_Port) == 0) {
      t_graph::t_port p;
      p.node = number(property(props, PW_KEY_NODE_ID));
      // Any other direction, a missing one included, counts as an input.
      p.output = property(props, PW_KEY_PORT_DIRECTION) == "out";
      graph.ports[id] = p;
    }
    // Wakes a wait_for on the main thread, such as the one in connect that needs the ports of both
    // nodes.
    signal();
  }

  pw_thread_loop* loop_ = nullptr;
  pw_context* context_ = nullptr;
  pw_core* core_ = nullptr;
  pw_registry* registry_ = nullptr;
  spa_hook core_listener_{};
  spa_hook registry_listener_{};
  int sync_seq_ = 0;
  bool synced_ = false;
};

// A stream from one source node. Made and ended on the main thread; the
// sink runs on the connection's loop thread.
class pipewire_session : public capture_session {
 public:
  pipewire_session(capture_frame_sink sink) : sink_(std::move(sink)) {}
  ~pipewire_session() override {
    connection_.stop();  // no frame arrives after this
    // The link and the stream live on the connection's core, so they go before close() disconnects
    // it. With the loop thread ended, no lock is needed.
    if (link_) pw_proxy_destroy(link_);
    if (stream_) pw_stream_destroy(stream_);
    connection_.close();
  }

  // Main thread: links a new stream to `source`; false with a reason.
  bool open(uint32_t source, t_capture_request& request, std::string& error) {
    if (!connection_.ok()) {
      error = "no PipeWire daemon answers";
      return false;
    }
    connection_.lock();
    // When this fails, the stream or link already made stays in its member for the destructor to
    // release.
    const bool opened = connect(source, error);
    if (opened) {
      // The caller gets the size the source settled on; fps stays as requested.
      request.width = width_;
      request.height = height_;
    }
    connection_.unlock();
    return opened;
  }

  // Only flips a flag: the stream stays linked either way, and on_process drops the pictures while
  // it is false. That is why starting cannot fail here.
  bool run(bool on) override {
    running_.store(on);
    return true;
  }
  bool running() const override { return running_.load(); }

 private:
  // With the lock.
  bool connect(uint32_t source, std::string& error) {
    // The id was found through another connection, so this one must first learn the graph and
    // check that the node is still there.
    if (!connection_.sync() || connection_.graph.nodes.count(source) == 0) {
      error = "the source went away";
      return false;
    }
    pw_properties* props =
        pw_properties_new(PW_KEY_MEDIA_TYPE, "Video", PW_KEY_MEDIA_CATEGORY, "Capture", PW_KEY_MEDIA_ROLE, "Camera",
                          PW_KEY_NODE_NAME, "zvr-capture", PW_KEY_NODE_AUTOCONNECT, "false", nullptr);
    // The stream takes over props, so they are not freed here, unlike the link's properties
    // further down.
    stream_ = pw_stream_new(connection_.core(), "zvr-capture", props);
    if (!stream_) {
      error = "no stream";
      return false;
    }
    static const pw_stream_events events = [] {
      pw_stream_events e{};
      e.version = PW_VERSION_STREAM_EVENTS;
      e.param_changed = [](void* self, uint32_t id, const spa_pod* param) {
        static_cast<pipewire_session*>(self)->on_param_changed(id, param);
      };
      e.process = [](void* self) { static_cast<pipewire_session*>(self)->on_process(); };
      return e;
    }();
    pw_stream_add_listener(stream_, &stream_listener_, &events, this);

    // The format description is built inside this buffer and params points into it, so it must
    // last until pw_stream_connect has returned.
    uint8_t buffer[1024];
    spa_pod_builder b{};
    spa_pod_builder_init(&b, buffer, sizeof(buffer));
    // Each range is a preferred value with its limits; the lowest rate, 0/1, also admits sources
    // with a variable rate.
    spa_rectangle size_default{640, 480}, size_min{1, 1}, size_max{k_max_side, k_max_side};
    spa_fraction rate_default{25, 1}, rate_min{0, 1}, rate_max{1000, 1};
    // The first id in the enumeration is the preferred one and the others are the choices, so BGRx
    // appears twice and five values name four formats. All have four bytes per pixel with colour
    // in the first three, which the loop in on_process depends on.
    const spa_pod* params[1] = {static_cast<const spa_pod*>(spa_pod_builder_add_object(
        &b, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat, SPA_FORMAT_mediaType, SPA_POD_Id(SPA_MEDIA_TYPE_video),
        SPA_FORMAT_mediaSubtype, SPA_POD_Id(SPA_MEDIA_SUBTYPE_raw), SPA_FORMAT_VIDEO_format,
        SPA_POD_CHOICE_ENUM_Id(5, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRA,
                               SPA_VIDEO_FORMAT_RGBx, SPA_VIDEO_FORMAT_RGBA),
        SPA_FORMAT_VIDEO_size, SPA_POD_CHOICE_RANGE_Rectangle(&size_default, &size_min, &size_max),
        SPA_FORMAT_VIDEO_framerate, SPA_POD_CHOICE_RANGE_Fraction(&rate_default, &rate_min, &rate_max)))};
    // Mapping the buffers is what gives on_process a data pointer it can read.
    if (pw_stream_connect(stream_, PW_DIRECTION_INPUT, PW_ID_ANY, PW_STREAM_FLAG_MAP_BUFFERS, params, 1) < 0) {
      error = "the stream does not connect";
      return false;
    }
    // No session manager need be there: the stream links itself.
    uint32_t own = SPA_ID_INVALID, in_port = SPA_ID_INVALID, out_port = SPA_ID_INVALID;
    // The stream's node id and the ports arrive through callbacks some time after connecting, so
    // the test runs again after each wake-up until all three ids are known.
    const bool ports = connection_.wait_for([&] {
      own = pw_stream_get_node_id(stream_);
      if (own == SPA_ID_INVALID) return false;
      in_port = connection_.graph.port_of(own, false);
      out_port = connection_.graph.port_of(source, true);
      return in_port != SPA_ID_INVALID && out_port != SPA_ID_INVALID;
    });
    if (!ports) {
      error = "the source and the stream have no ports to link";
      return false;
    }
    const std::string ids[4] = {std::to_string(source), std::to_string(out_port), std::to_string(own),
                                std::to_string(in_port)};
    // The link factory takes its ends as text. Without lingering, the link disappears together
    // with this connection.
    pw_properties* link = pw_properties_new(PW_KEY_LINK_OUTPUT_NODE, ids[0].c_str(), PW_KEY_LINK_OUTPUT_PORT,
                                            ids[1].c_str(), PW_KEY_LINK_INPUT_NODE, ids[2].c_str(),
                                            PW_KEY_LINK_INPUT_PORT, ids[3].c_str(), PW_KEY_OBJECT_LINGER, "false",
                                            nullptr);
    link_ = static_cast<pw_proxy*>(pw_core_create_object(connection_.core(), "link-factory", PW_TYPE_INTERFACE_Link,
                                                         PW_VERSION_LINK, &link->dict, 0));
    // Creating the object only reads the dictionary, so the properties are still owned here and
    // are freed whether or not the link was made.
    pw_properties_free(link);
    if (!link_) {
      error = "the link cannot be made";
      return false;
    }
    // A format is agreed only once the two ports are linked; on_param_changed then sets width_ and
    // signals.
    if (!connection_.wait_for([this] { return width_ > 0; })) {
      error = "the source agreed on no format";
      return false;
    }
    return true;
  }

  // Loop thread, with the lock.
  void on_param_changed(uint32_t id, const spa_pod* param) {
    // A null param means that the format was cleared; the last agreed one is then kept.
    if (id != SPA_PARAM_Format || !param) return;
    spa_video_info_raw info{};
    if (spa_format_video_raw_parse(param, &info) < 0) return;
    const bool rgb = info.format == SPA_VIDEO_FORMAT_RGBx || info.format == SPA_VIDEO_FORMAT_RGBA;
    const int32_t w = static_cast<int32_t>(std::min<uint32_t>(info.size.width, k_max_side));
    const int32_t h = static_cast<int32_t>(std::min<uint32_t>(info.size.height, k_max_side));
    {
      const std::lock_guard<std::mutex> lock(format_mutex_);
      red_first_ = rgb;
      format_width_ = w;
      format_height_ = h;
    }
    // This pair is for the main thread waiting in connect, under the loop's lock; on_process uses
    // the copies behind format_mutex_.
    width_ = w;
    height_ = h;
    connection_.signal();
  }

  // Loop thread: the picture as A, R, G, B bytes to the sink.
  void on_process() {
    pw_buffer* b = pw_stream_dequeue_buffer(stream_);
    if (!b) return;
    const spa_data& d = b->buffer->datas[0];
    int32_t w = 0, h = 0;
    bool rgb = false;
    {
      const std::lock_guard<std::mutex> lock(format_mutex_);
      w = format_width_;
      h = format_height_;
      rgb = red_first_;
    }
    if (running_.load() && d.data && d.chunk && w > 0 && h > 0) {
      // A source that states no stride is taken to send packed rows.
      const int32_t stride = d.chunk->stride > 0 ? d.chunk->stride : w * 4;
      // Offset and size are the source's own figures, so both are cut to the mapped block before
      // anything is read.
      const std::size_t offset = std::min<std::size_t>(d.chunk->offset, d.maxsize);
      const std::size_t size = std::min<std::size_t>(d.chunk->size, d.maxsize - offset);
      // Counts the whole rows present. At 640 x 480 with stride 2560, 1228800 bytes give 480 rows,
      // while 1226240 give 479 and the picture is dropped. A stride shorter than a row gives 0,
      // which is dropped too.
      const int32_t rows = stride >= w * 4 ? static_cast<int32_t>(std::min<std::size_t>(size / stride, h)) : 0;
      if (rows == h) {
        argb_.resize(static_cast<std::size_t>(w) * h * 4);
        const uint8_t* in = static_cast<const uint8_t*>(d.data) + offset;
        for (int32_t y = 0; y < h; ++y) {
          const uint8_t* s = in + static_cast<std::size_t>(y) * stride;
          uint8_t* t = &argb_[static_cast<std::size_t>(y) * w * 4];
          for (int32_t x = 0; x < w; ++x, s += 4, t += 4) {
            // Alpha is set opaque because the fourth byte of the x formats carries nothing.
            t[0] = 255;
            // The bytes 10, 20, 30 become 255, 30, 20, 10 from BGRx and 255, 10, 20, 30 from RGBx.
            t[1] = rgb ? s[0] : s[2];
            t[2] = s[1];
            t[3] = rgb ? s[2] : s[0];
          }
        }
        t_capture_frame frame;
        frame.data = argb_.data();
        frame.width = w;
        frame.height = h;
        frame.bytes_per_row = w * 4;
        // Counts only the pictures handed on, so those dropped while stopped or incomplete leave
        // no gap.
        frame.sequence = sequence_++;
        sink_(frame);
      }
    }
    // Reached on every path that took a buffer, dropped pictures included; the stream would run
    // out of buffers if one were kept.
    pw_stream_queue_buffer(stream_, b);
  }

  const capture_frame_sink sink_;
  t_connection connection_;
  // Made and read with the loop locked (the loop thread's callbacks hold it).
  pw_stream* stream_ = nullptr;
  pw_proxy* link_ = nullptr;
  spa_hook stream_listener_{};
  int32_t width_ = 0;
  int32_t height_ = 0;
  // The agreed format: written by the loop thread's format callback, read by
  // its process callback; format_mutex_.
  std::mutex format_mutex_;
  bool red_first_ = false;
  int32_t format_width_ = 0;
  int32_t format_height_ = 0;
  // Written by the main thread, read by the loop thread.
  std::atomic<bool> running_{false};
  // Loop thread only.
  std::vector<uint8_t> argb_;
  uint64_t sequence_ = 0;
};

class pipewire_backend : public capture_backend {
 public:
  bool list_devices(std::vector<std::string>& names) override {
    t_connection connection;
    if (!connection.ok()) return true;  // no daemon: no sources, no fault
    connection.lock();
    const bool synced = connection.sync();
    // Names are appended in id order, and a name shared by several sources is listed once for
    // each.
    for (const auto& n : connection.graph.nodes)
      if (connection.graph.is_source(n.second)) names.push_back(connection.graph.source_name(n.second));
    connection.unlock();
    return synced;
  }

  std::unique_ptr<capture_session> open(const std::string& name, t_capture_request& request,
                                        capture_frame_sink sink, std::string& error) override {
    uint32_t source = SPA_ID_INVALID;
    int matches = 0;
    {
      // Lives only for the search; the session makes its own connection, and nothing but the node
      // id is carried over.
      t_connection connection;
      if (!connection.ok()) {
        error = "no PipeWire daemon answers";
        return nullptr;
      }
      connection.lock();
      connection.sync();
      for (const auto& n : connection.graph.nodes)
        if (connection.graph.is_source(n.second) && connection.graph.source_name(n.second) == name) {
          source = n.first;
          ++matches;
        }
      connection.unlock();
    }
    // Nothing in the name tells sources that share it apart, so none of them is picked.
    if (matches != 1) {
      error = matches == 0 ? "no such PipeWire source" : "several PipeWire sources have that name";
      return nullptr;
    }
    auto session = std::make_unique<pipewire_session>(std::move(sink));
    // Returning here destroys the session, and its destructor releases whatever connect had made.
    if (!session->open(source, request, error)) return nullptr;
    return session;
  }
};

}  // namespace

// The backend holds no state of its own, since each call makes its own connection; creating it
// therefore does not contact the daemon.
std::shared_ptr<capture_backend> make_pipewire_capture_backend() { return std::make_shared<pipewire_backend>(); }

}  // namespace zvr_platform
