// An effect plug-in of the project's own for the host tests: inverts its
// input by an amount, with a text parameter and more parameters than the
// host shows.
#include <GL/gl.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "invert_probe.h"
#include "platform/ffgl_interface.h"

namespace {

// One record for the whole library, shared by all instances: with two alive, values and set_calls
// mix what both were sent. plugMain updates it and reads its flags.
t_invert_probe probe;

struct t_instance {
  float values[k_invert_parameter_count];
};

char names[k_invert_parameter_count][ffgl::parameter_name_size];

float default_of(uint32_t i) { return i == 0 ? 1.0f : (i == k_invert_caption_index ? 0.0f : 0.5f); }

ffgl::t_value number(uint32_t n) {
  ffgl::t_value v{};
  v.number = n;
  return v;
}

// Copies the float's bits into the number field instead of converting the value: 0.5 travels as
// 0x3F000000, where a plain assignment would make it 0. set_parameter undoes this with the
// opposite copy.
ffgl::t_value float_value(float f) {
  ffgl::t_value v{};
  std::memcpy(&v.number, &f, sizeof(f));
  return v;
}

void fill_names() {
  // Sixteen bytes, the first one without a closing zero.
  std::memcpy(names[0], "Amount          ", ffgl::parameter_name_size);
  std::snprintf(names[1], ffgl::parameter_name_size, "Caption");
  // The label counts from one and the index from zero: index 2 becomes "Extra 3" and the last one,
  // 69, "Extra 70".
  for (uint32_t i = 2; i < k_invert_parameter_count; ++i)
    std::snprintf(names[i], ffgl::parameter_name_size, "Extra %u", i + 1);
}

void draw(const ffgl::t_process_opengl& frame, float amount) {
  // Read before anything is drawn: the quad goes to whatever framebuffer is bound on entry, as no
  // other is bound here.
  GLint bound = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
  probe.framebuffer_bound_at_process = static_cast<uint32_t>(bound);
  const ffgl::t_texture& input = *frame.input_textures[0];
  probe.last_input_width = input.width;
  probe.last_input_height = input.height;

  // The projection is replaced without a push and pop, so it is still in force after the call, and
  // a host that relies on its own must put it back.
  if (probe.leave_projection_changed) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0.0, 1.0, 0.0, 1.0, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
  }
  // The quad has to fill the viewport in either case. The orthographic projection maps 0..1 onto
  // it; otherwise the corners run from -1 to 1, which takes identity matrices from the caller.
  const float low = probe.leave_projection_changed ? 0.0f : -1.0f;

  glActiveTexture(GL_TEXTURE0);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, input.handle);
  // The amount rides in the constant's alpha, which source 2 reads below as the blending weight.
  const GLfloat constant[4] = {0.0f, 0.0f, 0.0f, amount};
  glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, constant);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
  // Interpolate gives source0 * weight + source1 * (1 - weight), here (1 - c) * amount + c * (1 -
  // amount). A channel of 0.2 becomes 0.8 at amount 1, stays 0.2 at 0 and is 0.5 at 0.5.
  glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_INTERPOLATE);
  glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB, GL_TEXTURE);
  glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB, GL_ONE_MINUS_SRC_COLOR);
  glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB, GL_TEXTURE);
  glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_RGB, GL_SRC_COLOR);
  glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE2_RGB, GL_CONSTANT);
  glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND2_RGB, GL_SRC_ALPHA);
  // Alpha is taken from the texture unchanged; only colour is inverted.
  glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GL_REPLACE);
  glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_ALPHA, GL_TEXTURE);
  glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_ALPHA, GL_SRC_ALPHA);
  glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
  glBegin(GL_QUADS);
  glTexCoord2f(0.0f, 0.0f);
  glVertex2f(low, low);
  glTexCoord2f(1.0f, 0.0f);
  glVertex2f(1.0f, low);
  glTexCoord2f(1.0f, 1.0f);
  glVertex2f(1.0f, 1.0f);
  glTexCoord2f(0.0f, 1.0f);
  glVertex2f(low, 1.0f);
  glEnd();
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glBindTexture(GL_TEXTURE_2D, 0);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) t_invert_probe* invert_probe() { return &probe; }

extern "C" __attribute__((visibility("default"))) ffgl::t_value plugMain(uint32_t code, ffgl::t_value input,
                                                                         ffgl::t_instance instance_id) {
  auto* instance = static_cast<t_instance*>(instance_id);
  switch (code) {
    case ffgl::initialise:
      ++probe.initialise_calls;
      fill_names();
      return number(ffgl::success);
    case ffgl::deinitialise:
      ++probe.deinitialise_calls;
      return number(ffgl::success);
    case ffgl::get_parameter_count:
      return number(k_invert_parameter_count);
    case ffgl::get_parameter_name: {
      if (input.number >= k_invert_parameter_count) return number(ffgl::fail);
      ffgl::t_value v{};
      v.pointer = names[input.number];
      return v;
    }
    case ffgl::get_parameter_default:
      if (input.number >= k_invert_parameter_count) return number(ffgl::fail);
      return float_value(default_of(input.number));
    case ffgl::get_parameter_type:
      if (input.number >= k_invert_parameter_count) return number(ffgl::fail);
      return number(input.number == k_invert_caption_index ? ffgl::type_text : 10);
    case ffgl::get_parameter:
      if (!instance || input.number >= k_invert_parameter_count) return number(ffgl::fail);
      return float_value(instance->values[input.number]);
    case ffgl::set_parameter: {
      const auto* change = static_cast<const ffgl::t_set_parameter*>(input.pointer);
      // The index addresses instance->values, which has 70 entries, and two probe arrays of 80, so
      // this one check covers all three writes.
      if (!instance || !change || change->index >= k_invert_parameter_count) return number(ffgl::fail);
      float v = 0.0f;
      std::memcpy(&v, &change->value.number, sizeof(v));
      instance->values[change->index] = v;
      ++probe.set_calls[change->index];
      probe.values[change->index] = v;
      return number(ffgl::success);
    }
    case ffgl::set_time:
      if (!instance || !input.pointer) return number(ffgl::fail);
      probe.last_time = *static_cast<const double*>(input.pointer);
      return number(ffgl::success);
    case ffgl::instantiate_gl: {
      const auto* viewport = static_cast<const ffgl::t_viewport*>(input.pointer);
      if (probe.refuse_instantiation || !viewport) return number(ffgl::fail);
      probe.last_viewport_width = viewport->width;
      probe.last_viewport_height = viewport->height;
      ++probe.instantiations;
      ++probe.live_instances;
      auto* made = new t_instance();
      // Starts at -1 and not at default_of's values: a parameter that was never set stays
      // recognisable through get_parameter, and the amount is usable only once the caller has set
      // it.
      for (uint32_t i = 0; i < k_invert_parameter_count; ++i) made->values[i] = -1.0f;
      ffgl::t_value v{};
      v.pointer = made;
      return v;
    }
    case ffgl::deinstantiate_gl:
      if (!instance) return number(ffgl::fail);
      --probe.live_instances;
      delete instance;
      return number(ffgl::success);
    case ffgl::process_opengl: {
      const auto* frame = static_cast<const ffgl::t_process_opengl*>(input.pointer);
      if (!instance || !frame || frame->input_texture_count < 1) return number(ffgl::fail);
      // Counted before the forced failures, so a frame that throws or is refused still shows in
      // process_calls. With both flags set the throw wins.
      ++probe.process_calls;
      probe.last_host_framebuffer = frame->host_framebuffer;
      if (probe.throw_in_processing) throw std::runtime_error("test plug-in fault");
      if (probe.refuse_processing) return number(ffgl::fail);
      draw(*frame, instance->values[0]);
      return number(ffgl::success);
    }
    default:
      return number(ffgl::fail);
  }
}
