#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <wx/arrstr.h>
#include <wx/string.h>

#include "media/pooled_media.h"

namespace zvr_platform {
class capture_backend;
class capture_session;
struct t_capture_frame;
struct t_capture_request;
}  // namespace zvr_platform
class zvr_ringstreamtexture;

// A live picture source as a medium (kind 5): a capture device of the
// platform, whose frames arrive on the session's capture thread and stream
// into a ring streaming texture; a picture another program shares, named
// "Syphon/" + application + "/" + server (on this system a PipeWire video
// source, read the same way); or the virtual device "Zorvander_01", which
// hands out the program's own output picture. Main thread, apart from the
// frames arriving on the capture thread.
class zvr_livecapture : public zvr_pooledmedia {
 public:
  static constexpr const char* virtual_device = "Zorvander_01";

  static constexpr const char* frame_sharing_prefix = "Syphon/";

  // The devices come from `backend`, the shared pictures from
  // `frame_sharing` (none without it); `output_texture` gives the
  // renderer's current output (0 while there is none).
  zvr_livecapture(std::shared_ptr<zvr_platform::capture_backend> backend, std::function<uint32_t()> output_texture,
                  std::shared_ptr<zvr_platform::capture_backend> frame_sharing = nullptr);
  // Stops the capture (its thread is joined) before the ring goes. GL current.
  ~zvr_livecapture() override;

  int32_t get_type() const override;  // 5
  bool openVerifyInit(const wxString& name) override;
  // A device's ring texture for the newest frame, the output picture for
  // the virtual device; the cache's default texture while there is none.
  void get_texture(uint32_t& frame_texture, const zvr_wptr<zvr_widget>& clip, int32_t speed) override;
  void service() override;
  // Speed 0.5 or less becomes 0 and stops a device's capture, more becomes
  // 1 and starts it.
  void set_speed(const zvr_wptr<zvr_widget>& clip, double& speed) override;
  bool requires_display_shader() const override;
  // "sys_jitter" (A, R, G, B bytes) for capture devices and shared
  // pictures, else the base's answer.
  wxString get_display_shader() const override;

  // The device names of the backend, then the frame-sharing sources with
  // their prefix. A failed search is reported (ME002); the names found
  // before it are still given.
  static wxArrayString list_devices(zvr_platform::capture_backend& backend,
                                    zvr_platform::capture_backend* frame_sharing = nullptr);
  // The virtual device always; any other once its "opening_state" reads "known".
  static bool isKnown(const wxString& device);
  // "/media/live/" + the device key + "/".
  static wxString settings_section(const wxString& device);

  // ---- for tests and diagnostics ----
  bool is_capturing() const;
  // Frames this medium took into its ring, and those it had to drop.
  uint32_t frames_taken() const { return frames_taken_.load(); }
  uint32_t frames_dropped() const { return frames_dropped_.load(); }
  // Frames of every capture device of the run.
  static uint32_t frame_counter() { return frame_counter_.load(); }
  const zvr_ringstreamtexture* ring() const { return ring_.get(); }

 private:
  enum class t_source { none, device, virtual_output, frame_sharing };

  // Capture thread: the frame into the ring's upload memory, row by row.
  void receive(const zvr_platform::t_capture_frame& frame);

  // Main thread.
  // Opens the session of a device or shared picture and the ring for it.
  bool open_session(zvr_platform::capture_backend& backend, const std::string& name,
                    zvr_platform::t_capture_request& request, t_source source);

  const std::shared_ptr<zvr_platform::capture_backend> backend_;
  const std::shared_ptr<zvr_platform::capture_backend> frame_sharing_;
  const std::function<uint32_t()> output_texture_;
  t_source source_ = t_source::none;
  wxString settings_;  // capture devices only
  // The ring and its size are made before the session first runs and
  // stay until after it is gone, so the capture thread reads them freely.
  std::unique_ptr<zvr_ringstreamtexture> ring_;
  int32_t ring_width_ = 0;
  int32_t ring_height_ = 0;
  std::unique_ptr<zvr_platform::capture_session> capture_;

  // Written by the capture thread, read by anyone.
  std::atomic<uint32_t> frames_taken_{0};
  std::atomic<uint32_t> frames_dropped_{0};
  // Every capture thread counts here.
  static std::atomic<uint32_t> frame_counter_;
};

// Makes live capture part of the program: the kind's maker, the device list
// and the known-device test of media_kinds(). The devices come from
// `backend` and the shared pictures from `frame_sharing`; without a backend
// they are the system's V4L2 devices and PipeWire video sources.
// `output_texture` gives the renderer's current output for the virtual
// device. Main thread, before the media cache is created.
void install_live_capture_kind(std::function<uint32_t()> output_texture,
                               std::shared_ptr<zvr_platform::capture_backend> backend = nullptr,
                               std::shared_ptr<zvr_platform::capture_backend> frame_sharing = nullptr);
