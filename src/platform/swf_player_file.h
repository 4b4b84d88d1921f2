#pragma once
#include <cstddef>
#include <memory>

namespace zvr_platform {
namespace swf {

// How the player reaches a file: the callbacks on a handle that the file
// opener hands over. Every callback gets the handle back.
struct file_callbacks {
  std::size_t (*read)(void* buffer, std::size_t bytes, void* handle);
  std::size_t (*write)(const void* buffer, std::size_t bytes, void* handle);
  int (*seek)(long offset, void* handle);  // from the start; 0 on success
  long (*tell)(void* handle);
  bool (*end_of_file)(void* handle);
  int (*close)(void* handle);
};

// One file as the player reads it. Without callbacks (a failed open) every
// read gives nothing and the error state is 1. Closes its handle when it goes.
class file {
 public:
  file(void* handle, const file_callbacks* callbacks) : handle_(handle), callbacks_(callbacks) {}
  // A failed open.
  file() : error_(1) {}
  ~file();
  file(const file&) = delete;
  file& operator=(const file&) = delete;

  std::size_t read(void* buffer, std::size_t bytes);
  bool seek(long offset);
  long tell();
  bool end_of_file();
  int error() const { return error_; }
  bool has_callbacks() const { return callbacks_ != nullptr; }

 private:
  void* handle_ = nullptr;
  const file_callbacks* callbacks_ = nullptr;
  int error_ = 0;
};

// The standard callbacks on a stdio FILE* handle.
const file_callbacks& standard_file_callbacks();

// Opens a path for the player; registered once by the program.
using file_opener = std::unique_ptr<file> (*)(const char* path);
// Receives the player's formatted log and error messages.
using log_receiver = void (*)(bool is_error, const char* message);

// The player's process-wide registrations. Main thread; null removes.
void register_file_opener(file_opener opener);
void register_log_receiver(log_receiver receiver);
// The opened file, or null when no opener is registered.
std::unique_ptr<file> open_file(const char* path);
// Hands a message to the log receiver, if there is one.
void log_message(bool is_error, const char* message);

}  // namespace swf
}  // namespace zvr_platform
