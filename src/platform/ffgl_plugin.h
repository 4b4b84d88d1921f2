#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ffgl_interface.h"

namespace zvr_platform {

class ffgl_library;

// One instance of a plug-in: its binary, what it says of its parameters and
// its GL instance. Nothing reaches the plug-in unless it is loaded, and
// nothing but the parameter queries unless it is instantiated. Main thread
// only, with the GL context the plug-in draws in current.
class ffgl_plugin {
 public:
  ffgl_plugin();
  ~ffgl_plugin();  // deinstantiates and unloads
  ffgl_plugin(const ffgl_plugin&) = delete;
  ffgl_plugin& operator=(const ffgl_plugin&) = delete;

  // Unloads an earlier binary first. False with the reason in `error`.
  bool load(const std::string& path, std::string& error);
  void unload();
  bool loaded() const { return library_ != nullptr; }

  bool instantiate_gl(const ffgl::t_viewport& viewport);
  void deinstantiate_gl();
  bool instantiated() const { return instantiated_; }

  // At most ffgl::max_parameters.
  uint32_t parameter_count() const { return static_cast<uint32_t>(names_.size()); }
  // Empty for an index past the count.
  std::string parameter_name(uint32_t index) const;
  bool is_text_parameter(uint32_t index) const;
  // False when the call failed (or the plug-in is not loaded).
  bool parameter_default(uint32_t index, float& value) const;
  bool get_parameter(uint32_t index, float& value) const;
  bool set_parameter(uint32_t index, float value);
  bool set_time(double time);
  bool process_opengl(const ffgl::t_texture& input, uint32_t host_framebuffer);

 private:
  ffgl::t_value call(uint32_t code, ffgl::t_value input) const;
  std::shared_ptr<ffgl_library> library_;
  ffgl::t_instance instance_ = nullptr;
  bool instantiated_ = false;
  std::vector<std::string> names_;
  std::vector<uint32_t> types_;
};

}  // namespace zvr_platform
