// A plug-in of the project's own that loads, instantiates and shows one
// parameter, and then fails every frame it is asked to process: what a
// plug-in broken on this system does to the host.
#include <cstring>

#include "platform/ffgl_interface.h"

namespace {

char name[ffgl::parameter_name_size] = "Strength";
int instance_token = 0;

ffgl::t_value number(uint32_t n) {
  ffgl::t_value v{};
  v.number = n;
  return v;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) ffgl::t_value plugMain(uint32_t code, ffgl::t_value input,
                                                                         ffgl::t_instance) {
  switch (code) {
    case ffgl::initialise:
    case ffgl::deinitialise:
    case ffgl::deinstantiate_gl:
    case ffgl::set_parameter:
    case ffgl::set_time:
      return number(ffgl::success);
    case ffgl::get_parameter_count:
      return number(1);
    case ffgl::get_parameter_name: {
      if (input.number != 0) return number(ffgl::fail);
      ffgl::t_value v{};
      v.pointer = name;
      return v;
    }
    case ffgl::get_parameter_default:
    case ffgl::get_parameter: {
      const float half = 0.5f;
      ffgl::t_value v{};
      std::memcpy(&v.number, &half, sizeof half);
      return v;
    }
    case ffgl::get_parameter_type:
      return number(10);
    case ffgl::instantiate_gl: {
      ffgl::t_value v{};
      v.pointer = &instance_token;
      return v;
    }
    default:  // ProcessOpenGL among them
      return number(ffgl::fail);
  }
}
