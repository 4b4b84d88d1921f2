/*
 * Drives one plug-in instance through the single entry point of its shared library. Loading reads
 * the parameter names and types once and keeps them; later queries check their index against those
 * lists before calling the plug-in. Setting values, time and drawing also need a GL instance,
 * which has to be created after loading.
 */
#include "platform/ffgl_plugin.h"

#include <cstring>

#include "platform/ffgl_library.h"

namespace zvr_platform {

namespace {

// Parameter values travel as the raw bits of a float in a 32-bit number: 0.5f is 0x3F000000.
// Copying the bytes keeps those bits, where a cast would convert the value.
float as_float(uint32_t bits) {
  float f = 0.0f;
  std::memcpy(&f, &bits, sizeof(f));
  return f;
}

uint32_t float_bits(float f) {
  uint32_t bits = 0;
  std::memcpy(&bits, &f, sizeof(bits));
  return bits;
}

}  // namespace

ffgl_plugin::ffgl_plugin() = default;

ffgl_plugin::~ffgl_plugin() { unload(); }

ffgl::t_value ffgl_plugin::call(uint32_t code, ffgl::t_value input) const {
  if (!library_) return ffgl_number(ffgl::fail);
  return library_->call(code, input, instantiated_ ? instance_ : nullptr);
}

bool ffgl_plugin::load(const std::string& path, std::string& error) {
  unload();
  library_ = ffgl_library::open(path, error);
  if (!library_) return false;
  uint32_t count = library_->call(ffgl::get_parameter_count, ffgl_number(0), nullptr).number;
  // The failure answer is 0xFFFFFFFF, which the clamp below would turn into 64 parameters, so it
  // becomes zero first.
  if (count == ffgl::fail) count = 0;
  if (count > ffgl::max_parameters) count = ffgl::max_parameters;
  for (uint32_t i = 0; i < count; ++i) {
    const ffgl::t_value name = library_->call(ffgl::get_parameter_name, ffgl_number(i), nullptr);
    std::string text;
    if (name.number != ffgl::fail && name.pointer) {
      const char* bytes = static_cast<const char*>(name.pointer);
      // Reads at most 16 bytes, since a full field has no ending zero.
      text.assign(bytes, strnlen(bytes, ffgl::parameter_name_size));
      // Fixed fields are often filled up with blanks.
      while (!text.empty() && text.back() == ' ') text.pop_back();
    }
    // Both lists grow by one per parameter, even an unnamed one, so an index means the same here
    // as in the plug-in.
    names_.push_back(text);
    types_.push_back(library_->call(ffgl::get_parameter_type, ffgl_number(i), nullptr).number);
  }
  return true;
}

void ffgl_plugin::unload() {
  // The instance goes first: its release is a call through library_, and the reset may close the
  // binary.
  deinstantiate_gl();
  library_.reset();
  names_.clear();
  types_.clear();
}

bool ffgl_plugin::instantiate_gl(const ffgl::t_viewport& viewport) {
  deinstantiate_gl();
  if (!library_) return false;
  ffgl::t_viewport copy = viewport;
  const ffgl::t_value answer = library_->call(ffgl::instantiate_gl, ffgl_pointer(&copy), nullptr);
  if (answer.number == ffgl::fail || !answer.pointer) return false;
  instance_ = answer.pointer;
  instantiated_ = true;
  return true;
}

void ffgl_plugin::deinstantiate_gl() {
  if (!instantiated_) return;
  library_->call(ffgl::deinstantiate_gl, ffgl_number(0), instance_);
  instance_ = nullptr;
  instantiated_ = false;
}

std::string ffgl_plugin::parameter_name(uint32_t index) const {
  return index < names_.size() ? names_[index] : std::string();
}

bool ffgl_plugin::is_text_parameter(uint32_t index) const {
  return index < types_.size() && types_[index] == ffgl::type_text;
}

bool ffgl_plugin::parameter_default(uint32_t index, float& value) const {
  // names_ has entries only while a library is held, so a valid index also means library_ is set.
  if (index >= names_.size()) return false;
  const ffgl::t_value answer = library_->call(ffgl::get_parameter_default, ffgl_number(index), nullptr);
  if (answer.number == ffgl::fail) return false;
  value = as_float(answer.number);
  return true;
}

bool ffgl_plugin::get_parameter(uint32_t index, float& value) const {
  if (!instantiated_ || index >= names_.size()) return false;
  const ffgl::t_value answer = call(ffgl::get_parameter, ffgl_number(index));
  // No ordinary value is mistaken for a failure: 0xFFFFFFFF read as a float is a NaN.
  if (answer.number == ffgl::fail) return false;
  value = as_float(answer.number);
  return true;
}

bool ffgl_plugin::set_parameter(uint32_t index, float value) {
  if (!instantiated_ || index >= names_.size()) return false;
  ffgl::t_set_parameter change{};
  change.index = index;
  change.value.number = float_bits(value);
  return call(ffgl::set_parameter, ffgl_pointer(&change)).number != ffgl::fail;
}

bool ffgl_plugin::set_time(double time) {
  if (!instantiated_) return false;
  double copy = time;
  return call(ffgl::set_time, ffgl_pointer(&copy)).number != ffgl::fail;
}

bool ffgl_plugin::process_opengl(const ffgl::t_texture& input, uint32_t host_framebuffer) {
  if (!instantiated_) return false;
  // The plug-in gets pointers to these locals, which are valid only until the call returns.
  ffgl::t_texture texture = input;
  ffgl::t_texture* textures[1] = {&texture};
  ffgl::t_process_opengl frame{};
  frame.input_texture_count = 1;
  frame.input_textures = textures;
  frame.host_framebuffer = host_framebuffer;
  return call(ffgl::process_opengl, ffgl_pointer(&frame)).number != ffgl::fail;
}

}  // namespace zvr_platform
