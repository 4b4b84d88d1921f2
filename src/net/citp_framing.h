#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>

#include "net/citp_packets.h"

// Cuts a console's TCP byte stream into whole CITP messages. Bytes arrive in
// any chunks; a message is handed on once all its MessageSize bytes are in.
// Everything is bounded by the fixed receive buffer:
// - bytes that do not start with "CITP" are skipped up to the next "CITP";
// - a MessageSize below the CITP header is taken for a false cookie and the
//   search goes on after it;
// - a MessageSize beyond the buffer is refused: its bytes are skipped as they
//   come, and the next message is read after them.
class citp_framer {
 public:
  static constexpr std::size_t header_lookahead = 12;
  static constexpr std::size_t capacity = 10240;

  enum class note {
    resynchronised,  // value: bytes skipped to reach the next "CITP"
    undersized,      // value: the MessageSize below 20
    oversized,       // value: the MessageSize beyond capacity
  };
  using message_sink = std::function<void(const citp_message& message)>;
  using note_sink = std::function<void(note kind, std::uint64_t value)>;

  citp_framer() = default;
  citp_framer(const citp_framer&) = delete;
  citp_framer& operator=(const citp_framer&) = delete;

  // Takes all the bytes; each whole message goes to on_message (valid only
  // during that call), each refusal to on_note (may be empty).
  void feed(const std::uint8_t* data, std::size_t size, const message_sink& on_message,
            const note_sink& on_note);

  // Bytes held of a message not yet whole.
  std::size_t buffered() const { return used_; }
  // Bytes of a refused message still to be skipped.
  std::uint64_t skipping() const { return skip_remaining_; }

 private:
  void extract(const message_sink& on_message, const note_sink& on_note);
  void discard_front(std::size_t count);

  std::uint8_t buffer_[capacity] = {};
  std::size_t used_ = 0;
  std::uint64_t skip_remaining_ = 0;
};

// A note of the framer in words, for the log.
const char* citp_framer_note_text(citp_framer::note kind);
