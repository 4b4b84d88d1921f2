/*
 * Keeps MIDI devices in memory: a caller feeds bytes or events to an input and reads back what was
 * written to an output. Fed bytes are split into messages, filtered and queued per device, and the
 * stream's read takes them out in order. Backend and streams share one state by shared_ptr, so a
 * stream outlives its backend without harm. The device list is filled in the constructor and not
 * resized later, which keeps an index valid for as long as the state lives.
 */
#include "platform/midi_backend_memory.h"

#include <deque>
#include <mutex>

namespace {

constexpr int midi_overflow_error = -9997;  // the library's pmBufferOverflow

// One queue entry: with a non-zero error the event is blank, and read returns the code in its
// place.
struct t_queued {
  t_midi_event event;
  int error = 0;
};

}  // namespace

struct zvr_memory_midi_backend::state {
  struct device {
    t_midi_device_info info;
    bool open = false;
    bool refuse_open = false;
    bool hide_info = false;
    uint32_t filter = 0;
    std::size_t capacity = 0;  // the input stream's buffer
    // The last channel status, 0 for none. It lasts between feeds: after 90 3C 40 a later feed of
    // 3E 40 is again a 0x90 message.
    uint8_t running_status = 0;
    std::deque<t_queued> events;
    std::vector<uint32_t> written;
    int write_error = 0;
  };
  // Every field is shared by the feeding thread, the stream's thread and the
  // main thread: under mutex.
  mutable std::mutex mutex;
  std::vector<device> devices;

  // Caller holds mutex.
  device* find(int index) {
    // Negative is ruled out before the cast, which would turn it into a huge index.
    return index >= 0 && static_cast<std::size_t>(index) < devices.size() ? &devices[index] : nullptr;
  }
  // The status comes separately because a later word of a system-exclusive message does not hold
  // it in its low byte. Filtering goes first, so a dropped message cannot cause an overflow.
  void queue(device& d, uint32_t message, uint32_t timestamp, uint8_t status) {
    if (d.filter & midi_filter_bit(status)) return;
    if (d.events.size() >= d.capacity) {
      // One marker per overflow, placed one past the capacity. With capacity 2 the third message
      // adds the marker and the fourth is lost without one; the reader gets two events and then
      // the error.
      if (d.events.empty() || d.events.back().error == 0) d.events.push_back({{}, midi_overflow_error});
      return;
    }
    d.events.push_back({{message, timestamp}, 0});
  }
};

namespace {

class memory_stream final : public zvr_midi_stream {
 public:
  memory_stream(std::shared_ptr<zvr_memory_midi_backend::state> state, int index)
      : state_(std::move(state)), index_(index) {}
  ~memory_stream() override {
    std::lock_guard<std::mutex> lock(state_->mutex);
    // No range check: streams are made just for an index that find() accepted.
    auto& d = state_->devices[index_];
    d.open = false;
    // Unread events go, while the filter and the written messages stay and can still be asked for
    // after closing.
    d.events.clear();
  }
  int poll() override {
    std::lock_guard<std::mutex> lock(state_->mutex);
    // A waiting error entry also counts as 1, so the reader goes on to read() and gets the code
    // there.
    return state_->devices[index_].events.empty() ? 0 : 1;
  }
  int read(t_midi_event& event) override {
    std::lock_guard<std::mutex> lock(state_->mutex);
    auto& events = state_->devices[index_].events;
    if (events.empty()) return 0;
    // A copy, since pop_front destroys the entry that front() refers to.
    const t_queued q = events.front();
    events.pop_front();
    if (q.error != 0) return q.error;
    event = q.event;
    return 1;
  }
  void set_filter(uint32_t mask) override {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->devices[index_].filter = mask;
  }
  int write_short(uint32_t message) override {
    std::lock_guard<std::mutex> lock(state_->mutex);
    auto& d = state_->devices[index_];
    // A refused write is not recorded in written.
    if (d.write_error != 0) return d.write_error;
    d.written.push_back(message);
    return 0;
  }

 private:
  const std::shared_ptr<zvr_memory_midi_backend::state> state_;
  const int index_;
};

// Data bytes that follow a status byte.
int data_length(uint8_t status) {
  if (status < 0xF0) {
    // Drops the channel: 0x93 becomes 0x90 with two data bytes, 0xC5 becomes 0xC0 with one.
    const uint8_t kind = status & 0xF0;
    return (kind == 0xC0 || kind == 0xD0) ? 1 : 2;
  }
  switch (status) {
    case 0xF1:
    case 0xF3:
      return 1;
    case 0xF2:
      return 2;
    default:
      return 0;
  }
}

}  // namespace

zvr_memory_midi_backend::zvr_memory_midi_backend(std::vector<t_midi_device_info> devices, bool comes_up)
    : comes_up_(comes_up), state_(std::make_shared<state>()) {
  for (auto& info : devices) {
    state::device d;
    d.info = std::move(info);
    state_->devices.push_back(std::move(d));
  }
}

zvr_memory_midi_backend::~zvr_memory_midi_backend() = default;

int zvr_memory_midi_backend::count_devices() {
  std::lock_guard<std::mutex> lock(state_->mutex);
  // The devices are held even when the library is set not to come up; they are just not shown.
  return comes_up_ ? static_cast<int>(state_->devices.size()) : 0;
}

bool zvr_memory_midi_backend::device_info(int index, t_midi_device_info& info) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  const state::device* d = state_->find(index);
  if (!comes_up_ || !d || d->hide_info) return false;
  info = d->info;
  return true;
}

std::unique_ptr<zvr_midi_stream> zvr_memory_midi_backend::open_input(int index, int32_t buffer_size) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state::device* d = state_->find(index);
  // One stream per device at a time: input and output share the open flag.
  if (!comes_up_ || !d || !d->info.input || d->open || d->refuse_open) return nullptr;
  d->open = true;
  // At least 1: a negative size would become enormous in the cast.
  d->capacity = buffer_size > 0 ? static_cast<std::size_t>(buffer_size) : 1;
  // A new input passes everything until set_filter is called.
  d->filter = 0;
  return std::make_unique<memory_stream>(state_, index);
}

std::unique_ptr<zvr_midi_stream> zvr_memory_midi_backend::open_output(int index, int32_t) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state::device* d = state_->find(index);
  if (!comes_up_ || !d || !d->info.output || d->open || d->refuse_open) return nullptr;
  d->open = true;
  return std::make_unique<memory_stream>(state_, index);
}

// Each round of the loop handles a real-time byte, a system-exclusive run or one other message.
// Bytes for a device that is not open as an input are dropped, not kept for later.
void zvr_memory_midi_backend::feed(int index, const std::vector<uint8_t>& bytes, uint32_t timestamp) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state::device* d = state_->find(index);
  if (!d || !d->open || !d->info.input) return;
  std::size_t i = 0;
  while (i < bytes.size()) {
    const uint8_t b = bytes[i];
    if (b >= 0xF8) {  // real time: a message of its own anywhere
      state_->queue(*d, b, timestamp, b);
      ++i;
      continue;
    }
    if (b == 0xF0) {
      // Four bytes per event up to and including 0xF7; real-time bytes
      // inside go out as their own events.
      d->running_status = 0;
      uint32_t word = 0;
      int filled = 0;
      bool ended = false;
      // Starts at the 0xF0 itself, which becomes the lowest byte of the first word: F0 7E 01 02 F7
      // gives 0x02017EF0 and then 0x000000F7.
      for (; i < bytes.size() && !ended; ++i) {
        const uint8_t s = bytes[i];
        if (s >= 0xF8) {
          state_->queue(*d, s, timestamp, s);
          continue;
        }
        word |= static_cast<uint32_t>(s) << (8 * filled);
        ended = s == 0xF7;
        if (++filled == 4 || ended) {
          state_->queue(*d, word, timestamp, 0xF0);
          word = 0;
          filled = 0;
        }
      }
      // The bytes ran out before 0xF7, so the part word goes out as it is. Running status is 0 by
      // now, so data bytes at the start of a later feed are skipped as stray.
      if (filled > 0) state_->queue(*d, word, timestamp, 0xF0);
      continue;
    }
    uint8_t status = b;
    if (b < 0x80) {  // running status, or a stray data byte
      if (d->running_status == 0) {
        ++i;
        continue;
      }
      // The index stays where it is: this byte is read again below as the first data byte.
      status = d->running_status;
    } else {
      ++i;
      // A channel status is kept for the messages after it; a system one clears it.
      d->running_status = status < 0xF0 ? status : 0;
    }
    const int length = data_length(status);
    uint32_t message = status;
    int got = 0;
    // Stops at any byte with the top bit set and leaves it for the next round. 90 3C 40 is packed
    // as 0x00403C90.
    while (got < length && i < bytes.size() && bytes[i] < 0x80) {
      message |= static_cast<uint32_t>(bytes[i]) << (8 * (got + 1));
      ++got;
      ++i;
    }
    if (got == length) state_->queue(*d, message, timestamp, status);
  }
}

// Takes ready-packed words past the byte parser and leaves running status alone; filter and
// capacity still apply.
void zvr_memory_midi_backend::feed_events(int index, const std::vector<uint32_t>& messages, uint32_t timestamp) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state::device* d = state_->find(index);
  if (!d || !d->open || !d->info.input) return;
  for (const uint32_t m : messages) {
    const uint8_t low = m & 0xFF;
    // A continuation of system exclusive starts with a data byte.
    state_->queue(*d, m, timestamp, low >= 0x80 ? low : 0xF0);
  }
}

void zvr_memory_midi_backend::feed_error(int index) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state::device* d = state_->find(index);
  // Goes in past filter and capacity, so a full queue takes it too; the reader meets it after the
  // events already waiting.
  if (d && d->open) d->events.push_back({{}, midi_overflow_error});
}

bool zvr_memory_midi_backend::pending(int index) const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  const state::device* d = state_->find(index);
  return d && !d->events.empty();
}

std::vector<uint32_t> zvr_memory_midi_backend::written(int index) const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  const state::device* d = state_->find(index);
  // A copy made under the lock, so the stream's thread may go on writing while the caller looks at
  // it.
  return d ? d->written : std::vector<uint32_t>();
}

void zvr_memory_midi_backend::fail_writes(int index, int code) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  // Code 0 lets writes through again.
  if (state::device* d = state_->find(index)) d->write_error = code;
}

void zvr_memory_midi_backend::refuse_open(int index) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  // Affects later opens; a stream already open goes on working.
  if (state::device* d = state_->find(index)) d->refuse_open = true;
}

void zvr_memory_midi_backend::hide_info(int index) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  if (state::device* d = state_->find(index)) d->hide_info = true;
}

bool zvr_memory_midi_backend::is_open(int index) const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  const state::device* d = state_->find(index);
  return d && d->open;
}

uint32_t zvr_memory_midi_backend::filter(int index) const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  const state::device* d = state_->find(index);
  // After closing, this is still the last mask, until the next open_input sets it to 0.
  return d ? d->filter : 0;
}
