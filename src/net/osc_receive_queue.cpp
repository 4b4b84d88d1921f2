// The receive side of the OSC module: the packet queue the receive thread
// fills, its drain on the main thread and the per-frame sends after it.
#include <cinttypes>
#include <cmath>
#include <new>
#include <string>

#include "core/config.h"
#include "core/logging.h"
#include "core/process_state.h"
#include "core/singleton.h"
#include "core/zvr_clock.h"
#include "net/osc_links.h"
#include "net/osc_module.h"
#include "widgets/widget_registry.h"

void zvr_osc::enqueue_packet(const char* data, std::size_t size, const osc_endpoint& sender) {
  if (!data || size == 0) return;
  // A message to an address known to answer nothing costs the frame nothing.
  if (unknown_addresses.count_remembered(data, size, widget_name_generation())) return;
  try {
    t_oscpacket packet{std::vector<char>(data, data + size), sender, zvr_clock::now_ms()};
    std::unique_lock<std::mutex> lock(mutex);
    if (queued_bytes + size > queue_byte_limit) {
      lock.unlock();
      note_dropped("receive queue full", size, sender);
      return;
    }
    queued_bytes += size;
    packets.push_back(std::move(packet));
  } catch (const std::bad_alloc&) {
    log_error("IO013: No memory left to create osc packet");
  }
}

void zvr_osc::enqueue_simulated(std::vector<char> packet) {
  const osc_endpoint simulated;  // -1, -1
  if (draining) {
    drain.push_back(t_oscpacket{std::move(packet), simulated, std::nullopt});
    return;
  }
  enqueue_packet(packet.data(), packet.size(), simulated);
}

std::size_t zvr_osc::queued_packets() const {
  std::lock_guard<std::mutex> lock(mutex);
  return packets.size();
}

void zvr_osc::note_dropped(const char* why, std::size_t size, const osc_endpoint& sender) {
  const uint64_t total = dropped_total.fetch_add(1) + 1;
  const auto now = std::chrono::steady_clock::now();
  std::lock_guard<std::mutex> lock(note_mutex);
  // One line a second at most: a flood of bad datagrams must not become a flood of lines.
  if (noted_total != 0 && now - last_note < std::chrono::seconds(1)) return;
  last_note = now;
  noted_total = total;
  log_info_text(wxString::Format("IO017: OSC datagram of %zu bytes from %s dropped (%s); %" PRIu64 " dropped so far",
                             size, wxString(osc_endpoint_text(sender)), why, total));
}

int32_t zvr_osc::stopwatch_ms() const {
  const t_osc_links& links = osc_links();
  if (links.stopwatch_ms) return links.stopwatch_ms();
  const auto us = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started_at);
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(us.count() / 1000)));
}

std::optional<int32_t> zvr_osc::mirrored_frame_ms() const {
  if (!dispatching_sender || !followed_signal || followed_signal->first != *dispatching_sender) return std::nullopt;
  const t_osc_links& links = osc_links();
  if (!links.time_hold || links.time_hold() <= 0) return std::nullopt;
  return followed_signal->second;
}

void zvr_osc::process_frame() {
  try {
    // What arrived until now; later datagrams wait for the next frame, so
    // that a flood cannot hold the frame. Simulated messages join this drain.
    {
      std::lock_guard<std::mutex> lock(mutex);
      drain.swap(packets);
      packets.clear();
      queued_bytes = 0;
    }
    draining = true;
    struct end_drain {
      bool& flag;
      ~end_drain() { flag = false; }
    } ending{draining};
    while (!drain.empty()) {
      const t_oscpacket packet = std::move(drain.front());
      drain.pop_front();
      dispatching_arrived_ms = packet.arrived_ms;
      dispatching_sender = packet.sender.address;
      dispatch_packet(packet.data.data(), packet.data.size(), packet.sender);
      dispatching_arrived_ms.reset();
      dispatching_sender.reset();
    }
  } catch (...) {
    drain.clear();
    dispatching_arrived_ms.reset();
    dispatching_sender.reset();
  }

  try {
    bool counting = false;
    {
      SingletonAccessor<zvr_config> cfg;
      // Every message dumped goes to the main thread, and none is counted
      // while nothing is received.
      counting = (cfg->get_bool("/osc/", "receive", false) || cfg->get_bool("/osc/rs232/", "receive_osc_rs232", false)) &&
                 !cfg->get_bool("/osc/", "dump_received", false);
    }
    const std::string summary = unknown_addresses.take_summary(std::chrono::steady_clock::now(), counting);
    if (!summary.empty()) log_info_text(wxString::FromUTF8(summary.c_str()));
  } catch (...) {
    // The count waits for the next frame.
  }

  try {
    const t_osc_links& links = osc_links();
    const int32_t now = frame_time_ms.load();
    const int64_t clock = static_cast<int64_t>(std::floor(zvr_clock::now_ms()));
    // A reading back before the last one (another time source) counts as due too.
    const int64_t since_sign = clock - last_livesign_time;
    if (since_sign >= 1000 || since_sign < 0) {
      last_livesign_time = clock;  // due even with replies off
      osc_livesign_values values;
      values.frame_millis = now;
      values.frame_counter = frame_counter.load();
      values.cached_frame_bytes = links.cached_frame_bytes ? links.cached_frame_bytes() : 0;
      values.processor_cores = osc_processor_cores();
      int width = 1, height = 1;
      if (links.render_size) links.render_size(width, height);
      values.render_width = width;
      values.render_height = height;
      send_livesign(values);
    }
    bool send = false, timesync = false;
    {
      SingletonAccessor<zvr_config> cfg;
      send = cfg->get_bool("/osc/", "send", false);
      timesync = cfg->get_bool("/osc/broadcast/", "timesync", false);
    }
    // An instance held by another's time sends none of its own. The time
    // signal goes first: the frame's updates that follow are that frame's
    // values (mirrored_frame_ms).
    if (timesync && (!links.time_hold || links.time_hold() == 0)) send_time_signal(now);
    if (send) send_updates();
  } catch (...) {
    // A failing send is reported where it fails; the frame goes on.
  }
}
