// The renderer's volume slider per audio output channel: built when the
// audio manager's channel count changes, kept in the settings across
// rebuilds and restarts, and exchanged with the audio thread every frame
// (levels in, volumes out) one atomic float at a time.
#include <algorithm>
#include <memory>

#include <wx/intl.h>

#include "app/render.h"
#include "controls/audio_slider.h"
#include "controls/control_drawing.h"
#include "controls/transform_set.h"
#include "core/config.h"
#include "core/gl_state_cache.h"
#include "core/matrix_stack.h"
#include "core/singleton.h"
#include "media/audio_manager.h"

namespace {

constexpr float default_volume = 1.0f;
constexpr double slider_width_px = 6.0;
constexpr double slider_height_px = 40.0;
constexpr double slider_step_px = 9.0;

wxString volume_section(std::size_t channel) { return wxString::Format("/render/audiocontrol_%zu", channel); }

}  // namespace

void zvr_render::set_audio_channel_count(uint32_t n) {
  if (n == audio_sliders.size()) return;
  store_audio_volumes();
  while (!audio_sliders.empty()) audio_sliders.pop_back();  // last first
  // The deleted sliders' entries among the children, so the new ones are found by their labels.
  if (children)
    children->erase(std::remove_if(children->begin(), children->end(), [](const zvr_wptr<zvr_widget>& c) { return !c; }),
                    children->end());

  t_transformset linked;
  audio_sliders.reserve(n);
  for (uint32_t i = 0; i < n; ++i) {
    auto slider = std::make_unique<zvr_audioslider>();
    slider->set_box(0.0f, 0.0f, 1.0f, 1.0f);
    slider->setValue(default_volume);
    slider->setDefaultValue(default_volume);
    slider->set_label(wxGetTranslation("Audio Channel") + wxString::Format(" %u", i + 1));
    linked.insert(zvr_wptr<zvr_widget_transformset_member>(slider.get()));
    // "/zvr/render/Audio Channel N" for OSC, IO map lines and scripts.
    add_child(slider->label, zvr_wptr<zvr_widget>(slider.get()));
    audio_sliders.push_back(std::move(slider));
  }
  // Before linking, so that each slider takes its own stored value.
  load_audio_volumes();
  for (const std::unique_ptr<zvr_audioslider>& s : audio_sliders) s->set_transformset(linked);
}

void zvr_render::store_audio_volumes() {
  if (audio_sliders.empty()) return;
  SingletonAccessor<zvr_config> cfg;
  for (std::size_t i = 0; i < audio_sliders.size(); ++i)
    cfg->set_double(volume_section(i), "Volume", audio_sliders[i]->getValue());
}

void zvr_render::load_audio_volumes() {
  if (audio_sliders.empty()) return;
  SingletonAccessor<zvr_config> cfg;
  for (std::size_t i = 0; i < audio_sliders.size(); ++i) {
    const wxString section = volume_section(i);
    const double volume = cfg->get_double(section.utf8_str(), "Volume", default_volume);
    audio_sliders[i]->setValue(static_cast<float>(volume));
  }
}

void zvr_render::exchange_audio_channels() {
  // The start-up holds the lasting reference; without a manager there is no
  // stream, and none is opened from inside a frame.
  zvr_audiomanager* audio = Singleton<zvr_audiomanager>::request_existing();
  struct t_release {
    bool held;
    ~t_release() {
      if (held) Singleton<zvr_audiomanager>::release();
    }
  } release{audio != nullptr};

  const int32_t channels = audio ? std::max(0, audio->output_channel_count()) : 0;
  set_audio_channel_count(static_cast<uint32_t>(channels));
  if (audio_sliders.empty()) return;

  const double w = static_cast<double>(screen_rect.x2 - screen_rect.x1);
  const double h = static_cast<double>(screen_rect.y2 - screen_rect.y1);
  const double t = static_cast<double>(effects_toggle.screen_rect.y2 - effects_toggle.screen_rect.y1);
  const std::size_t n = audio_sliders.size();
  const std::size_t shown = std::min(n, static_cast<std::size_t>(channels));

  // The compositing pass has put the origin at the renderer's corner already.
  modelview_scope keep;
  z_offset_scope z;
  z.step(0.03f);
  scale_pixels(w - slider_step_px * static_cast<double>(n), h - t - 43.0);
  for (std::size_t i = 0; i < shown; ++i) {
    zvr_audioslider& slider = *audio_sliders[i];
    const int channel = static_cast<int>(i);
    slider.level = audio->level(channel);
    {
      modelview_scope one;
      slider.scale_pixels(slider_step_px * static_cast<double>(i), 0.0);
      slider.scale_to_pixels(slider_width_px, slider_height_px);
      gl_set_color(0.45f, 0.45f, 0.45f, 1.0f);
      slider.draw();
    }
    audio->set_gain(channel, slider.getValue());
  }
}
