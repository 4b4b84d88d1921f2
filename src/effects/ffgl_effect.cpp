/*
 * Runs a plug-in as an effect pass, with one plug-in instance and framebuffer for each owner
 * widget. read_parameters builds a short-lived trial instance and turns the plug-in's parameters
 * into slider records. apply then finds or makes the owner's entry, feeds it time, slider values
 * and a source texture, lets it draw into the entry's framebuffer and leaves the picture bound for
 * the caller. Entries are keyed by widget address and live until forget_owner or the effect's end.
 */
#include <GL/glew.h>

#include "effects/ffgl_effect.h"

#include <cmath>

#include <wx/log.h>

#include "core/logging.h"
#include "core/matrix_stack.h"
#include "core/text_codec.h"
#include "effects/effect_owner.h"
#include "media/cached_media.h"
#include "media/globalmediacache.h"
#include "widgets/widget.h"

#include <unistd.h>

namespace {

// The size the registry's scan reads a plug-in's parameters at.
constexpr int32_t k_scan_width = 320;
constexpr int32_t k_scan_height = 240;

bool is_clip_owner(const zvr_widget* owner) {
  const int32_t type = owner->get_type_id();
  return type == effect_owner_type::clip || type == effect_owner_type::preload_clip;
}

// A cast across to an interface the widget class need not have: null when the object does not
// implement it, so callers test the result even after is_clip_owner.
const zvr_effect_clip_owner* as_clip(const zvr_widget* owner) {
  return dynamic_cast<const zvr_effect_clip_owner*>(owner);
}

// The clip's media time in ms: its frame position times the frame duration.
// Asked of the medium rather than of the clip's decoder-side time query,
// which would take the decoder's pending loop jump away.
double clip_time(const zvr_widget* owner, const zvr_cached_media* medium) {
  // Frame 12.5 at a frame time of 40 ms gives 500 ms.
  const zvr_effect_clip_owner* clip = as_clip(owner);
  if (!clip || !medium || medium->frame_count == 0) return 0.0;
  return static_cast<double>(clip->effect_frame_position()) * static_cast<double>(medium->frame_time.load());
}

// Frame floor(position) brought into 0 .. count - 1.
uint32_t wrapped_frame(float position, uint32_t count) {
  if (count == 0) return 0;
  const double n = static_cast<double>(count);
  // fmod keeps the sign of its first operand, hence the correction below: position -1.5 with 10
  // frames floors to -2, stays -2 and becomes 8.
  double f = std::fmod(std::floor(static_cast<double>(position)), n);
  if (f < 0.0) f += n;
  if (!(f >= 0.0 && f < n)) f = 0.0;  // not a number
  return static_cast<uint32_t>(f);
}

// A plug-in may leave GL's fixed-function matrices changed; the software
// stack's copies are put back so that both agree again.
void reissue_matrices() {
  // Talks to GL directly, since only GL's copies are to change. glm and GL both store matrices by
  // column, so each top loads without a transpose.
  const int mode = matrix_current_mode();
  const GLenum modes[3] = {GL_TEXTURE, GL_PROJECTION, GL_MODELVIEW};
  for (GLenum m : modes) {
    glMatrixMode(m);
    const glm::mat4 top = matrix_get(static_cast<int>(m));
    glLoadMatrixf(&top[0][0]);
  }
  glMatrixMode(mode == 0 ? GL_MODELVIEW : static_cast<GLenum>(mode));
}

}  // namespace

zvr_fxffgl::zvr_fxffgl() = default;

zvr_fxffgl::~zvr_fxffgl() {
  // Each entry deinstantiates and unloads its plug-in and frees its framebuffer.
  instances.clear();
}

void zvr_fxffgl::report_load_failure(const std::string& reason) const {
  wxString text = "FX001: Cannot load FFGL Plugin " + plugin_path;
  // The note is added only when the file exists but may not be executed; a missing file gets the
  // plain line.
  if (access(to_bytes(plugin_path).c_str(), X_OK) != 0 && access(to_bytes(plugin_path).c_str(), F_OK) == 0)
    text += " - executable bit not set";
  log_info_text(text);
  if (!reason.empty()) wxLogDebug("FFGL: %s", from_bytes(reason));
}

bool zvr_fxffgl::instantiate(int32_t width, int32_t height, t_ffgl_owner_instance& entry) {
  entry.framebuffer.free_resources();
  entry.instance.deinstantiate_gl();
  // Made before the plug-in loads, so the entry records this size even when loading fails. apply
  // compares sizes and therefore does not try a failed plug-in again until the size changes.
  entry.framebuffer.create(width, height);
  std::string reason;
  if (!entry.instance.load(to_bytes(plugin_path), reason)) {
    report_load_failure(reason);
    return false;
  }
  const ffgl::t_viewport viewport{0, 0, static_cast<uint32_t>(width), static_cast<uint32_t>(height)};
  if (!entry.instance.instantiate_gl(viewport)) {
    report_load_failure("instantiation failed");
    return false;
  }
  // Starts the instance at the plug-in's own defaults. Text parameters are left out because the
  // value passed here is a float.
  for (uint32_t i = 0; i < ffgl::max_parameters && i < entry.instance.parameter_count(); ++i) {
    float value = 0.0f;
    if (entry.instance.parameter_default(i, value) && !entry.instance.is_text_parameter(i))
      entry.instance.set_parameter(i, value);
  }
  return true;
}

bool zvr_fxffgl::read_parameters() {
  parameters.clear();
  t_ffgl_owner_instance trial;
  loadable = instantiate(k_scan_width, k_scan_height, trial);
  if (!loadable) return false;
  // The position in `parameters` is the plug-in's parameter index, which apply relies on. A text
  // parameter therefore keeps its place with value 0 instead of being skipped. The first empty
  // name ends the list.
  for (uint32_t i = 0;; ++i) {
    const std::string name = trial.instance.parameter_name(i);
    if (name.empty()) break;
    float value = 0.0f;
    // instantiate has already set the defaults, so what is read back here becomes the slider's
    // default.
    if (!trial.instance.is_text_parameter(i) && !trial.instance.get_parameter(i, value)) value = 0.0f;
    if (trial.instance.is_text_parameter(i)) value = 0.0f;
    zvr_effect_parameter p;
    p.label = from_bytes(name);
    p.kind = 2;
    p.values[0] = 0.0;
    p.values[1] = 1.0;
    p.values[2] = value;
    p.values[3] = 0.0;
    parameters.push_back(p);
  }
  return true;
}

bool zvr_fxffgl::apply(zvr_cached_media* medium, uint32_t input_texture, const zvr_wptr<zvr_widget>& owner_ptr,
                       double width, double height) {
  // Cleared ahead of the owner check, so a pass that returns early does not leave the sizes of the
  // pass before.
  bound_sizes.clear();
  zvr_widget* owner = owner_ptr.get();
  if (!owner) return false;
  const int32_t w = static_cast<int32_t>(width);
  const int32_t h = static_cast<int32_t>(height);

  auto found = instances.find(owner);
  // An entry is stored even when instantiate fails; passes at that size then reach the end
  // unprocessed.
  if (found == instances.end()) {
    auto entry = std::make_unique<t_ffgl_owner_instance>();
    instantiate(w, h, *entry);
    found = instances.emplace(owner, std::move(entry)).first;
  } else if (found->second->framebuffer.width != w || found->second->framebuffer.height != h) {
    instantiate(w, h, *found->second);
  }
  t_ffgl_owner_instance& entry = *found->second;
  zvr_platform::ffgl_plugin& plugin = entry.instance;

  plugin.set_time(is_clip_owner(owner) ? clip_time(owner, medium) : 0.0);

  for (std::size_t i = 0; i < parameters.size(); ++i) {
    const zvr_wptr<zvr_widget> widget = get_parameter_widget(owner_ptr, static_cast<int32_t>(i));
    const uint32_t index = static_cast<uint32_t>(i);
    if (!widget || index >= plugin.parameter_count() || !plugin.instantiated() || plugin.is_text_parameter(index))
      continue;
    // Maps the widget's position onto its range: low 2, high 6 and position 0.25 give 3.
    const double value = widget->value_low + (widget->value_high - widget->value_low) * widget->getValue();
    plugin.set_parameter(index, static_cast<float>(value));
  }

  if (medium && is_clip_owner(owner)) {
    const zvr_effect_clip_owner* clip = as_clip(owner);
    // `texture` goes into get_texture as a frame number and is used afterwards as the texture
    // name. For a clip with a medium, this replaces the input texture the caller gave.
    uint32_t texture = wrapped_frame(clip ? clip->effect_frame_position() : 0.0f, medium->frame_count);
    medium->get_texture(texture, owner_ptr, 0);
    input_texture = texture;
  }

  // Both sizes stay 0 without an input texture, and are still recorded.
  int32_t in_w = 0, in_h = 0;
  if (input_texture != 0) getTexSizeCached(input_texture, in_w, in_h);
  bound_sizes.push_back(in_w);
  bound_sizes.push_back(in_h);

  GLint host = 0;
  // Kept so that the failed bind below and the normal end can both return to the caller's
  // framebuffer.
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &host);
  if (!entry.framebuffer.bind_as_render_target()) {
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(host));
    wxLogDebug("FFGL: FBO Bind As Render Target Failed");
    return false;
  }

  // The viewport is not part of a framebuffer's state, so it has to be saved and put back
  // separately.
  GLint viewport[4] = {0, 0, 0, 0};
  glGetIntegerv(GL_VIEWPORT, viewport);
  // The whole colour texture: the registry's copy reads all of it.
  glViewport(0, 0, entry.framebuffer.pot_width, entry.framebuffer.pot_height);
  const int mode = matrix_current_mode();
  for (int m : {GL_TEXTURE, GL_PROJECTION, GL_MODELVIEW}) {
    matrix_mode(m);
    matrix_load_identity();
  }
  matrix_mode(mode == 0 ? GL_MODELVIEW : mode);
  // Where the plug-in draws nothing the picture stays transparent, rather than showing the owner's
  // previous frame.
  glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  const uint32_t result = entry.framebuffer.colour_texture;
  bool processed = false;
  if (plugin.instantiated() && input_texture != 0) {
    // The size is given twice, as picture size and as allocated size: the picture fills its
    // texture, so coordinates run up to 1.
    ffgl::t_texture input{static_cast<uint32_t>(in_w), static_cast<uint32_t>(in_h), static_cast<uint32_t>(in_w),
                          static_cast<uint32_t>(in_h), input_texture};
    // The plug-in is told the framebuffer it draws into, which it binds
    // again after passes of its own.
    processed = plugin.process_opengl(input, entry.framebuffer.framebuffer);
    // Needed only after the plug-in ran, as it alone changes GL's matrices behind the software
    // stack.
    reissue_matrices();
  }
  // The registry reports a pass that did not run, once: not every frame here.
  if (!processed) wxLogDebug("FFGL: ProcessOpenGL failed");

  // Undoes the bindings the plug-in may have left, then puts the result on texture unit 0 for the
  // caller. That texture still belongs to the owner's entry, so a resize or forget_owner deletes
  // it.
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(host));
  glUseProgram(0);
  glActiveTexture(GL_TEXTURE0);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, processed ? result : zvr_globalmediacache::default_texture);
  glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
  return processed;
}

// The address is the key, so this has to run while the pointer still yields the widget; an owner
// without an entry is no error.
void zvr_fxffgl::forget_owner(const zvr_wptr<zvr_widget>& owner) {
  // The entry's parts deinstantiate, unload and free themselves.
  instances.erase(owner.get());
  zvr_effectbase::forget_owner(owner);
}
