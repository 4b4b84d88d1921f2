#pragma once
#include <cstdint>
#include <map>
#include <vector>

#include <wx/string.h>

#include "gl/glsl_proxy.h"
#include "core/weak_pointer.h"
#include "effects/effect_records.h"

class wxInputStream;
class zvr_cached_media;
class zvr_widget;

// The base of every video effect. The registry holds one object per effect
// and every owner (clip, preload clip, output renderer) applies that same
// object; what differs per owner (parameter widgets, accumulation buffers)
// is kept here keyed by the owner's address. Main thread only.
class zvr_effectbase : public zvr_glslproxy {
 public:
  zvr_effectbase();
  virtual ~zvr_effectbase();
  zvr_effectbase(const zvr_effectbase&) = delete;
  zvr_effectbase& operator=(const zvr_effectbase&) = delete;

  // Makes the effect ready; true when it can be applied.
  virtual bool load() = 0;
  // Binds the program, the samplers and every value for one pass; draws
  // nothing. False (program unbound, default texture bound) when the pass
  // must not be drawn.
  virtual bool apply(zvr_cached_media* medium, uint32_t input_texture,
                     const zvr_wptr<zvr_widget>& owner, double width, double height);
  // The owner leaves: its buffers go back to the pool, its widgets are deleted.
  virtual void forget_owner(const zvr_wptr<zvr_widget>& owner);
  // The owner's accumulation buffers go back to the pool.
  virtual void release_owner_buffers(const zvr_wptr<zvr_widget>& owner);

  // The owner's parameter widget number index (creating the owner's widgets
  // on first use); empty when out of range.
  zvr_wptr<zvr_widget> get_parameter_widget(const zvr_wptr<zvr_widget>& owner, int32_t index);
  // The same over the owner's colour controls only.
  zvr_wptr<zvr_widget> get_color_widget(const zvr_wptr<zvr_widget>& owner, int32_t index);
  std::size_t parameter_count() const { return parameters.size(); }
  // This effect takes the place of `before` (the effect of its name until a
  // reload): every owner of `before` gets its widgets here, each parameter
  // with the value of the one of the same label and kind there, so that the
  // operator's settings outlive the reload.
  void carry_parameters_from(const zvr_effectbase& before);

  // Reads a shader source, records its annotated uniforms in the lists and
  // compiles it. False on an annotation error (message appended to `error`)
  // or a refused source (no message).
  static bool preprocess_source(wxInputStream& input, zvr_effectbase& effect, wxString& error);

  // Filled during each application: width and height of every bound texture.
  std::vector<int32_t> bound_sizes;
  std::vector<t_effect_sampler> samplers;
  std::vector<zvr_effect_parameter> parameters;
  std::vector<t_effect_builtin> builtins;
  wxString name;
  std::vector<uint32_t> draw_buffers;
  std::vector<t_effect_sampler> frame_samplers;
  std::map<const zvr_widget*, std::vector<zvr_wptr<zvr_widget>>> owner_widgets;
  std::map<const zvr_widget*, std::vector<zvr_wptr<zvr_widget>>> owner_color_widgets;

  // The folder pack textures are extracted into, ending in "/": private to
  // this process, made on first use.
  static const wxString& temp_folder();

 protected:
  // Empties what a source declared, before it is read again.
  void clear_declarations();

 private:
  void create_owner_widgets(const zvr_wptr<zvr_widget>& owner);
  // The owner's parameter widgets, made on first use.
  const std::vector<zvr_wptr<zvr_widget>>& widgets_of(const zvr_wptr<zvr_widget>& owner);
  // The locations of every sampler, parameter and built-in, looked up once
  // per program so that a pass converts and searches no names.
  void locate_uniforms();
  unsigned int located_program_ = 0;
  std::vector<int> sampler_locations_;
  std::vector<int> parameter_locations_;
  std::vector<int> builtin_locations_;
};

// GL_MAX_DRAW_BUFFERS, asked once per process.
int32_t max_draw_buffers();

// The frame a pass sampling a medium of `count` frames at `position` (in
// frames) reads: wrapped into the medium both ways, 0 when it has no frames.
int64_t sampled_frame(double position, int64_t count);

// A pass size the GL can make: not-a-number and anything below 1 give 1,
// nothing is larger than 16384 pixels.
inline double bounded_pass_size(double size) {
  if (!(size >= 1.0)) return 1.0;
  return size > 16384.0 ? 16384.0 : size;
}
