#include "net/citp_framing.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::uint8_t cookie_bytes[4] = {'C', 'I', 'T', 'P'};

// Where "CITP" (or, at the very end, a beginning of it) starts, else size.
std::size_t find_cookie(const std::uint8_t* data, std::size_t size, std::size_t from) {
  for (std::size_t i = from; i < size; ++i) {
    const std::size_t n = std::min<std::size_t>(4, size - i);
    if (std::memcmp(data + i, cookie_bytes, n) == 0) return i;
  }
  return size;
}

}  // namespace

const char* citp_framer_note_text(citp_framer::note kind) {
  switch (kind) {
    case citp_framer::note::resynchronised:
      return "bytes before the next \"CITP\" skipped";
    case citp_framer::note::undersized:
      return "MessageSize below the CITP header, not a message";
    case citp_framer::note::oversized:
      return "MessageSize beyond the receive buffer, message skipped";
  }
  return "";
}

void citp_framer::discard_front(std::size_t count) {
  count = std::min(count, used_);
  std::memmove(buffer_, buffer_ + count, used_ - count);
  used_ -= count;
}

void citp_framer::feed(const std::uint8_t* data, std::size_t size, const message_sink& on_message,
                       const note_sink& on_note) {
  while (size > 0) {
    if (skip_remaining_ > 0) {
      const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(skip_remaining_, size));
      skip_remaining_ -= n;
      data += n;
      size -= n;
      continue;
    }
    const std::size_t n = std::min(size, capacity - used_);
    std::memcpy(buffer_ + used_, data, n);
    used_ += n;
    data += n;
    size -= n;
    extract(on_message, on_note);
  }
}

void citp_framer::extract(const message_sink& on_message, const note_sink& on_note) {
  for (;;) {
    // Into step: the buffer starts with the cookie, or with what may become it.
    const std::size_t at = find_cookie(buffer_, used_, 0);
    if (at > 0) {
      if (on_note) on_note(note::resynchronised, at);
      discard_front(at);
    }
    if (used_ < header_lookahead) return;
    const std::uint32_t message_size = citp_message{buffer_, used_}.u32(8);
    if (message_size < CITP_Header::size) {
      if (on_note) on_note(note::undersized, message_size);
      // Not a header after all: look for the next cookie beyond this one.
      discard_front(find_cookie(buffer_, used_, 1));
      continue;
    }
    if (message_size > capacity) {
      if (on_note) on_note(note::oversized, message_size);
      const std::size_t here = std::min<std::size_t>(used_, message_size);
      skip_remaining_ = message_size - here;
      discard_front(here);
      if (skip_remaining_ > 0) return;
      continue;
    }
    if (used_ < message_size) return;
    // The buffer is not touched during the call: the message stays valid.
    if (on_message) on_message(citp_message{buffer_, message_size});
    discard_front(message_size);
  }
}
