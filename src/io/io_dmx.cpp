/*
 * Turns received DMX universes into events for the map lines and carries channel values and
 * grabber requests back out. Reader threads push whole frames into post_input_frame, which
 * compares them with the previous ones under a mutex and posts only changes. On the main thread
 * dispatch_events runs the CITP step, handles the posted events and then sends the Enttec and
 * Art-Net output. The start and stop functions own the single device and publish it through an
 * atomic pointer, which is how the Art-Net thread finds it.
 */
#include "io/io_dmx.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <map>

#include "core/action_origin.h"
#include "core/config.h"
#include "core/logging.h"
#include "core/process_state.h"
#include "core/singleton.h"
#include "io/artnet_receiver_thread.h"
#include "io/enttec_link.h"
#include "platform/artnet_node.h"
#include "platform/serial_link.h"

namespace {
std::atomic<zvr_iodmx*> g_iodmx{nullptr};  // main thread writes; readers on any thread
}  // namespace

zvr_iodmx* zvr_iodmx_instance() { return g_iodmx.load(); }
// Only swaps the pointer; creating and deleting the device stays with zvr_start_iodmx and
// zvr_stop_iodmx.
void zvr_set_iodmx_instance(zvr_iodmx* device) { g_iodmx.store(device); }

// The constants are the single-precision ones the stored maps were made with.
float dmx_byte_value(uint8_t byte) { return static_cast<float>(byte) * 0.003921569f; }
// Coarse 128 with fine 64 gives 0.50196 + 0.00098, about 0.50294.
float dmx_pair_value(uint8_t coarse, uint8_t fine) {
  return static_cast<float>(coarse) * 0.003921569f + static_cast<float>(fine) * 1.5378702e-05f;
}

// Each interface is opened in its own try block, so an exception from one is logged and the next
// is still attempted. The Art-Net thread may already run during this, but it drops its frames
// until the device is published.
zvr_iodmx::zvr_iodmx() : zvr_iobase("dmx", io_tag_dmx) {
  try {
    try {
      open_artnet_input();
    } catch (const std::exception&) {
      log_error("IO005: Art-Net init exception");
    }
  } catch (...) {
    log_error("IO001:Severe error when opening Art-Net");
  }
  bool connect = false;
  {
    SingletonAccessor<zvr_config> cfg;
    connect = cfg->get_bool("/io/dmx/", "connectonstart", false);
  }
  if (connect) {
    try {
      connect_enttec();
    } catch (...) {
      log_error("IO007:Severe error when opening Enttec");
    }
  }
  // The CITP media server listens only when "open_citp" asks for it.
  bool open_citp = false;
  {
    SingletonAccessor<zvr_config> cfg;
    open_citp = cfg->get_bool("/io/dmx/artnet/", "open_citp", false);
  }
  if (open_citp) {
    try {
      citp_init();
    } catch (...) {
      log_error("IO008:Severe error when opening CITP");
    }
  }
}

zvr_iodmx::~zvr_iodmx() {
  if (zvr_iodmx_instance() == this) zvr_set_iodmx_instance(nullptr);
  try {
    // CITP goes first, because its media server was handed a pointer to this device.
    citp_shutdown();
    close_artnet_input();
    close_enttec();
  } catch (...) {
    log_error("IO003:Severe error iodmx shutdown");
  }
}

bool zvr_iodmx::get_output_address_format(wxString& label_a, wxString& label_b, int32_t& min_a,
                                          int32_t& max_a, int32_t& min_b, int32_t& max_b) {
  label_a = "Universe Index";
  label_b = "First DMX Channel";
  min_a = 1;
  max_a = 4;
  min_b = 1;
  max_b = 512;
  return true;
}

// Universe index 0 with channel 17 reads "1/17": only the universe is shifted to count from 1. The
// sum is made in 64 bits, so the largest index cannot overflow.
wxString zvr_iodmx::key_text(int32_t keyA, int32_t keyB) {
  if (keyA == io_no_key || keyB == io_no_key) return "-/-";
  return wxString::Format("%lld/%d", static_cast<long long>(keyA) + 1, keyB);
}

// Reverses key_text: "1/17" gives keys 0 and 17. Both keys are set to io_no_key first, so text
// without a slash, with a non-number or out of range, "-/-" included, never leaves half an
// address.
void zvr_iodmx::parse_key_text(const wxString& text, int32_t& keyA, int32_t& keyB) {
  keyA = keyB = io_no_key;
  const int slash = text.Find('/');
  if (slash == wxNOT_FOUND) return;
  long first = 0, second = 0;
  if (!text.Left(slash).ToLong(&first, 10) || !text.Mid(slash + 1).ToLong(&second, 10)) return;
  if (first <= 0 || first > INT32_MAX || second < INT32_MIN || second > INT32_MAX) return;
  keyA = static_cast<int32_t>(first - 1);
  keyB = static_cast<int32_t>(second);
}

void zvr_iodmx::post_input_frame(int32_t universe, const uint8_t* frame) {
  if (universe < 0 || universe >= dmx_universes || !frame) return;
  std::lock_guard<std::mutex> lock(input_mutex_);
  std::memcpy(input_[universe].data(), frame, dmx_universe_bytes);
  // Before the end of start-up frames only update the input.
  if (!zvr_startup_complete.load()) return;
  // All four universes are compared, not just the one received. previous_input_ stays untouched
  // during start-up, so the first frame afterwards also posts the non-zero channels that any
  // universe stored meanwhile.
  for (int32_t i = 0; i < dmx_universes; ++i) {
    const auto& in = input_[i];
    auto& previous = previous_input_[i];
    for (int32_t j = 0; j < dmx_channels; ++j) {
      const int32_t n = j + 1;
      // With a pair on channel 5, j = 4 compares bytes 4 and 5 and posts one event for channel 5
      // if either changed; j = 5 then falls into the skip below. On channel 512 the fine byte is
      // index 512, which the extra bytes per universe keep in bounds.
      if (is_double_precision(i, n)) {
        if (in[j] == previous[j] && in[j + 1] == previous[j + 1]) continue;
        previous[j] = in[j];
        previous[j + 1] = in[j + 1];
        post_event(i, n, dmx_pair_value(in[j], in[j + 1]), io_mode_fix, io_tag_dmx);
      } else if (is_double_precision(i, j)) {
        continue;  // the fine byte of the pair on the channel below
      } else if (in[j] != previous[j]) {
        previous[j] = in[j];
        post_event(i, n, dmx_byte_value(in[j]), io_mode_fix, io_tag_dmx);
      }
    }
  }
}

void zvr_iodmx::on_input(const t_ioevent& event, const t_eventmap& line) {
  if (!log_input_) return;
  SingletonAccessor<zvr_config> cfg;
  const int divisor = cfg->get_int("/io", "io_media_divisor", 0);
  // Scales the value for the log text only: 0.5 shows as 128 with divisor 0, as 64 with divisor 1.
  const double d = divisor == 0 ? 256.0 : divisor == 1 ? 128.0 : 1.0;
  log_info_text(wxString::Format("DMX Input: (%03i) %s, %f, %3.0f", line.keyB, line.receiver,
                                 static_cast<double>(event.value), event.value * d));
}

bool zvr_iodmx::send(int32_t keyA, int32_t keyB, float value) {
  // Written as a negated range test so that NaN is refused too.
  if (!(value >= 0.0f && value <= 1.0f)) {
    log_error(std::string("Send DMX: ") + "value out of range [ 0..1 ]");
    return false;
  }
  // Channel numbers below 1 become an index that the write refuses.
  const int32_t index = keyB >= 1 ? keyB - 1 : -1;
  // Rounds down: 0.5 becomes 127, and only 1.0 reaches 255.
  return set_output_channel(keyA, index, static_cast<uint8_t>(std::floor(value * 255.0f)));
}

bool zvr_iodmx::set_output_channel(int32_t universe, int32_t channel, uint8_t value) {
  if (universe < 0 || universe >= dmx_universes) {
    log_error(std::string("Send DMX: ") + "first index out of range [ 1..4 ]");
    return false;
  }
  if (channel < 0 || channel >= dmx_channels) {
    log_error(std::string("Send DMX: ") + "second index out of range [ 1..512 ]");
    return false;
  }
  output_[universe][channel] = value;
  // Set for a write to any universe, even when the value is the same.
  output_changed_ = true;
  return true;
}

uint8_t zvr_iodmx::output_channel(int32_t universe, int32_t channel) const {
  // An address out of range reads 0, just like a channel that is at zero.
  if (universe < 0 || universe >= dmx_universes || channel < 0 || channel >= dmx_channels) return 0;
  return output_[universe][channel];
}

// Waits while send_artnet_output holds the same mutex, so a request lands either wholly in this
// frame's output or in the next.
void zvr_iodmx::request_artnet_send(t_artnet_send_request request) {
  std::lock_guard<std::recursive_mutex> lock(dmx_mutex_);
  artnet_send_queue_.push_back(std::move(request));
}

// The order matters: outputs go last, so channels written and requests queued earlier in this step
// leave in the same frame.
void zvr_iodmx::dispatch_events() {
  // CITP requests from the console are handled here too: none may open a window.
  const zvr_action_origin_scope origin(zvr_action_origin::network);
  {
    // Once a frame, not for each of up to 2048 dispatched lines.
    SingletonAccessor<zvr_config> cfg;
    log_input_ = cfg->get_bool("/io/dmx/", "log_dmx_input", false);
  }
  citp_dispatch_frame();
  zvr_iobase::dispatch_events();
  send_enttec_output();
  send_artnet_output();
}

void zvr_iodmx::send_enttec_output() {
  // While the interface is closed the flag stays set, so a change made meanwhile goes out once it
  // is open.
  if (!enttec_open_.load() || !output_changed_) return;
  output_changed_ = false;
  uint8_t packet[1 + dmx_channels];
  packet[0] = 0;  // DMX start code
  std::memcpy(packet + 1, output_[0].data(), dmx_channels);
  // A failed send is not reported: the next change sends again.
  enttec_send_packet(enttec_label_send_dmx, ftdi_handle_.get(), packet, sizeof packet);
}

void zvr_iodmx::send_artnet_output() {
  std::lock_guard<std::recursive_mutex> lock(dmx_mutex_);
  if (artnet_send_queue_.empty()) return;
  // Requests for one universe share a buffer that starts at zero: unwritten channels go out as 0,
  // and where requests overlap the later one wins.
  std::map<int32_t, std::array<uint8_t, dmx_channels>> universes;
  for (const t_artnet_send_request& request : artnet_send_queue_) {
    if (request.first_channel < 0 || request.first_channel >= dmx_channels) {
      log_error(wxString::Format("Art-Net output: first channel %d outside 0..511, request dropped",
                                 request.first_channel));
      continue;
    }
    // 20 bytes from channel index 500 of universe 1 put 12 bytes at 500 to 511 and the other 8 at
    // 0 to 7 of universe 2. The counter has 64 bits so that stepping past INT32_MAX is caught by
    // the check, not an overflow.
    int64_t universe = request.universe;
    std::size_t start = static_cast<std::size_t>(request.first_channel);
    std::size_t left = request.data.size();
    const uint8_t* from = request.data.data();
    while (left > 0) {
      if (universe > INT32_MAX) break;
      auto found = universes.find(static_cast<int32_t>(universe));
      if (found == universes.end())
        found = universes.emplace(static_cast<int32_t>(universe), std::array<uint8_t, dmx_channels>{}).first;
      const std::size_t n = std::min(left, dmx_channels - start);
      std::memcpy(found->second.data() + start, from, n);
      left -= n;
      from += n;
      ++universe;
      start = 0;
    }
  }
  // Emptied even when no node is open, so requests do not pile up while Art-Net is off.
  artnet_send_queue_.clear();
  if (!artnet_node_) return;
  artnet_node_->set_node_type(zvr_platform::artnet_node::type_raw);
  for (const auto& [universe, bytes] : universes)
    artnet_node_->raw_send_dmx(static_cast<uint8_t>(universe & 0xFF), dmx_channels, bytes.data());
  // Restores the type that open_artnet_input gave the node; raw applies only during these sends.
  artnet_node_->set_node_type(zvr_platform::artnet_node::type_node);
}

// A repeated call returns the running device and builds no second one.
zvr_iodmx* zvr_start_iodmx() {
  if (zvr_iodmx* running = zvr_iodmx_instance()) return running;
  auto* device = new zvr_iodmx();
  // Only now do the readers hand their frames on.
  zvr_set_iodmx_instance(device);
  return device;
}

void zvr_stop_iodmx() {
  zvr_iodmx* device = zvr_iodmx_instance();
  // The readers see no device from here on; the destructor stops them.
  zvr_set_iodmx_instance(nullptr);
  // Does nothing when no device was started, since deleting null has no effect.
  delete device;
}
