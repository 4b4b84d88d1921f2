/*
 * Keeps the registry of effects by name and renders single effect passes into pooled textures.
 * scan_effects builds a complete new set beside the one in use, carries the operator's settings
 * over and then swaps the two, so lookups made during the scan still find the old effects.
 * renderWithFx picks an output size, attaches a texture to the one shared framebuffer, lets the
 * effect bind its program and inputs, and draws a quad; if the effect cannot run, a plain copy of
 * the input takes its place where there is one. Widget and XML requests load the effect by name
 * first and then go to its widgets for the given owner.
 */
#include <GL/glew.h>

#include "effects/effect_manager.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <stdexcept>

#include <tinyxml.h>
#include <wx/dir.h>
#include <wx/log.h>

#include "gl/framebuffer_object.h"
#include "gl/render_output.h"
#include "core/gl_viewport_state.h"
#include "core/logging.h"
#include "core/matrix_stack.h"
#include "core/resource_paths.h"
#include "core/text_codec.h"
#include "core/texture_units.h"
#include "core/textured_quad.h"
#include "effects/effect_base.h"
#include "effects/effect_owner.h"
#include "effects/effect_pack.h"
#include "effects/ffgl_bundle.h"
#include "media/cached_media.h"
#include "media/globalmediacache.h"
#include "media/media_kinds.h"
#include "widgets/status_line.h"
#include "widgets/widget.h"

zvr_effectmanager* g_effectmanager = nullptr;

namespace {

// What renderWithFx returns when there is neither an effect nor a copied picture. Being negative,
// it cannot be mistaken for a texture name. Live capture media also get it as their frame
// argument.
constexpr int32_t k_none = -33;
// A preload clip with closed settings renders at most this wide.
constexpr double k_preload_pass_width = 512.0;

const zvr_effect_clip_owner* as_clip(const zvr_widget* owner) {
  return dynamic_cast<const zvr_effect_clip_owner*>(owner);
}

// Shared by every registry, so that a new one never repeats an old one's
// number. Main thread only, as the registries are.
uint64_t next_generation() {
  // Counting starts at 1, so no registry is ever given generation 0.
  static uint64_t generation = 0;
  return ++generation;
}

// The effects list owns the object and the map only points to it. If a name is added twice, both
// objects stay in the list and get deleted with it, while the map finds the later one.
void add_entry(wxArrayString& names, std::vector<zvr_effectbase*>& effects,
               std::map<std::string, zvr_effectbase*>& by_name, const wxString& name, zvr_effectbase* effect) {
  effects.push_back(effect);
  // UTF-8 keys: the locale's narrow form would fold every name it cannot
  // represent into one empty key.
  by_name[to_bytes(name)] = effect;
  // Names starting with "sys_" can still be found by name but do not appear in the list offered as
  // choices.
  if (name.StartsWith("sys_")) return;
  names.Add(name);
  std::stable_sort(names.begin(), names.end(), [](const wxString& a, const wxString& b) {
    return zvr_effectmanager::compare_effect_names(a, b) < 0;
  });
}

}  // namespace

zvr_effectmanager::zvr_effectmanager()
    : framebuffer(std::make_unique<FramebufferObject>()), generation_(next_generation()) {}

zvr_effectmanager::~zvr_effectmanager() {
  delete_effects();
  framebuffer.reset();
}

// The names and the map are emptied before the first delete, so find cannot return an effect that
// is being destroyed. The new generation number tells anyone who kept the old one that the set has
// changed.
void zvr_effectmanager::delete_effects() {
  generation_ = next_generation();
  effect_names.Clear();
  effects_by_name.clear();
  while (!effects.empty()) {
    delete effects.back();
    effects.pop_back();
  }
}

int zvr_effectmanager::compare_effect_names(const wxString& a, const wxString& b) {
  // Names that differ only in case are equal here and are then ordered by the exact comparison, so
  // "Blur" comes before "blur" whatever order they were added in.
  const int folded = a.CmpNoCase(b);
  return folded != 0 ? folded : a.Cmp(b);
}

// At the normal end of a scan this deletes the old effects, which were swapped in. If the scan is
// left early by an exception, it deletes the half-made new set instead.
zvr_effectmanager::t_entries::~t_entries() {
  while (!effects.empty()) {
    delete effects.back();
    effects.pop_back();
  }
}

void zvr_effectmanager::t_entries::add(const wxString& name, zvr_effectbase* effect) {
  add_entry(names, effects, by_name, name, effect);
}

t_effect_scan_result zvr_effectmanager::scan_effects() {
  // Failures go to the log as the scan meets them: a box each would stop
  // the show while the frames its loop draws find a registry half made.
  const zvr_batch_report_scope batch;
  t_entries next;
  t_effect_scan_result scan;
  effects_folder = wxFileName::DirName(resource_path("./effects/"));
  effects_folder.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_ABSOLUTE);
  const wxString folder = effects_folder.GetFullPath();

  // The names are gathered first, so that the log is silenced only while the folder is read and
  // not while packs load and report their errors.
  std::vector<wxString> entries;
  {
    wxLogNull quiet;  // no effects folder: no effects
    wxDir dir(folder);
    if (dir.IsOpened()) {
      wxString entry;
      for (bool more = dir.GetFirst(&entry, "*.*", wxDIR_FILES | wxDIR_DIRS); more;
           more = dir.GetNext(&entry))
        entries.push_back(entry);
    }
  }
  // While this object lives, register_effect adds to the new set instead of the live one. It is
  // declared after `next` and therefore destroyed before it, so building_ is null again by the
  // time the old effects are deleted, also when an exception ends the scan.
  struct t_building {
    t_entries*& target;
    t_building(t_entries*& to, t_entries& next) : target(to) { target = &next; }
    ~t_building() { target = nullptr; }
  } building{building_, next};
  for (const wxString& entry : entries) {
    if (entry.StartsWith("_")) continue;
    // Plug-in bundles ("bundle" in the name) and plain plug-in binaries
    // belong to the plug-in host.
    if (entry.Contains("bundle") || is_ffgl_plain_binary(folder, entry)) {
      ++scan.registered;
      if (!register_ffgl_bundle(*this, folder, entry)) ++scan.failed;
    }
    if (entry.Contains("fxpack") || entry.Contains("zip")) {
      auto* pack = new zvr_fxpack();
      pack->name = wxFileName(entry).GetName();
      pack->pack_path = wxFileName(folder, entry).GetFullPath();
      // Registered before loading, which hands the pack over to the new set. A pack that fails to
      // load stays registered and counts as failed, and a later request by its name tries load()
      // again. The name is the file name without its extension: "glow.fxpack" becomes "glow".
      register_effect(pack->name, pack);
      ++scan.registered;
      if (!pack->load() || !pack->valid()) ++scan.failed;
    }
  }

  // The operator's settings of the effects in use go over to their
  // successors of the same name before the old ones go.
  for (const auto& entry : effects_by_name) {
    const auto successor = next.by_name.find(entry.first);
    if (successor != next.by_name.end() && successor->second != entry.second && entry.second)
      successor->second->carry_parameters_from(*entry.second);
  }
  // The new set takes the old one's place; the old effects go with `next`.
  generation_ = next_generation();
  // A problem that was already reported may be reported once more after a rescan.
  reported_.clear();
  effect_names = next.names;  // the same list object: choices keep pointing at it
  next.names.Clear();
  effects.swap(next.effects);
  effects_by_name.swap(next.by_name);
  last_scan_ = scan;
  if (scan.failed > 0) log_info_text(scan_summary(scan));
  return scan;
}

// Empty when nothing failed; with 2 failures among 7 it reads "Effects: 2 of 7 cannot be loaded,
// see the log window".
wxString zvr_effectmanager::scan_summary(const t_effect_scan_result& scan) {
  if (scan.failed <= 0) return wxString();
  return wxString::Format("Effects: %d of %d cannot be loaded, see the log window", scan.failed,
                          scan.registered);
}

zvr_effectbase* zvr_effectmanager::find(const wxString& name) const {
  const auto it = effects_by_name.find(to_bytes(name));
  return it == effects_by_name.end() ? nullptr : it->second;
}

// The registry takes ownership of the effect either way. Outside a scan the effect is live at
// once, and the generation changes because a name may now lead to another object.
void zvr_effectmanager::register_effect(const wxString& name, zvr_effectbase* effect) {
  if (building_) {
    building_->add(name, effect);
    return;
  }
  generation_ = next_generation();
  add_entry(effect_names, effects, effects_by_name, name, effect);
}

zvr_effectbase* zvr_effectmanager::loaded_effect(const wxString& name) { return loaded_effect(find(name), name); }

void zvr_effectmanager::report_once(const char* kind, const wxString& name, const wxString& text) {
  // The key joins kind and effect name, such as "FX003:glow", so one effect can report each kind
  // of problem once. Without it, a failing effect would fill the log with a line for every pass.
  if (!reported_.insert(std::string(kind) + ":" + to_bytes(name)).second) return;
  log_info_text(text);
  // The operator sees it without the log window open.
  if (zvr_status_line_available()) zvr_status_line_info(text);
}

// A null effect means that the lookup failed. load() is called on every request, including every
// rendered pass, and decides each time whether the effect can be used.
zvr_effectbase* zvr_effectmanager::loaded_effect(zvr_effectbase* effect, const wxString& name) {
  if (!effect) {
    report_once("FX002", name, "FX002: Shader does not exist " + name);
    return nullptr;
  }
  if (effect->load()) return effect;
  report_once("FX003", name, "FX003: Shader cannot be loaded" + name);
  return nullptr;
}

// Expects the framebuffer, its output texture and the viewport to be set up by renderWithFx. The
// program is compiled on first use, and again on later calls for as long as its number is 0.
bool zvr_effectmanager::pass_through(uint32_t input_texture) {
  if (pass_through_program_.program() == 0)
    pass_through_program_.compileProgram(
        "zvr_effectmanager::pass_through", wxString(),
        "uniform sampler2D picture;\n"
        "void main() { gl_FragColor = texture2D(picture, gl_TexCoord[0].st); }\n");
  if (!pass_through_program_.valid()) return false;
  // An effect that gave up in apply may have selected several draw buffers; the copy must go to
  // the output texture alone.
  glDrawBuffer(GL_COLOR_ATTACHMENT0_EXT);
  glUseProgram(pass_through_program_.program());
  glUniform1i(pass_through_program_.get_uniform_location("picture"), 0);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, input_texture);
  draw_multitexture_quad(1, 1.0f, 1.0f, -1.0f, 1.0f);
  return true;
}

bool zvr_effectmanager::load_effect(const wxString& name) { return loaded_effect(name) != nullptr; }

bool zvr_effectmanager::load_effect(zvr_effectbase* effect, const wxString& name) {
  return loaded_effect(effect, name) != nullptr;
}

int32_t zvr_effectmanager::renderWithFx(zvr_cached_media* medium, double width, double height,
                                        uint32_t input_texture, const wxString& effect_name,
                                        const zvr_wptr<zvr_widget>& owner_ptr) {
  return renderWithFx(medium, width, height, input_texture, find(effect_name), effect_name, owner_ptr);
}

// Returns the name of the texture holding the result: the effect's picture or the copied input. If
// both fail, it is the default texture when there is an effect and k_none when there is none. An
// empty owner throws before any texture is taken or GL state is changed.
int32_t zvr_effectmanager::renderWithFx(zvr_cached_media* medium, double width, double height,
                                        uint32_t input_texture, zvr_effectbase* found, const wxString& effect_name,
                                        const zvr_wptr<zvr_widget>& owner_ptr) {
  // One missing dimension replaces both: a width of 0 with a height of 360 gives the full render
  // size, not a mix of the two.
  if (std::fabs(width) < DBL_EPSILON || std::fabs(height) < DBL_EPSILON) {
    int w = 1, h = 1;
    zvr_get_render_size(w, h);
    width = w;
    height = h;
  }
  // Also needed for the integer casts below, which are undefined for not-a-number and for values
  // too large for the type.
  width = bounded_pass_size(width);
  height = bounded_pass_size(height);
  zvr_widget* owner = owner_ptr.get();
  if (!owner) throw std::runtime_error("Null pointer");
  const int32_t type = owner->get_type_id();
  const zvr_effect_clip_owner* clip = as_clip(owner);

  // Halves the pass until it fits: a width of 1920 goes through 960 to 480, so the divisor ends at
  // 4 and a height of 1080 becomes 270. Clips with open settings keep the full size.
  double divisor = 1.0;
  if (type == effect_owner_type::preload_clip && !(clip && clip->effect_settings_open()))
    while (width / divisor > k_preload_pass_width) divisor *= 2.0;
  int32_t out_width = static_cast<int32_t>(width);
  int32_t out_height = static_cast<int32_t>(height);
  if (type == effect_owner_type::renderer) {
    zvr_get_render_size(out_width, out_height);
  } else if (type == effect_owner_type::preload_clip) {
    out_width = static_cast<int32_t>(width / divisor);
    out_height = static_cast<int32_t>(height / divisor);
  }
  // The reduction can take a flat picture below one pixel: 2048 by 2 has divisor 4, and its height
  // of 0.5 is cut to 0.
  if (out_width < 1) out_width = 1;
  if (out_height < 1) out_height = 1;

  // Cleared up front, so that the early return below also reports a pass that did not run.
  last_pass_ran_ = false;
  zvr_effectbase* effect = loaded_effect(found, effect_name);
  // What an effect that cannot run passes on: the picture it was given. A
  // pass that samples a medium has none to pass.
  const bool can_pass_through = input_texture != 0 && !medium;
  if (!effect && !can_pass_through) return k_none;

  // The frame has to be in the medium before apply receives it. A flash owner that is not a clip
  // object gets frame 0, and media of other kinds are left as they are.
  if (effect && medium) {
    // A preload clip is a clip too: its closed tile shows the movie's frame.
    if (medium->get_type() == media_kind::flash &&
        (type == effect_owner_type::clip || type == effect_owner_type::preload_clip))
      medium->loadFrame(static_cast<int32_t>(clip ? clip->effect_frame_position() : 0.0f), 4);
    else if (medium->get_type() == media_kind::live_capture)
      medium->loadFrame(k_none, 4);
  }

  const uint32_t output = zvr_globalmediacache::get_pooled_texture(
      static_cast<uint32_t>(out_width), static_cast<uint32_t>(out_height),
      pooled_texture::tag_one_frame, pooled_texture::kind_uncompressed, GL_RGBA);
  framebuffer->bind();
  framebuffer->attach_texture(GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, output, 0, 0);
  // No accumulation buffer of an earlier pass stays attached.
  if (extra_attachments_) {
    for (int32_t i = 1; i < max_draw_buffers(); ++i)
      framebuffer->attach_texture(GL_COLOR_ATTACHMENT0_EXT + static_cast<GLenum>(i), GL_TEXTURE_2D, 0,
                                  0, 0);
    extra_attachments_ = false;
  }
  // Back to one draw buffer before clearing, since an earlier effect may have left several
  // selected in this shared framebuffer.
  glDrawBuffer(GL_COLOR_ATTACHMENT0_EXT);
  glViewport(0, 0, out_width, out_height);
  set_canvas_viewport(0.0f, 0.0f, static_cast<float>(out_width), static_cast<float>(out_height));
  // A texture from the pool can still hold an earlier picture, which would show wherever the pass
  // does not draw.
  glClear(GL_COLOR_BUFFER_BIT);

  matrix_mode(GL_PROJECTION);
  matrix_ortho(-1.0f, 1.0f, -1.0f, 1.0f, -1.0f, 1.0f);
  matrix_mode(GL_MODELVIEW);

  bool ok = false;
  if (effect) {
    // The effect gets the unreduced size: a preload clip of 1920 by 1080 may draw into 480 by 270
    // while its shader is still told the full numbers.
    ok = effect->apply(medium, input_texture, owner_ptr, width, height);
    // Checked even when apply fails, because it may have attached its buffers before giving up;
    // the next pass then detaches them.
    if (!effect->draw_buffers.empty()) extra_attachments_ = true;
    // bound_sizes holds a width and a height per texture, so 4 entries mean 2 textures for the
    // quad.
    if (ok)
      draw_multitexture_quad(static_cast<int>(effect->bound_sizes.size() / 2), 1.0f, 1.0f, -1.0f, 1.0f);
  }
  // True only if the effect itself ran; a copied input leaves it false.
  last_pass_ran_ = ok;
  bool passed = false;
  // Covers a missing effect as well as one whose apply failed. The missing one was already
  // reported by loaded_effect, so FX005 is only for an effect that is there.
  if (!ok && can_pass_through) {
    if (effect)
      report_once("FX005", effect_name, "FX005: Effect cannot run, its picture passes through unchanged: " + effect_name);
    passed = pass_through(input_texture);
  }
  reset_texture_units();
  glUseProgram(0);

  int32_t result = static_cast<int32_t>(output);
  // Nothing was drawn, so the cleared output is not returned. With no effect, this point is
  // reached only if the copy failed as well.
  if (!ok && !passed) {
    wxLogDebug("Quality warning: zvr_effectmanager::renderWithFx aborted with blacktex");
    result = effect ? static_cast<int32_t>(zvr_globalmediacache::default_texture) : k_none;
  }
  // The output was requested under tag_one_frame, so recycling the one-pass textures does not
  // concern the result being returned.
  zvr_globalmediacache::recycle_textures(pooled_texture::tag_one_pass);
  return result;
}

zvr_wptr<zvr_widget> zvr_effectmanager::get_parameter_widget(const wxString& effect_name,
                                                             const zvr_wptr<zvr_widget>& owner,
                                                             int32_t index) {
  zvr_effectbase* effect = loaded_effect(effect_name);
  return effect ? effect->get_parameter_widget(owner, index) : zvr_wptr<zvr_widget>();
}

zvr_wptr<zvr_widget> zvr_effectmanager::get_color_widget(const wxString& effect_name,
                                                         const zvr_wptr<zvr_widget>& owner,
                                                         int32_t index) {
  zvr_effectbase* effect = loaded_effect(effect_name);
  return effect ? effect->get_color_widget(owner, index) : zvr_wptr<zvr_widget>();
}

// Widgets write into the same element in index order. An owner without widgets gets them here, so
// its default values are saved too.
void zvr_effectmanager::save_parameters(const wxString& effect_name,
                                        const zvr_wptr<zvr_widget>& owner, TiXmlElement* element) {
  zvr_effectbase* effect = loaded_effect(effect_name);
  if (!effect) return;
  for (std::size_t i = 0; i < effect->parameter_count(); ++i) {
    const zvr_wptr<zvr_widget> widget = effect->get_parameter_widget(owner, static_cast<int32_t>(i));
    if (widget) widget->save_xml(element);
  }
}

// The caller decides which node belongs to which index; no label is compared here. If the effect,
// the widget or the node is missing, nothing is read and the parameter keeps its value.
void zvr_effectmanager::load_parameter(const wxString& effect_name,
                                       const zvr_wptr<zvr_widget>& owner, int32_t index,
                                       const TiXmlNode* node, int32_t context) {
  zvr_effectbase* effect = loaded_effect(effect_name);
  if (!effect) return;
  const zvr_wptr<zvr_widget> widget = effect->get_parameter_widget(owner, index);
  if (widget && node) widget->load_xml(node->ToElement(), context);
}
