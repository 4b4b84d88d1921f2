// The output renderer's structure: its controls and their defaults,
// construction and teardown, and its answers to children, OSC, values and
// preview requests. Drawing lives in render_composite.cpp and
// render_panel.cpp, persistence in render_xml.cpp, the audio channel
// sliders in render_audio.cpp.
#include "app/render.h"

#include <cmath>
#include <cstdlib>
#include <stdexcept>

#include <oscpack/osc/OscReceivedElements.h>
#include <wx/intl.h>
#include <wx/menu.h>

#include "app/menu_ids.h"
#include "app/zvr_app.h"
#include "controls/audio_slider.h"
#include "core/config.h"
#include "core/process_state.h"
#include "core/singleton.h"
#include "effects/effect_base.h"
#include "effects/effect_manager.h"
#include "keystone/grabber_creation.h"
#include "platform/frame_publisher.h"
#include "show/track_manager.h"

// Set as the last step of the constructor and cleared by the destructor.
zvr_render* g_render = nullptr;

namespace {

// Child ids the children report in child_changed.
constexpr int32_t effects_toggle_id = 0;
constexpr int32_t transforms_toggle_id = 1;
constexpr int32_t view_toggle_id = 2;
constexpr int32_t runtime_id = 3;
constexpr int32_t reset_id = 5;
constexpr int32_t opacity_id = 6;
constexpr int32_t translation_x_id = 7;
constexpr int32_t translation_y_id = 8;
constexpr int32_t scale_id = 9;
constexpr int32_t scaleratio_id = 10;
constexpr int32_t effect_choice_id = 11;
constexpr int32_t rotation_id = 12;
constexpr int32_t add_grabber_id = 13;

// The neutral final transforms, as value and default value.
struct t_transform_default {
  // A pointer to member, so one constant table serves whichever renderer is passed in.
  zvr_slider_ext zvr_render::*slider;
  float value;
};
// Values are fractions of the slider's range, not range units. Scale 0.2 of 0 to 500 is 100, and
// apply_final_transform turns it into 5 x 0.2 = 1; translation 0.5 of -1 to 1 is 0, from 2 x 0.5 -
// 1. Together they leave the picture unmoved, unturned and at its own size.
constexpr t_transform_default transform_defaults[] = {
    {&zvr_render::slider_rotation, 0.0f},     {&zvr_render::slider_translationY, 0.5f},
    {&zvr_render::slider_translationX, 0.5f}, {&zvr_render::slider_opacity, 1.0f},
    {&zvr_render::slider_scale, 0.2f},        {&zvr_render::slider_scaleratio, 0.5f},
};

void apply_transform_defaults(zvr_render& r) {
  for (const t_transform_default& d : transform_defaults) {
    zvr_slider_ext& s = r.*(d.slider);
    s.setValue(d.value);
    s.setDefaultValue(d.value);
  }
}

// A closed panel: the base setValue (no notification), the value the
// range gives for 0 held within that range.
void close_toggle(zvr_widget& toggle) {
  const double lo = toggle.value_low, hi = toggle.value_high;
  // With a range of -1 to 1 the result is 0.5; with 2 to 5 the zero is held at 2 and gives 0. An
  // empty range gives 0 instead of a division by zero.
  double z = 0.0;
  if (z < lo) z = lo;
  if (z > hi) z = hi;
  const double span = hi - lo;
  toggle.zvr_widget::setValue(span == 0.0 ? 0.0f : static_cast<float>((z - lo) / span));
}

}  // namespace

// May be called repeatedly: free accepts null, and the pointer is cleared after the first call.
void t_pixelbuffer::release() {
  std::free(data);
  data = nullptr;
  width = height = 0;
  format = 0x80E1;
}
void t_pixelbuffer::allocate(int32_t w, int32_t h) {
  // Old data goes first, also when the new size is refused. This resets the format too, so a
  // caller wanting another one sets it after allocating.
  release();
  if (w < 1 || h < 1) return;
  // Widened before multiplying, because a product of 32-bit ints could overflow: 30000 x 30000 x 4
  // is 3.6 billion. A 16 x 16 buffer takes 1024 bytes.
  data = static_cast<unsigned char*>(std::malloc(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4));
  width = w;
  height = h;
}

zvr_render::zvr_render() {
  // Checked before anything is registered, since the wipe data is read through this pointer
  // further down. A throw here leaves g_render and the published output untouched.
  if (!zvr_trackmanager::instance) throw std::runtime_error("Null pointer");
  const zvr_wptr<zvr_widget> self(this);

  set_name("/zvr/render");

  add_child("effect", zvr_wptr<zvr_widget>(&effect_choice));
  final_effect_name = "0-No-Effect";

  struct t_slider_setup {
    zvr_slider_ext& slider;
    const char* child_name;
    double low, high;
    int32_t id;
  };
  // The ids must match the constants child_changed compares against, and the names are the
  // children's names for outside control, so changing either breaks callers.
  const t_slider_setup sliders[] = {
      {slider_opacity, "Opacity", 0.0, 1.0, opacity_id},
      {slider_scale, "Scale", 0.0, 500.0, scale_id},
      {slider_scaleratio, "ScaleXY", 0.0, 1.0, scaleratio_id},
      {slider_translationX, "TranslationX", -1.0, 1.0, translation_x_id},
      {slider_translationY, "TranslationY", -1.0, 1.0, translation_y_id},
      {slider_rotation, "Rotation", 0.0, 360.0, rotation_id},
  };
  for (const t_slider_setup& s : sliders) {
    add_child(s.child_name, zvr_wptr<zvr_widget>(&s.slider));
    s.slider.value_low = s.low;
    s.slider.value_high = s.high;
    s.slider.set_parent(self, s.id);
  }

  // The order the panel shows, which differs from the setup table above; the spin control chain
  // follows it.
  transform_sliders = {zvr_wptr<zvr_slider_ext>(&slider_opacity),     zvr_wptr<zvr_slider_ext>(&slider_translationX),
                       zvr_wptr<zvr_slider_ext>(&slider_translationY), zvr_wptr<zvr_slider_ext>(&slider_scale),
                       zvr_wptr<zvr_slider_ext>(&slider_scaleratio),   zvr_wptr<zvr_slider_ext>(&slider_rotation)};
  for (std::size_t i = 0; i < transform_sliders.size(); ++i) {
    zvr_slider_ext& s = *transform_sliders[i];
    s.label_text = s.label;
    // Links each slider to the one after it, giving opacity to translationX and so on; the last is
    // not linked back to the first.
    if (i > 0) transform_sliders[i - 1]->chain_spinctrl(transform_sliders[i]);
  }

  reset_button.set_x2(6.0f);
  reset_button.text = wxGetTranslation("Reset");
  for (zvr_panel* p : {&effects_panel, &transforms_panel}) {
    p->show_scrollbar = false;
    p->fix_width = true;
    p->fix_height = true;
  }
  add_child("Reset", zvr_wptr<zvr_widget>(&reset_button));
  reset_button.set_parent(self, reset_id);

  view_toggle.set_parent(self, view_toggle_id);
  view_toggle.text = wxGetTranslation("Normal");
  runtime_display.set_parent(self, runtime_id);
  add_child("Runtime", zvr_wptr<zvr_widget>(&runtime_display));
  // "/zvr/render/keystone_add_grabber" f 8, 9 or 10, as the editor's Create Element
  // (the Art-Net and network grabbers with their dialog's defaults: a command cannot answer it).
  add_child("keystone_add_grabber", zvr_wptr<zvr_widget>(&add_grabber_receiver));
  add_grabber_receiver.set_parent(self, add_grabber_id);

  apply_transform_defaults(*this);

  effect_choice.set_x2(20.0f);
  effect_choice.shown_text.set_x2(19.0f);
  // The effect manager may not exist yet, and then the choice gets no list.
  effect_choice.set_elements(g_effectmanager ? &g_effectmanager->effect_names : nullptr);
  effect_choice.set_visible_rows(12);
  effect_choice.set_parent(self, effect_choice_id);

  // Above 0.5, draw() previews the picture after the final effect; otherwise it shows the plain
  // composite.
  preview_effect_check.setValue(1.0f);
  preview_effect_label.text = wxGetTranslation("Preview Final Effect");
  preview_effect_label.set_x2(19.9f - preview_effect_check.get_width());

  effects_toggle.set_parent(self, effects_toggle_id);
  transforms_toggle.set_parent(self, transforms_toggle_id);

  // The wipe code and names are copied here; draw() builds the program from these copies on the
  // first frame, as rebuild_program starts out true.
  const zvr_trackmanager& tracks = *zvr_trackmanager::instance;
  wipe_source = tracks.wipe_mode_code;
  wipe_modes = tracks.wipe_mode_names;

  {
    // Read once: a change takes effect at the next start.
    SingletonAccessor<zvr_config> cfg;
    if (cfg->get_bool("/media/virtual/", "start_syphon_server", false)) {
      const wxString server_name = cfg->get_string("/media/virtual/", "syphon_server_name", "Zorvander");
      syphon_server = make_frame_publisher(std::string(server_name.utf8_str()));
    }
  }

  // Both globals are set last, so an exception earlier in the constructor cannot leave them
  // pointing at a half-built renderer.
  zvr_set_render_output(&output);
  g_render = this;
}

zvr_render::~zvr_render() {
  // Going to zero channels writes the present volumes to the settings before the sliders are
  // destroyed, and takes their entries out of the children.
  set_audio_channel_count(0);
  // Cleared only when still pointing here, so a renderer that registered itself later keeps its
  // place.
  if (g_render == this) g_render = nullptr;
  if (zvr_render_output() == &output) zvr_set_render_output(nullptr);
  // Effects are asked for parameter widgets with this renderer as owner, so each one is told to
  // drop that owner while the object still exists.
  if (g_effectmanager) {
    const zvr_wptr<zvr_widget> self(this);
    for (zvr_effectbase* effect : g_effectmanager->effects) effect->forget_owner(self);
  }
  if (syphon_server) syphon_server->stop();
}

// Ids and kinds arrive as floats and are truncated to integers for the comparisons.
void zvr_render::child_changed(float child_id, float, float, float kind_value) {
  const int32_t child = static_cast<int32_t>(child_id);
  const int32_t kind = static_cast<int32_t>(kind_value);

  if (child == add_grabber_id && kind == 4) {
    // The type is taken from the receiver's pending value and rounded, so 8.9999 means 9 where
    // truncation would give 8.
    zvr_create_grabber(keystone_elements, static_cast<int32_t>(std::lround(add_grabber_receiver.pending_value)),
                       false);
    return;
  }
  if (kind == 1) {
    switch (child) {
      case effects_toggle_id:
        // The two panels share one place, so a change of one toggle closes the other. Closing
        // sends no notification, which keeps the two cases from calling each other in turn.
        close_toggle(transforms_toggle);
        break;
      case transforms_toggle_id:
        close_toggle(effects_toggle);
        break;
      case view_toggle_id:
        // The same 0.5 threshold by which draw() picks the keystone picture for the preview, so
        // label and picture agree.
        view_toggle.text = wxGetTranslation(view_toggle.getValue() > 0.5f ? "Keystone" : "Normal");
        break;
      case reset_id:
        apply_transform_defaults(*this);
        break;
      case effect_choice_id:
        // This name, not the choice's selection, is what draw() renders and what the parameter
        // lookups below use.
        final_effect_name = effect_choice.shown_text.text;
        break;
      default:
        break;
    }
  }

  // Outside the switch, because kinds other than 1 restart the count as well.
  if (child == runtime_id) {
    // A mouse click on the display reports 0 and 1 too, but with the pointer
    // over it; only values from IO, OSC and scripts restart the count.
    if (kind == 2 || ((kind == 0 || kind == 1) && runtime_display.get_hover_time() == 0))
      runtime_start = frame_time_ms;
  }
}

bool zvr_render::receive_osc(const osc::ReceivedMessage& message, const wxString& message_id) {
  if (message.ArgumentCount() == 0) return zvr_widget::receive_osc(message, message_id);
  // With a message id the first argument is skipped, so the word looked for comes second. The
  // count check above makes that step valid, and the end check below covers a message holding
  // nothing else. Case is ignored: "Preview" matches too.
  auto arg = message.ArgumentsBegin();
  if (!message_id.empty()) ++arg;
  if (arg != message.ArgumentsEnd() && arg->IsString() &&
      wxString::FromUTF8(arg->AsStringUnchecked()).IsSameAs("preview", false)) {
    send_preview(message, message_id);
    return true;
  }
  return zvr_widget::receive_osc(message, message_id);
}

void zvr_render::setValue(float v) {
  zvr_widget::setValue(v);
  // begin_output_target reads the master opacity from this slider, so a value set on the renderer
  // has to be copied there to show in the output.
  slider_opacity.setValue(v);
}

void zvr_render::refresh_preview(int32_t width, int32_t height, int32_t flag) {
  render_preview(tap_picture(), *this, width, height, flag != 0);
}

void zvr_render::update_preview(int32_t width, int32_t height, bool use_program) {
  refresh_preview(width, height, use_program ? 1 : 0);
}

// The renderer is passed as owner along with the effect name, so the result changes when another
// final effect is chosen.
zvr_wptr<zvr_widget> zvr_render::get_effect_param_widget(int32_t index) {
  if (!g_effectmanager) return {};
  return g_effectmanager->get_parameter_widget(final_effect_name, zvr_wptr<zvr_widget>(this), index);
}

zvr_wptr<zvr_widget> zvr_render::get_effect_color_widget(int32_t index) {
  if (!g_effectmanager) return {};
  return g_effectmanager->get_color_widget(final_effect_name, zvr_wptr<zvr_widget>(this), index);
}

uint32_t zvr_render::tap_picture() const {
  const zvrApp* app = zvr_app();
  const wxMenu* capture = app ? app->capture_menu() : nullptr;
  // A missing menu or item counts as ticked, so the picture before the keystone pass is the
  // fallback. The other picture is this frame's only after keystone_pass() has run, which is why
  // draw() calls output_taps() later.
  const wxMenuItem* item = capture ? capture->FindItem(zvr_menu_id::record_before_keystone) : nullptr;
  if (!item || item->IsChecked()) return output.output_texture;
  return keystone_texture;
}
