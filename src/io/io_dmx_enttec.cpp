// The DMX device's Enttec DMX USB Pro: found and identified at start-up, read
// by the device's thread, closed at shut-down.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "core/config.h"
#include "core/logging.h"
#include "core/singleton.h"
#include "io/enttec_link.h"
#include "io/io_dmx.h"
#include "platform/serial_link.h"

namespace {
void sleep_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// The interface's time-outs; the reader never holds the serial mutex longer.
constexpr int serial_timeout_ms = 120;
// How long the reader waits for input before it looks at its stop request.
constexpr int reader_wait_ms = 20;
}  // namespace

void zvr_iodmx::connect_enttec() {
  if (!zvr_platform::serial_driver_present()) {
    log_error("Cannot load ftdi library");
    return;
  }
  log_info("Enttec Pro Search - FTDI Driver Lookup - If there are probems, please disable VCOM Drivers");
  const std::vector<std::string> devices = zvr_platform::list_serial_devices();
  if (devices.empty()) {
    log_info_wide(L"Looking for Devices  - 0 Found");
    return;
  }
  log_info_wide(L"Looking for Devices  - %d Found", static_cast<int>(devices.size()));

  std::unique_ptr<zvr_platform::serial_link> link;
  for (int attempt = 0; attempt < 3 && !link; ++attempt) {
    log_info_wide(L"------ D2XX ------- Opening [Device %d] ------ Try %d", 0, attempt);
    link = zvr_platform::open_serial_link(devices[0]);
    sleep_ms(750);
  }
  if (!link) return;

  uint32_t version = 0;
  if (link->driver_version(version))
    log_info_wide(L"D2XX Driver Version:: %02X.%02X.%02X ", (version >> 16) & 0xFF, (version >> 8) & 0xFF,
                  version & 0xFF);
  else
    log_info("Unable to Get D2XX Driver Version");
  uint8_t latency = 0;
  if (link->latency_timer(latency))
    log_info_wide(L"Latency Timer:: %d ", static_cast<int>(latency));
  else
    log_info_wide(L"Unable to Get Latency Timer");

  link->set_timeouts(serial_timeout_ms, serial_timeout_ms);
  link->purge(zvr_platform::serial_purge_receive);

  const uint8_t request[2] = {0, 0};
  if (!enttec_send_packet(enttec_label_widget_params, link.get(), request, 2)) {
    link->purge(zvr_platform::serial_purge_transmit);
    if (!enttec_send_packet(enttec_label_widget_params, link.get(), request, 2)) {
      log_info("GET_WIDGET_PARAMS: got no response ... ");
      return;  // the link closes as it goes
    }
  }
  int delay = 120;
  {
    SingletonAccessor<zvr_config> cfg;
    delay = cfg->get_int("/io/dmx/", "enttec_get_widget_params_reply_delay", 120);
  }
  sleep_ms(std::max(0, delay));
  uint8_t params[5] = {};
  if (!enttec_receive_packet(enttec_label_widget_params, link.get(), params, 5) &&
      !enttec_receive_packet(enttec_label_widget_params, link.get(), params, 5)) {
    log_info("GET_WIDGET_PARAMS_REPLY: got no response, maybe device under load ");
    return;
  }
  // Only an answer shows that an interface is there: a request can be
  // written to any tty.
  log_info("PRO Connected Succesfully");

  uint8_t serial[4] = {};
  enttec_send_packet(enttec_label_serial_number, link.get(), request, 2);
  sleep_ms(750);
  enttec_receive_packet(enttec_label_serial_number, link.get(), serial, 4);  // not required
  const wxString serial_text =
      wxString::Format("%02X%02X%02X%02X", serial[3], serial[2], serial[1], serial[0]);

  log_info_wide(L"-----------::PRO Connected [Information Follows]::------------");
  log_info_wide(L"\t\t  FIRMWARE VERSION: %d.%d", params[1], params[0]);
  log_info_wide(L"\t\t  BREAK TIME: %d micro sec ", static_cast<int>(params[2] * 10.67) + 100);
  log_info_wide(L"\t\t  MAB TIME: %d micro sec", static_cast<int>(params[3] * 10.67));
  log_info_wide(L"\t\t  SEND REFRESH RATE: %d packets/sec", params[4]);
  log_info_wide(L"\t\t  SERIAL: %ls \n", serial_text.wc_str());

  ftdi_handle_ = std::move(link);
  enttec_open_ = true;
  if (!reader_.joinable()) {
    stop_reader_ = false;
    reader_ = std::thread([this] { read_input_loop(); });
  }
  log_info("Opened enttec device");
}

void zvr_iodmx::read_input_loop() {
  using clock = std::chrono::steady_clock;
  uint8_t frame[dmx_universe_bytes];
  while (!stop_reader_.load()) {
    if (!zvr_iodmx_instance() || !enttec_open_.load()) {
      sleep_ms(10);
      continue;
    }
    zvr_platform::serial_link& link = *ftdi_handle_;
    // Waits in the kernel, not by spinning; a tty that reports an error at
    // once (its other end gone) is looked at again only after the wait's time.
    const auto waited_from = clock::now();
    if (!link.wait_readable(reader_wait_ms)) {
      const auto spent = clock::now() - waited_from;
      if (spent < std::chrono::milliseconds(reader_wait_ms))
        std::this_thread::sleep_for(std::chrono::milliseconds(reader_wait_ms) - spent);
      continue;
    }
    // Every message waiting, one at a time, so that the main thread's output
    // gets the serial mutex between them.
    for (;;) {
      const t_enttec_read r = enttec_read_input(link, enttec_buffer_.data(), serial_timeout_ms);
      if (r.peeked > 0) std::printf("zvr_iodmx_enttec::FTDI_RxDMX bytes peeked: %i\n", r.peeked);
      if (r.status == t_enttec_read::malformed) std::printf("%s\n", r.note.c_str());
      if (r.status == t_enttec_read::frame) {
        std::memset(frame, 0, sizeof frame);
        std::memcpy(frame, enttec_buffer_.data(), static_cast<std::size_t>(r.channel_count));
        post_input_frame(0, frame);
      }
      if (r.peeked > 0 || r.status == t_enttec_read::malformed) std::fflush(stdout);
      if (r.status == t_enttec_read::nothing || r.status == t_enttec_read::incomplete) {
        // Junk, a message cut short or a failing tty: no reason to look again at once.
        sleep_ms(reader_wait_ms);
        break;
      }
      std::size_t waiting = 0;
      if (stop_reader_.load() || !link.queue_status(waiting) || waiting == 0) break;
    }
  }
}

void zvr_iodmx::close_enttec() {
  enttec_open_ = false;
  stop_reader_ = true;
  if (reader_.joinable()) reader_.join();
  if (!ftdi_handle_) return;
  std::lock_guard<std::recursive_mutex> lock(enttec_serial_mutex());
  ftdi_handle_->purge(zvr_platform::serial_purge_transmit);
  ftdi_handle_->purge(zvr_platform::serial_purge_receive);
  ftdi_handle_.reset();
}
