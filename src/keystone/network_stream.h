#pragma once
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// Where the process's streams go and how they are announced, read from the
// settings by the first stream made.
struct t_network_stream_settings {
  int32_t base_port = 8888;          // "/io/rtp" "base_port": RTP of the first stream
  std::string rtsp_address = "0.0.0.0";  // "/io/rtp" "rtsp_address"
  int32_t rtsp_port = 9000;          // "/io/rtp" "rtsp_port"
  std::string group = "239.255.42.42";
  int32_t ttl = 7;
  int64_t bit_rate = 4608000;
};

// One network grabber's stream: its own thread encodes the latest handed-over
// picture as MPEG-2, 25 pictures a second, and sends it as RTP to the
// multicast group, announced by the process's RTSP server as a passive
// session "zvrstream_N" (N the number of live streams then, raised past
// any name a live session holds). The port pair is taken at construction:
// the n-th stream of the process sends on base_port + 2n and base_port +
// 2n + 1, and a fresh port is never one handed out before. A stream may
// claim a port and a name instead (a grabber coming back, or the order of a
// loaded file): it gets them unless a live stream holds them. The thread
// waits until `start` gives the picture size. Made and destroyed on the
// main thread.
class zvr_network_stream {
 public:
  zvr_network_stream();
  zvr_network_stream(int32_t claimed_port, const std::string& claimed_name);
  ~zvr_network_stream();  // stops and joins the thread; its session goes from the server
  zvr_network_stream(const zvr_network_stream&) = delete;
  zvr_network_stream& operator=(const zvr_network_stream&) = delete;

  // The picture size the stream is set up with; only the first size counts
  // (a running stream keeps its resolution). Sides of 0 are ignored.
  void start(int32_t width, int32_t height);
  // Main thread, once a frame: `fill` writes width x height RGBA pixels
  // (bottom row first) into the stream's frame under its frame mutex; skipped
  // (false) when the size is not the stream's or nothing is set up yet.
  bool hand_over(int32_t width, int32_t height, const std::function<bool(uint8_t* rgba)>& fill);

  // The announcement once the session is on the server; false before.
  bool announcement(std::string& url, std::string& sdp, std::string& session_name) const;
  // True once per announcement: the main thread's cue to show the URL.
  bool take_announced();
  int32_t rtp_port() const { return rtp_port_; }
  // Whether the thread is still at work (waiting or streaming), for checks.
  bool thread_running() const { return running_.load(); }
  // Pictures sent and failed encodes so far, for checks.
  uint64_t pictures_sent() const { return pictures_sent_.load(); }
  uint64_t failed_encodes() const { return failed_encodes_.load(); }
  // For checks: the next `count` encodes fail as a broken picture would.
  void fail_next_encodes(int32_t count) { fail_encodes_ = count; }

  // The settings every stream of the process uses from now on (read by
  // the editor before the first grabber; the default is the configuration's).
  static void use_settings(const t_network_stream_settings& settings);
  static t_network_stream_settings settings();
  // The port and session name the stream at `order` (from 0) of a loaded
  // layout claims: base_port + 2 order and "zvrstream_" order + 1.
  static std::pair<int32_t, std::string> claim_for_order(int32_t order);
  // Whether the RTSP server listens (false also before the first stream set up).
  static bool server_listening();
  // The server's port while it listens; 0 else.
  static uint16_t server_port();
  // The server's open client connections, for checks.
  static std::size_t server_client_count();

 private:
  void run();
  void stream(int32_t width, int32_t height);

  int32_t rtp_port_ = 0;      // set at construction
  std::string claimed_name_;  // set at construction; read by the thread when it names its session
  t_network_stream_settings settings_;

  // Who: the destructor writes stop_; start writes the size; the thread waits on wake_ under control_mutex_.
  std::mutex control_mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  int32_t width_ = 0, height_ = 0;

  // The picture hand-off: the main thread writes frame_, the thread copies it; frame_mutex_ guards both.
  std::mutex frame_mutex_;
  std::vector<uint8_t> frame_;
  int32_t frame_width_ = 0, frame_height_ = 0;  // 0 until the thread is set up

  // The announcement: written by the thread, read by the main thread, under announce_mutex_.
  mutable std::mutex announce_mutex_;
  std::string url_, sdp_, session_name_;
  bool announced_pending_ = false;

  std::atomic<bool> running_{true};           // written by the thread at its end
  std::atomic<uint64_t> pictures_sent_{0};    // written by the thread
  std::atomic<uint64_t> failed_encodes_{0};   // written by the thread
  std::atomic<int32_t> fail_encodes_{0};      // written by checks, read by the thread
  std::thread thread_;                        // last: starts after every member exists
};

// The session description of a passive multicast session as the RTSP
// server gives it and "Make SDP file" saves it.
std::string zvr_stream_sdp(const std::string& session_name, const std::string& origin_address,
                           const t_network_stream_settings& settings, int32_t rtp_port);
