// The player's file access and log messages, through what the program registered.
#include "platform/swf_player_file.h"

#include <cstdio>

namespace zvr_platform {
namespace swf {

namespace {

// The player's registrations. Main thread only.
struct t_registrations {
  file_opener opener = nullptr;
  log_receiver receiver = nullptr;
};

// The static is built on first use, so registering works even during another file's static
// initialisation.
t_registrations& registrations() {
  static t_registrations kept;
  return kept;
}

std::size_t std_read(void* buffer, std::size_t bytes, void* handle) {
  // An item size of 1 makes the result a byte count, which is what file::read passes on.
  return std::fread(buffer, 1, bytes, static_cast<std::FILE*>(handle));
}
std::size_t std_write(const void* buffer, std::size_t bytes, void* handle) {
  return std::fwrite(buffer, 1, bytes, static_cast<std::FILE*>(handle));
}
int std_seek(long offset, void* handle) { return std::fseek(static_cast<std::FILE*>(handle), offset, SEEK_SET); }
long std_tell(void* handle) { return std::ftell(static_cast<std::FILE*>(handle)); }
// Turns true only after a read has run into the end, not on reaching the last byte.
bool std_eof(void* handle) { return std::feof(static_cast<std::FILE*>(handle)) != 0; }
int std_close(void* handle) { return std::fclose(static_cast<std::FILE*>(handle)); }

// Filled by position, so the order must match the fields of file_callbacks.
const file_callbacks k_standard{std_read, std_write, std_seek, std_tell, std_eof, std_close};

}  // namespace

// A failed open has no callbacks and closes nothing. Copying is deleted, so two objects cannot
// close one handle through a copy.
file::~file() {
  if (callbacks_ && callbacks_->close) callbacks_->close(handle_);
}

std::size_t file::read(void* buffer, std::size_t bytes) {
  if (!callbacks_ || !callbacks_->read) return 0;
  return callbacks_->read(buffer, bytes, handle_);
}

// Turns the callback's 0 for success into true; a missing callback counts as failure.
bool file::seek(long offset) { return callbacks_ && callbacks_->seek && callbacks_->seek(offset, handle_) == 0; }

long file::tell() { return callbacks_ && callbacks_->tell ? callbacks_->tell(handle_) : -1; }

// Without a callback the answer is true, so a loop that reads until the end still stops.
bool file::end_of_file() { return !callbacks_ || !callbacks_->end_of_file || callbacks_->end_of_file(handle_); }

const file_callbacks& standard_file_callbacks() { return k_standard; }

void register_file_opener(file_opener opener) { registrations().opener = opener; }

void register_log_receiver(log_receiver receiver) { registrations().receiver = receiver; }

std::unique_ptr<file> open_file(const char* path) {
  const file_opener opener = registrations().opener;
  // The opener's result is passed on as it is, and callers test for null.
  return opener ? opener(path) : nullptr;
}

void log_message(bool is_error, const char* message) {
  if (registrations().receiver) registrations().receiver(is_error, message);
}

}  // namespace swf
}  // namespace zvr_platform
