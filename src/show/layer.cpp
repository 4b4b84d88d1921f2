/*
 * Shows one clip as a layer of a track: sliders, choices and position controls are turned into a
 * texture matrix that places the clip's picture. The constructor fills the shared name lists,
 * wires the controls and loads the configured defaults; set_clip then swaps the clip and renews
 * the position ranges. For drawing, transform_input gathers the control values,
 * layer_texture_transform computes from them, and get_texture_matrix delivers the result to the
 * view and to the preview program. The name lists, the preview program and the live count are
 * shared by all layers. A new clip or blend mode marks the track stale.
 */
#include "show/layer.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include <wx/intl.h>
#include <wx/tokenzr.h>

#include "gl/render_output.h"
#include "clips/clip.h"
#include "clips/clip_links.h"
#include "core/config.h"
#include "core/gl_state_cache.h"
#include "core/link_entries.h"
#include "core/matrix_stack.h"
#include "core/process_state.h"
#include "core/singleton.h"
#include "core/textured_quad.h"
#include "media/cached_media.h"
#include "media/globalmediacache.h"
#include "show/layer_count.h"
#include "show/layer_links.h"
#include "show/track.h"
#include "show/track_links.h"

wxArrayString zvr_layer::blend_mode_names;
wxArrayString zvr_layer::repeat_mode_names;
wxArrayString zvr_layer::aspect_mode_names;
wxArrayString zvr_layer::position_labels;
std::unique_ptr<zvr_glslproxy> zvr_layer::preview_program;
// Counted up in the constructor and down in the destructor; the change from 0 to 1 builds the
// shared data, the change back to 0 drops the preview program.
int zvr_layer::live_layers = 0;

namespace {

constexpr t_color4f outline_grey{0.25f, 0.25f, 0.25f, 1.0f};
constexpr t_color4f control_grey{0.45f, 0.45f, 0.45f, 1.0f};
constexpr t_color4f pivot_orange{1.0f, 161.0f / 255.0f, 0.0f, 1.0f};
constexpr t_color4f transparent_black{0.0f, 0.0f, 0.0f, 0.0f};

// One preset per line: x, y, width, height, then a name. They are listed after the four fixed
// aspect modes, so "FHD 1" has index 4.
const char* const default_layer_positions =
    "0, 0, 1920, 1080 / FHD 1\n1920, 0, 1920, 1080 / FHD 2\n0, 0, 3840, 1080 / 2x FHD";

}  // namespace

t_layer_links& layer_links() {
  static t_layer_links links;
  return links;
}

void install_layer_links() {
  t_clip_links& links = clip_links();
  // The gain is the smaller of the two values, not their product: opacity 0.8 on a track at 0.5
  // gives 0.5, not 0.4. A layer that is gone or has no track is silent.
  links.layer_gain = [](const zvr_wptr<zvr_layer>& layer) -> double {
    const zvr_layer* l = layer.get();
    if (!l) return 0.0;
    const zvr_track* t = l->track.get();
    if (!t) return 0.0;
    return std::min(static_cast<double>(l->opacity()), static_cast<double>(t->getValue()));
  };
  links.start_fade_in = [](const zvr_wptr<zvr_layer>& layer, int32_t duration_ms) {
    if (zvr_layer* l = layer.get()) l->start_fade_in(duration_ms);
  };
}

// Yields a slot from 0 to n - 1, the last one by default. With 4 layers a setting of 7 becomes 3
// and -2 becomes 0; with no layers the result is 0.
int32_t text_clip_default_layer() {
  const int32_t n = static_cast<int32_t>(get_layer_count());
  SingletonAccessor<zvr_config> cfg;
  const int32_t slot = cfg->get_int("/media/text/", "text_layer_pos", n - 1);
  // A setting from a set-up with more layers would name a place that is not there.
  return std::max(0, std::min(slot, n - 1));
}

zvr_layer::zvr_layer() {
  // The lists come first because build_controls hands their addresses to the choices and reads
  // their sizes.
  if (live_layers++ == 0) build_class_lists();
  build_controls();
}

void zvr_layer::build_class_lists() {
  // The blend names follow the track manager's table as it is when a first
  // layer comes to life (no choice points at the list before); the other
  // lists are filled once for the run.
  blend_mode_names.clear();
  for (const std::string& name : track_layer_modes().names) blend_mode_names.Add(wxString::FromUTF8(name));
  // This one list stands for all the fixed ones: they are filled together, so a second run must
  // not append them again.
  if (repeat_mode_names.empty()) {
    repeat_mode_names.Add(wxGetTranslation("No rep"));
    repeat_mode_names.Add(wxGetTranslation("X rep"));
    repeat_mode_names.Add(wxGetTranslation("Y rep"));
    repeat_mode_names.Add(wxGetTranslation("XY rep"));
    aspect_mode_names.Add(wxGetTranslation("Fill"));
    aspect_mode_names.Add(wxGetTranslation("Aspect"));
    aspect_mode_names.Add(wxGetTranslation("1:1"));
    aspect_mode_names.Add(wxGetTranslation("Pixelwise"));
    wxString presets;
    {
      SingletonAccessor<zvr_config> cfg;
      presets = cfg->get_string("/windows/misc/", "layer_default_layerpos", default_layer_positions);
    }
    // Blank lines are kept as entries, so they count in the index of the presets after them.
    wxStringTokenizer lines(presets, "\n", wxTOKEN_RET_EMPTY_ALL);
    while (lines.HasMoreTokens()) aspect_mode_names.Add(lines.GetNextToken());
    // Same order as position_list, since build_controls pairs the two by index.
    for (const char* label : {"PX", "PY", "SX", "SY"}) position_labels.Add(label);
  }
  // Made anew each time the live count leaves 0, because the destructor of the last layer drops
  // it.
  preview_program = std::make_unique<zvr_glslproxy>();
  preview_program->load_program_files("zvr_layer::zvr_layer", "shaders/layer_preview.vert",
                                      "shaders/layer_preview.frag");
}

void zvr_layer::build_controls() {
  // The order matters: it is the order in the panel from top to bottom and the order of the spin
  // control chain, and copy_settings_from pairs the sliders of two layers by it.
  slider_list = {&opacity_slider,   &translation_x_slider, &translation_y_slider,
                 &scale_slider,     &scale_xy_slider,      &rotation_slider};
  // The order x, y, width, height is relied on for the labels and by update_position_ranges.
  position_list = {&position_x, &position_y, &size_x, &size_y};
  apply_layout();
  clip.release();
  position_in_stack = 0;
  set_label(wxGetTranslation("Layer - to remove, drag to deletion area"));

  const zvr_wptr<zvr_widget> self(this);
  struct t_slider_setup {
    zvr_slider_ext* slider;
    const char* name;
    int32_t id;
    bool ranged;
    double low, high;
  };
  const t_slider_setup sliders[] = {
      {&scale_slider, "Scale", 7, true, 0.0, 500.0},
      {&scale_xy_slider, "ScaleXY", 8, true, 0.0, 1.0},
      {&opacity_slider, "Opacity", 4, false, 0.0, 1.0},
      {&rotation_slider, "Rotation", 13, true, 0.0, 360.0},
      {&translation_x_slider, "TranslationX", 5, true, -1.0, 1.0},
      {&translation_y_slider, "TranslationY", 6, true, -1.0, 1.0},
  };
  // Each slider gets its own child index, distinct from those of the buttons and pivots below.
  // Opacity is not ranged, so its low and high here are not used.
  for (const t_slider_setup& s : sliders) {
    add_child(s.name, zvr_wptr<zvr_widget>(s.slider));
    s.slider->set_parent(self, s.id);
    if (s.ranged) {
      s.slider->value_low = s.low;
      s.slider->value_high = s.high;
    }
  }
  zvr_slider_ext* previous = nullptr;
  for (zvr_slider_ext* s : slider_list) {
    s->set_x2(10.0f);
    s->label_text = s->label;
    // Each slider is chained to the one before it; the first, opacity, has none.
    if (previous) s->chain_spinctrl(zvr_wptr<zvr_slider_ext>(previous));
    previous = s;
  }

  bool affect_preload = true;
  {
    SingletonAccessor<zvr_config> cfg;
    affect_preload = cfg->get_bool("/windows/misc/", "layer_affect_preload", true);
  }
  reset_button.text = wxGetTranslation("Reset");
  add_child("Reset", zvr_wptr<zvr_widget>(&reset_button));
  reset_button.set_parent(self, 0);
  // The panel is 10 wide: Reset fills it alone, or shares it as 5 + 5 with the copy button, which
  // draw_panel shows only when this setting is off.
  reset_button.set_x2(affect_preload ? 10.0f : 5.0f);
  copy_button.text = wxGetTranslation("Copy to Preload");
  copy_button.set_parent(self, 11);
  copy_button.set_x2(5.0f);

  blend_mode.set_elements(&blend_mode_names);
  blend_mode.set_visible_rows(4);
  blend_mode.set_x2(10.0f);
  blend_mode.shown_text.set_x2(9.0f);
  blend_mode.set_parent(self, 3);
  add_child("Mode", zvr_wptr<zvr_widget>(&blend_mode));
  // Taken before the defaults are loaded, so if these choose another mode, the first draw marks
  // the track stale.
  last_blend_index = blend_mode.selected;
  tiling_mode.set_x2(5.0f);
  tiling_mode.shown_text.set_x2(4.0f);
  tiling_mode.set_elements(&repeat_mode_names);
  tiling_mode.set_visible_rows(4);
  add_child("Tiling", zvr_wptr<zvr_widget>(&tiling_mode));
  aspect_mode.set_x2(5.0f);
  aspect_mode.shown_text.set_x2(4.0f);
  aspect_mode.set_elements(&aspect_mode_names);
  aspect_mode.set_visible_rows(static_cast<uint32_t>(aspect_mode_names.size()));
  add_child("AspectMode", zvr_wptr<zvr_widget>(&aspect_mode));
  for (zvr_choice2* c : {&blend_mode, &tiling_mode, &aspect_mode}) c->open_upwards = true;

  add_child("Chain", zvr_wptr<zvr_widget>(&chain_button));
  chain_button.set_parent(self, 9);
  delete_button.set_parent(self, 10);
  pivot_right.set_parent(self, 1);
  pivot_left.set_parent(self, 2);
  pivot_right.set_box(-0.125f, -0.125f, 0.0f, 0.0f);
  pivot_left.set_box(0.0f, -0.125f, 0.125f, 0.0f);

  for (std::size_t i = 0; i < position_list.size(); ++i) {
    zvr_intcontrol& c = *position_list[i];
    c.set_x2(2.5f);
    c.label = position_labels[i];
    c.update_text(19);
    c.show_step_buttons = false;
    add_child(position_labels[i], zvr_wptr<zvr_widget>(&c));
  }

  // Comes after the choices have their lists, because an index is checked against the number of
  // entries.
  reset_to_defaults();
  update_position_ranges();
}

// The clip is detached while the layer still holds it, then the launch from the preload is undone,
// and the track relinks its chained layers. The shared preview program goes last, when no other
// layer is alive.
zvr_layer::~zvr_layer() {
  const zvr_wptr<zvr_layer> self(this);
  if (zvr_clip* c = clip.get()) c->attach_layer(self, false);
  clip.release();
  if (launched_from_preload.get()) {
    if (layer_links().forget_launched_layer) layer_links().forget_launched_layer(launched_from_preload);
    copy_to_preload(false);
  }
  if (zvr_track* t = track.get()) t->relink_chained_layers();
  if (--live_layers == 0) preview_program.reset();
}

// Selects by index and brings the rows and the shown text into line with it. An index outside the
// list changes nothing and gives false: with 4 entries, 4 and -1 are refused.
bool zvr_layer::apply_choice_index(zvr_choice2& choice, int32_t index) {
  if (index < 0 || index >= choice.entry_count()) return false;
  choice.selected = index;
  choice.refresh_rows();
  choice.update_shown_text();
  return true;
}

void zvr_layer::set_position_clamped(zvr_intcontrol& control, int32_t v) {
  // Within -1920 to 1920, a value of 2500 becomes 1920. Should the limits ever cross, the minimum
  // wins.
  control.value = std::max(control.min_value, std::min(v, control.max_value));
  control.update_text(19);
}

int32_t zvr_layer::default_aspect_mode_index() {
  // Looked up by its translated text, as the list holds translations; 2 is the place where
  // build_class_lists adds it.
  const int index = aspect_mode_names.Index(wxGetTranslation("1:1"));
  return index == wxNOT_FOUND ? 2 : index;
}

// Reads all settings first, then sets the controls, so the config accessor is gone before any
// control is touched. The clip is not changed.
void zvr_layer::reset_to_defaults() {
  double opacity_default = 1.0;
  int32_t scale_mode = 0, repeat_mode = 0;
  wxString blit_mode;
  {
    SingletonAccessor<zvr_config> cfg;
    opacity_default = cfg->get_double("/windows/misc/", "layer_default_fadein_value", 1.0);
    scale_mode = cfg->get_int("/windows/misc/", "scalemode", default_aspect_mode_index());
    repeat_mode = cfg->get_int("/windows/misc/", "repeatmode", 0);
    // The first blend name is the fallback, so an empty list must not get here.
    if (!blend_mode_names.empty())
      blit_mode = cfg->get_string("/windows/misc/", "layer_blitmode", blend_mode_names[0].utf8_str());
  }
  // Slider positions from 0 to 1, not the displayed values: 0.5 is the middle, which means no
  // translation, and 0.2 of the scale's range of 0 to 500 is 100.
  const std::pair<zvr_slider_ext*, float> defaults[] = {
      {&rotation_slider, 0.5f}, {&translation_y_slider, 0.5f}, {&translation_x_slider, 0.5f},
      {&opacity_slider, static_cast<float>(opacity_default)}, {&scale_slider, 0.2f}, {&scale_xy_slider, 0.5f},
  };
  for (const auto& d : defaults) {
    d.first->setValue(d.second);
    // The same value is stored as the slider's own default.
    d.first->setDefaultValue(d.second);
  }
  chain_button.setValue(0.0f);
  update_position_ranges();
  // A configured index that is out of range is refused and the current selection stays.
  apply_choice_index(aspect_mode, scale_mode);
  apply_choice_index(tiling_mode, repeat_mode);
  if (!blend_mode_names.empty()) blend_mode.select_string(blit_mode);
  // After the sliders, because the pivots are computed from their values.
  update_pivots();
}

// Does nothing for a layer without a track or once the program is shutting down.
void zvr_layer::mark_track_stale() {
  zvr_track* t = track.get();
  if (!t || zvr_shutting_down.load()) return;
  t->mark_stale();
}

void zvr_layer::set_clip(const zvr_wptr<zvr_clip>& new_clip) {
  const zvr_wptr<zvr_layer> self(this);
  // Kept so that the old clip may delete itself when no layer shows it.
  const zvr_wptr<zvr_clip> old_clip = clip;
  if (zvr_clip* c = old_clip.get()) {
    // Setting the same clip again skips the detaching, so the clip is not left without a layer for
    // a moment.
    if (c != new_clip.get()) c->attach_layer(self, false);
  }
  if (zvr_clip* c = new_clip.get()) c->attach_layer(self, true);
  clip = new_clip;
  mark_track_stale();
  // Needs the new clip in place, since the ranges depend on its medium's size.
  update_position_ranges();
}

// Without a clip or a medium the picture size counts as 0 x 0.
void zvr_layer::update_position_ranges() {
  double wm = 0.0, hm = 0.0;
  if (const zvr_clip* c = clip.get()) {
    if (c->media) {
      wm = c->media->width;
      hm = c->media->height;
    }
  }
  int rw = 0, rh = 0;
  zvr_get_render_size(rw, rh);
  set_position_clamped(position_x, 0);
  set_position_clamped(position_y, 0);
  set_position_clamped(size_x, static_cast<int32_t>(wm));
  set_position_clamped(size_y, static_cast<int32_t>(hm));
  const t_layer_position_ranges r = layer_position_ranges(wm, hm, rw, rh);
  // Positions run both ways from 0, sizes only upwards: an x_max of 1920 allows -1920 to 1920. The
  // order is that of position_list.
  const std::pair<int32_t, int32_t> ranges[] = {
      {-r.x_max, r.x_max}, {-r.y_max, r.y_max}, {0, r.width_max}, {0, r.height_max}};
  for (std::size_t i = 0; i < position_list.size(); ++i) {
    zvr_intcontrol& c = *position_list[i];
    c.min_value = ranges[i].first;
    c.max_value = ranges[i].second;
    c.step = 1;
    const int32_t clamped = std::max(c.min_value, std::min(c.value, c.max_value));
    // The text is rewritten only when the new limits really moved the value.
    if (clamped != c.value) {
      c.value = clamped;
      c.update_text(19);
    }
  }
}

// Copies the look but not the clip or the chain button. Both layers list their controls in the
// same order, so equal indices mean equal controls.
void zvr_layer::copy_settings_from(const zvr_layer& other) {
  for (std::size_t i = 0; i < slider_list.size(); ++i) slider_list[i]->setValue(other.slider_list[i]->getValue());
  apply_choice_index(blend_mode, other.blend_mode.selected);
  apply_choice_index(aspect_mode, other.aspect_mode.selected);
  apply_choice_index(tiling_mode, other.tiling_mode.selected);
  // The values are clamped to this layer's ranges, so they can differ from the other's when the
  // clips differ in size.
  for (std::size_t i = 0; i < position_list.size(); ++i)
    set_position_clamped(*position_list[i], other.position_list[i]->value);
  update_pivots();
}

void zvr_layer::apply_layout() {
  box.x2 = 10.0f;
  box.y2 = 10.0f;
  for (zvr_slider_ext* s : slider_list) s->set_x2(10.0f);
  reset_button.set_x2(10.0f);
  blend_mode.set_x2(10.0f);
  blend_mode.shown_text.set_x2(9.0f);
  blend_mode.set_visible_rows(4);
  tiling_mode.set_x2(5.0f);
  tiling_mode.shown_text.set_x2(4.0f);
  tiling_mode.set_visible_rows(4);
  aspect_mode.set_x2(5.0f);
  aspect_mode.shown_text.set_x2(4.0f);
  aspect_mode.set_visible_rows(static_cast<uint32_t>(aspect_mode_names.size()));
  for (zvr_intcontrol* c : position_list) c->set_x2(2.5f);
  update_pivots();
}

// Puts the two pivots at the left and right edge of the picture as scaled and moved. With a box
// from 0 to 10, scale 0.2 and no translation, h is 0.5: the left one lands at 0, the right one at
// 10, and y is held at 9.5.
void zvr_layer::update_pivots() {
  const float s = scale_slider.getValue();
  // Maps the slider's 0 to 1 onto -1 to 1, with 0 in the middle.
  const float tx = 2.0f * translation_x_slider.getValue() - 1.0f;
  const float ty = 2.0f * translation_y_slider.getValue() - 1.0f;
  // Half the picture's width as a share of the box. The floor keeps it above 0, so the pivots do
  // not fall on one point at scale 0.
  const float h = 5.0f * s < 1e-7f ? 5e-8f : 2.5f * s;
  const float w = box.x2 - box.x1;
  const float bh = box.y2 - box.y1;
  // Kept half a unit inside the box, above and below.
  const float y = std::max(box.y1 + 0.5f, std::min(bh * (h + 0.5f - ty), box.y2 - 0.5f));
  pivot_left.transX = std::max(box.x1, std::min(w * (0.5f - tx - h), box.x2));
  pivot_right.transX = std::max(box.x1, std::min(w * (0.5f - tx + h), box.x2));
  pivot_left.transY = y;
  pivot_right.transY = y;
}

// Replaces the parent and index that build_controls gave the slider.
void zvr_layer::set_opacity_parent(const zvr_wptr<zvr_widget>& new_parent, int32_t index) {
  opacity_slider.set_parent(new_parent, index);
}

// Gathers what the transform needs without touching GL. Without a medium, its size and the
// translation factors keep the struct's defaults.
t_layer_transform_input zvr_layer::transform_input() const {
  t_layer_transform_input in;
  zvr_get_render_size(in.render_width, in.render_height);
  const zvr_clip* c = clip.get();
  zvr_cached_media* m = c ? c->media : nullptr;
  if (c && c->get_type_id() == 13) {
    const t_layer_links& links = layer_links();
    // Without the hook the preview counts as closed, and the reduced reference is used.
    in.reduced_reference = !(links.preload_preview_open && links.preload_preview_open(*c));
  }
  if (m) {
    in.media_width = m->width;
    in.media_height = m->height;
    // Captures the bare medium pointer, so the result must not be kept beyond the life of the
    // medium; the callers here use it at once.
    in.translation_factors = [m](double p, double q) {
      const std::pair<double, double> f = m->get_texcoords(static_cast<float>(p), static_cast<float>(q));
      return std::array<double, 2>{f.first, f.second};
    };
  }
  in.scale = scale_slider.getValue();
  in.scale_xy = scale_xy_slider.getValue();
  in.rotation = rotation_slider.getValue();
  in.translate_x = translation_x_slider.getValue();
  in.translate_y = translation_y_slider.getValue();
  in.aspect_mode = aspect_mode.selected;
  // Indices 0 to 3 are the fixed modes. From 4 on the whole line goes along, such as "0, 0, 1920,
  // 1080 / FHD 1".
  if (in.aspect_mode >= 4 && in.aspect_mode < static_cast<int>(aspect_mode_names.size()))
    in.preset = std::string(aspect_mode_names[in.aspect_mode].utf8_str());
  in.tiling = tiling_mode.selected;
  in.position = {position_x.value, position_y.value, size_x.value, size_y.value};
  return in;
}

// Leaves the clip's texture bound with the wrap modes that the tiling asks for, and returns its
// name.
uint32_t zvr_layer::bind_clip_texture() {
  zvr_clip& c = *clip;  // "Null pointer" without a clip
  const uint32_t name = c.output_texture;
  // The default texture is returned but not bound; a caller that needs it bound has to do so
  // itself.
  if (name == 0) return zvr_globalmediacache::default_texture;
  glBindTexture(GL_TEXTURE_2D, name);
  const t_layer_transform wrap = layer_texture_transform(transform_input());
  // Acts on the texture bound above, so the order matters; 0 means that the wrap mode stays as it
  // is.
  if (wrap.wrap_s != 0) glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, static_cast<GLfloat>(wrap.wrap_s));
  if (wrap.wrap_t != 0) glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, static_cast<GLfloat>(wrap.wrap_t));
  return name;
}

// Writes a column-major matrix, the identity without a clip or medium. It is not a mere getter: it
// binds the clip's texture and may change the position controls.
void zvr_layer::get_texture_matrix(float matrix[16]) {
  static constexpr float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  const zvr_clip* c = clip.get();
  if (!c || !c->media) {
    std::copy(identity, identity + 16, matrix);
    return;
  }
  bind_clip_texture();
  const t_layer_transform t = layer_texture_transform(transform_input());
  // A preset with four numbers takes over the position controls on every call.
  if (t.preset_position) {
    // The matrix was computed before this, so the values set here enter the next call's input.
    set_position_clamped(position_x, t.preset_position->x);
    set_position_clamped(position_y, t.preset_position->y);
    set_position_clamped(size_x, t.preset_position->width);
    set_position_clamped(size_y, t.preset_position->height);
  }
  if (!c->direct_picture) {
    std::copy(t.matrix.begin(), t.matrix.end(), matrix);
    return;
  }
  // The clip shows its medium's texture: from the layer's picture
  // coordinates on into that texture's.
  const std::array<float, 16>& d = c->output_texture_matrix;
  // Column-major product d * t, so the layer's transform applies first. If t shifts x by 0.2 and d
  // halves x, the shift in the result, matrix[12], is 0.1.
  for (int col = 0; col < 4; ++col)
    for (int row = 0; row < 4; ++row) {
      float sum = 0.0f;
      for (int k = 0; k < 4; ++k) sum += d[k * 4 + row] * t.matrix[col * 4 + k];
      matrix[col * 4 + row] = sum;
    }
}

std::array<float, 16> zvr_layer::get_texture_matrix() {
  std::array<float, 16> m{};
  get_texture_matrix(m.data());
  return m;
}

// The picture comes first and the outline and pivots after it. A null batch makes the layer bind
// its own texture and compute its own matrix.
void zvr_layer::draw() {
  draw_view_picture(nullptr, 0, nullptr);
  draw_without_picture();
}

bool zvr_layer::has_view_picture() const {
  const zvr_clip* c = clip.get();
  return c && c->output_texture != 0 && c->output_texture != zvr_globalmediacache::default_texture;
}

bool zvr_layer::shows_picture() const {
  const zvr_clip* c = clip.get();
  // has_view_picture also proves that the clip exists, so it must be tested before c is used.
  if (!has_view_picture() || !c->media) return false;
  return c->media->decode_state() == zvr_cached_media::t_decode_state::ready;
}

// The picture's place comes from the window box alone (screen_rect, as the
// last frame laid it out), so it needs no model-view of the caller's.
void zvr_layer::draw_view_picture(textured_quad_batch* batch, int index, const float* texture_matrix) {
  // Leaves before any matrix is touched, so the pushes and pops below stay balanced.
  if (!has_view_picture()) return;
  matrix_translate(0.0f, 0.0f, 0.01f);
  matrix_mode(GL_MODELVIEW);
  matrix_push();
  matrix_mode(GL_TEXTURE);
  matrix_push();
  matrix_mode(GL_MODELVIEW);
  int rw = 0, rh = 0;
  // With a batch, the caller supplies the texture matrix and the index; no texture is bound here.
  if (batch) {
    zvr_get_render_size(rw, rh);
    matrix_mode(GL_TEXTURE);
    matrix_load_array(texture_matrix);
    matrix_mode(GL_MODELVIEW);
    draw_texture_fitted(*batch, index, rw, rh, screen_rect);
  } else {
    const uint32_t texture = bind_clip_texture();
    float m[16];
    get_texture_matrix(m);
    zvr_get_render_size(rw, rh);
    // The callback refers to the local matrix, so it may only be called during this call.
    draw_texture_fitted(rw, texture, rh, screen_rect, [&m] {
      matrix_mode(GL_TEXTURE);
      matrix_load_array(m);
      matrix_mode(GL_MODELVIEW);
    });
  }
  // Each stack is popped in its own mode, and model-view is left current for the translation back.
  matrix_mode(GL_TEXTURE);
  matrix_pop();
  matrix_mode(GL_MODELVIEW);
  matrix_pop();
  matrix_translate(0.0f, 0.0f, -0.01f);
}

void zvr_layer::draw_without_picture() {
  // A change of blend mode is noticed here, whichever way it was made; the track hears of it once
  // per change.
  if (blend_mode.selected != last_blend_index) {
    last_blend_index = blend_mode.selected;
    mark_track_stale();
  }
  matrix_translate(0.0f, 0.0f, 0.01f);
  gl_set_color(transparent_black);
  zvr_widget::draw();
  gl_set_color(outline_grey);
  glBegin(GL_LINE_LOOP);
  glVertex2f(box.x1, box.y1);
  glVertex2f(box.x2, box.y1);
  glVertex2f(box.x2, box.y2);
  glVertex2f(box.x1, box.y2);
  glEnd();
  gl_set_color(pivot_orange);
  pivot_right.draw_pivot(false, 9.0f, 9.0f);
  pivot_left.draw_pivot(false, 9.0f, 9.0f);
  matrix_translate(0.0f, 0.0f, -0.01f);
}

// Draws the controls from the top of the box downwards. Each row moves the outer matrix on by its
// height, so the order of the rows is the order of the code; the inner pushes keep sideways moves
// from shifting later rows.
void zvr_layer::draw_panel() {
  bool affect_preload = true;
  {
    SingletonAccessor<zvr_config> cfg;
    affect_preload = cfg->get_bool("/windows/misc/", "layer_affect_preload", true);
  }
  // The Reset button's height also serves as the height of the choice and position rows.
  const float h = reset_button.get_height();
  matrix_push();
  matrix_translate(0.0f, box.y2 - box.y1, 0.01f);
  gl_set_color(control_grey);
  matrix_translate(0.0f, -h, 0.0f);
  matrix_push();
  reset_button.draw();
  if (!affect_preload) {
    matrix_translate(reset_button.get_width(), 0.0f, 0.0f);
    copy_button.draw();
  }
  matrix_pop();
  for (zvr_slider_ext* s : slider_list) {
    matrix_translate(0.0f, -s->get_height(), 0.0f);
    gl_set_color(control_grey);
    s->draw();
  }
  matrix_translate(0.0f, -h, 0.0f);
  matrix_push();
  gl_set_color(control_grey);
  blend_mode.draw();
  matrix_pop();
  matrix_translate(0.0f, -h, 0.0f);
  matrix_push();
  gl_set_color(control_grey);
  tiling_mode.draw();
  matrix_translate(tiling_mode.get_width(), 0.0f, 0.0f);
  aspect_mode.draw();
  matrix_pop();
  matrix_translate(0.0f, -h, 0.0f);
  matrix_push();
  for (zvr_intcontrol* c : position_list) {
    // Index 3 is "Pixelwise", the mode in which the position controls are shown. In other modes
    // the row stays empty, but the matrix still moves.
    if (aspect_mode.selected == 3) {
      gl_set_color(control_grey);
      c->draw();
    }
    matrix_translate(c->get_width(), 0.0f, 0.0f);
  }
  matrix_pop();
  matrix_pop();
}

void zvr_layer::use_preview_program(bool on) {
  if (!on) {
    // Sets program and texture to 0 instead of restoring what was current before.
    glUseProgram(0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, 0);
    return;
  }
  glUseProgram(preview_program ? preview_program->program() : 0);
  glActiveTexture(GL_TEXTURE0);
  // bind_clip_texture throws without a clip, hence the test.
  const uint32_t texture = clip.get() ? bind_clip_texture() : zvr_globalmediacache::default_texture;
  // Needed for the default texture, which bind_clip_texture returns without binding.
  glBindTexture(GL_TEXTURE_2D, texture);
  float m[16];
  get_texture_matrix(m);
  // Uniforms go to the current program, so this has to follow glUseProgram. The sampler gets 0 for
  // texture unit 0.
  if (preview_program && preview_program->valid()) {
    glUniform1i(preview_program->get_uniform_location("layer_texture"), 0);
    glUniform1f(preview_program->get_uniform_location("opacity"), opacity());
    glUniformMatrix4fv(preview_program->get_uniform_location("layer_transform_matrix"), 1, GL_FALSE, m);
  }
}

// Without a clip the preview keeps its last picture. The texture's own matrix is passed only when
// the clip shows its medium's texture directly; other output textures are drawn as they are.
void zvr_layer::update_preview(int32_t width, int32_t height, bool use_program) {
  const zvr_clip* c = clip.get();
  if (!c) return;
  render_preview(c->output_texture, *this, width, height, use_program,
                 c->direct_picture ? c->output_texture_matrix.data() : nullptr);
}

void zvr_layer::raise_clip_in_editor() {
  if (clip.get() && layer_links().raise_clip) layer_links().raise_clip(clip);
}

std::vector<std::string> t_layer_links::unfilled() const {
  // Adding or removing a hook changes the size of the struct and stops the build here until the
  // number and the list below are brought up to date.
  static_assert(sizeof(t_layer_links) == link_table_size(12), "every entry is listed here");
  return unfilled_link_entries({
      link_entry("remove_layer", remove_layer),
      link_entry("clear_active_track", clear_active_track),
      link_entry("raise_clip", raise_clip),
      link_entry("new_clip", new_clip),
      link_entry("duplicate_clip", duplicate_clip),
      link_entry("preload_clip", preload_clip),
      link_entry("preload_file_version", preload_file_version),
      link_entry("preload_preview_open", preload_preview_open),
      link_entry("preload_layer", preload_layer),
      link_entry("forget_launched_layer", forget_launched_layer),
      link_entry("widget_path", widget_path),
      link_entry("send_midi_feedback", send_midi_feedback),
  });
}
