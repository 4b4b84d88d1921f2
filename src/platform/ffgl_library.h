#pragma once
#include <memory>
#include <string>

#include "platform/ffgl_interface.h"

namespace zvr_platform {

// One loaded plug-in binary: opened and initialised once however many
// instances use it, deinitialised and closed when the last one lets go.
// Main thread only.
class ffgl_library {
 public:
  ~ffgl_library();
  ffgl_library(const ffgl_library&) = delete;
  ffgl_library& operator=(const ffgl_library&) = delete;

  // The binary at `path`, shared with earlier users; null with the reason in
  // `error` when it cannot be used ("executable bit not set" for a binary
  // without execute permission, which is refused before it is opened).
  static std::shared_ptr<ffgl_library> open(const std::string& path, std::string& error);

  // Calls the entry point; a plug-in exception is reported on the standard
  // error stream and answers `fail`.
  ffgl::t_value call(uint32_t code, ffgl::t_value input, ffgl::t_instance instance) const;
  const std::string& path() const { return path_; }

 private:
  ffgl_library(void* handle, ffgl::t_entry_point entry, std::string path);
  void* handle_;
  ffgl::t_entry_point entry_;
  std::string path_;
};

// Value helpers of the interface.
inline ffgl::t_value ffgl_number(uint32_t n) {
  ffgl::t_value v{};
  v.number = n;
  return v;
}
inline ffgl::t_value ffgl_pointer(void* p) {
  ffgl::t_value v{};
  v.pointer = p;
  return v;
}

}  // namespace zvr_platform
