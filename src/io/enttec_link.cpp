/*
 * Sends and receives framed messages of the Enttec interface over a serial link. Sending writes
 * header, data and end code in turn. The two receivers differ in patience: enttec_receive_packet
 * uses only bytes already waiting and fails otherwise, while enttec_read_input waits up to a time
 * budget for the rest of a message once its start byte is seen. All three hold one shared mutex
 * for the whole message, so messages from different threads cannot mix on the line.
 */
#include "io/enttec_link.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "platform/serial_link.h"

using zvr_platform::serial_link;

// Recursive, so a thread that already holds it for a longer sequence can still call the functions
// below, which lock it themselves.
std::recursive_mutex& enttec_serial_mutex() {
  static std::recursive_mutex mutex;
  return mutex;
}

namespace {
// One byte that is already waiting; false when none is.
bool read_waiting_byte(serial_link& link, uint8_t& byte) {
  std::size_t waiting = 0, got = 0;
  // The queue is asked first, so the read is not started when there is nothing to fetch.
  if (!link.queue_status(waiting) || waiting == 0) return false;
  return link.read(&byte, 1, got) && got == 1;
}

using clock_type = std::chrono::steady_clock;

// Zero or negative once the deadline is reached. The cast drops fractions, so under one
// millisecond left counts as none.
int remaining_ms(clock_type::time_point deadline) {
  return static_cast<int>(
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock_type::now()).count());
}

// Reads exactly count bytes, waiting for them until the deadline.
bool read_until(serial_link& link, uint8_t* into, std::size_t count, clock_type::time_point deadline) {
  std::size_t have = 0;
  while (have < count) {
    std::size_t waiting = 0, got = 0;
    if (!link.queue_status(waiting)) return false;
    // The deadline matters only while the queue is empty; bytes already waiting are taken even
    // after it. After a wait the queue is asked again, because being readable does not tell how
    // many bytes there are.
    if (waiting == 0) {
      const int left = remaining_ms(deadline);
      if (left <= 0 || !link.wait_readable(left)) return false;
      continue;
    }
    // Never takes more than is still missing, so the start of a following message stays in the
    // queue.
    if (!link.read(into + have, std::min(waiting, count - have), got)) return false;
    have += got;
  }
  return true;
}
}  // namespace

bool enttec_send_packet(int label, serial_link* link, const uint8_t* data, int length) {
  // 0xFFFF is the most the two length bytes can express.
  if (!link || length < 0 || length > 0xFFFF || (length > 0 && !data)) return false;
  std::lock_guard<std::recursive_mutex> lock(enttec_serial_mutex());
  // The length goes low byte first: 513 (0x0201) is sent as 01 02.
  const uint8_t header[4] = {enttec_start_code, static_cast<uint8_t>(label),
                             static_cast<uint8_t>(length & 0xFF), static_cast<uint8_t>(length >> 8)};
  std::size_t written = 0;
  if (!link->write(header, sizeof header, written) || written < sizeof header) return false;
  if (length > 0 && (!link->write(data, static_cast<std::size_t>(length), written) ||
                     written < static_cast<std::size_t>(length)))
    return false;
  const uint8_t end = enttec_end_code;
  return link->write(&end, 1, written) && written == 1;
}

bool enttec_receive_packet(int label, serial_link* link, uint8_t* destination, int length) {
  if (!link || length < 0 || length > enttec_max_data || (length > 0 && !destination)) return false;
  std::lock_guard<std::recursive_mutex> lock(enttec_serial_mutex());
  uint8_t byte = 0;
  // Up to a start byte followed by the wanted label; a label byte that is
  // itself a start byte begins the next message.
  bool started = false;
  // With label 3 and the bytes 7E 7E 03, the first 7E sets the start, the second is not the label
  // but keeps started true, and 03 then matches without another start byte being sought.
  for (;;) {
    if (!started) {
      if (!read_waiting_byte(*link, byte)) return false;
      if (byte != enttec_start_code) continue;
    }
    if (!read_waiting_byte(*link, byte)) return false;
    if (byte == label) break;
    started = byte == enttec_start_code;
  }
  uint8_t low = 0, high = 0;
  if (!read_waiting_byte(*link, low) || !read_waiting_byte(*link, high)) return false;
  const int n = high * 256 + low;
  if (n > enttec_max_data) return false;
  // Zero-filled at full size, and length was checked against the same limit, so the final copy
  // stays inside it. A reply longer than length is cut.
  uint8_t data[enttec_max_data] = {};
  if (n > 0) {
    std::size_t waiting = 0, got = 0;
    if (!link->queue_status(waiting)) return false;
    // If fewer than n bytes are waiting, got falls short and the call fails instead of blocking.
    if (!link->read(data, std::min<std::size_t>(waiting, static_cast<std::size_t>(n)), got) ||
        got != static_cast<std::size_t>(n))
      return false;
  }
  if (!read_waiting_byte(*link, byte) || byte != enttec_end_code) return false;
  // A reply shorter than asked for leaves the rest of destination zero.
  std::memcpy(destination, data, static_cast<std::size_t>(length));
  return true;
}

t_enttec_read enttec_read_input(serial_link& link, uint8_t channels[enttec_max_data], int budget_ms) {
  t_enttec_read result;
  std::lock_guard<std::recursive_mutex> lock(enttec_serial_mutex());
  // Set after the lock is taken, so waiting for the mutex does not use up the budget. Header and
  // body share this one deadline; a negative budget counts as 0.
  const auto deadline = clock_type::now() + std::chrono::milliseconds(std::max(0, budget_ms));

  // Bytes before a start byte are skipped.
  int read = 0;
  uint8_t byte = 0;
  do {
    if (!read_waiting_byte(link, byte)) return result;
    ++read;
  } while (byte != enttec_start_code);
  // A start byte found at once gives read = 1 and leaves peeked at 0; two stray bytes before it
  // give 3.
  if (read > 1) result.peeked = read;

  uint8_t header[3];
  if (!read_until(link, header, sizeof header, deadline)) {
    result.status = t_enttec_read::incomplete;
    return result;
  }
  const int n = header[1] | header[2] << 8;
  auto refuse = [&](const char* note) {
    result.status = t_enttec_read::malformed;
    result.note = note;
    // Once the message is refused its remaining length cannot be relied on, so the queued bytes
    // are dropped and the next attempt starts on new input.
    link.purge(zvr_platform::serial_purge_transmit);
    link.purge(zvr_platform::serial_purge_receive);
    return result;
  };
  if (header[0] != enttec_label_received_dmx) return refuse("header is not label");
  // The body buffer must hold n data bytes and the end code. The largest n accepted is 514: status
  // byte, start code and 512 channels.
  if (n + 1 >= 516) return refuse("len too large");
  // The status byte and the DMX start code come before any channel.
  if (n < 2) return refuse("len too short");

  uint8_t body[516];
  if (!read_until(link, body, static_cast<std::size_t>(n) + 1, deadline)) {
    result.status = t_enttec_read::incomplete;
    return result;
  }
  if (body[n] != enttec_end_code) return refuse("end is not DMX_END_CODE");
  // For n = 26 there are 24 channels, copied from body[2] on; the remaining 488 are set to 0.
  result.channel_count = std::min(n - 2, enttec_max_data);
  // channels is first touched here, so an attempt that yields no frame leaves the caller's earlier
  // values as they were.
  std::memset(channels, 0, enttec_max_data);
  std::memcpy(channels, body + 2, static_cast<std::size_t>(result.channel_count));
  result.status = t_enttec_read::frame;
  return result;
}
