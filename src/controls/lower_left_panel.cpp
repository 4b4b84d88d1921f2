/*
 * Gathers tempo, audio levels and status text from several sources and turns them into what the
 * panel shows. Audio and MIDI threads leave their data in atomics or under `beat_mutex`;
 * `run_routes` picks up the channel levels and advances the beat phase, while `draw` refreshes the
 * status line. `get_bpm` chooses the tempo source from the configuration at every call. The
 * program-wide pointer has a lock of its own, so that destruction waits for a thread still using
 * the panel.
 */
#include "controls/lower_left_panel.h"

#include <cfloat>
#include <cmath>

#include <GL/glew.h>
#include <wx/translation.h>

#include "controls/control_drawing.h"
#include "controls/tempo_detector.h"
#include "core/canvas_mouse.h"
#include "core/config.h"
#include "core/gl_state_cache.h"
#include "core/matrix_stack.h"
#include "core/process_state.h"
#include "core/singleton.h"
#include "widgets/status_line.h"
#include "widgets/widget_registry.h"

namespace {

// The program-wide pointer and the lock under which other threads use the
// panel and the destructor empties it.
std::mutex& panel_access_mutex() {
  static std::mutex m;
  return m;
}
// Written by the start-up and the destructor under panel_access_mutex; read by
// the main thread freely and by other threads under the lock.
std::atomic<zvr_linksunten*>& panel_pointer() {
  static std::atomic<zvr_linksunten*> p{nullptr};
  return p;
}

int beat_detection_type() {
  SingletonAccessor<zvr_config> cfg;
  return cfg->get_int("/generators/", "beatdetectiontype", 0);
}

}  // namespace

zvr_linksunten* zvr_get_linksunten() { return panel_pointer().load(); }

void zvr_set_linksunten(zvr_linksunten* panel) {
  std::lock_guard<std::mutex> lock(panel_access_mutex());
  panel_pointer().store(panel);
}

// The lock is held for the whole of `use` and is not recursive: calling this function or
// `zvr_set_linksunten` from inside `use` would deadlock.
bool zvr_with_linksunten(const std::function<void(zvr_linksunten&)>& use) {
  std::lock_guard<std::mutex> lock(panel_access_mutex());
  zvr_linksunten* panel = panel_pointer().load();
  if (!panel) return false;
  use(*panel);
  return true;
}

zvr_linksunten::zvr_linksunten() {
  set_label(wxGetTranslation("deletion area - drop items here to delete"));
  for (std::atomic<float>& v : band_values) v.store(1.0f);

  SingletonAccessor<zvr_config> cfg;
  if (cfg->get_bool("/generators/", "openaudioanalyzer", true)) {
    auto damp = std::make_unique<zvr_slider>();
    damp->set_label(wxGetTranslation("audiodampcontroller"));
    damp->set_name("/zvr/audiochannel/dampcontroller");
    damp->setValue(static_cast<float>(cfg->get_double("/generators/", "dampvalue", 0.5)));
    damp_value.store(damp->getValue());
    audio_sliders.push_back(std::move(damp));
    const int channels = cfg->get_int("/generators/", "audiocontrols", 16);
    for (int i = 0; i < channels; ++i) {
      auto channel = std::make_unique<zvr_slider>();
      channel->set_label(wxString::Format("audio channel %d / shift-drag to create link", i));
      channel->set_name(wxString::Format("/zvr/audiochannel%d", i));
      audio_sliders.push_back(std::move(channel));
    }
  }
  // Atomics cannot be moved, so the vector gets its final size here and never grows. The damp
  // controller takes no level: 17 sliders give 16 entries. The test for empty keeps `size() - 1`
  // from wrapping around.
  pending_levels = std::vector<std::atomic<float>>(audio_sliders.empty() ? 0 : audio_sliders.size() - 1);
  for (std::atomic<float>& level : pending_levels) level.store(-1.0f);

  beat_slider.set_name("/zvr/beatslider");
  beat_button.set_name("/zvr/beatbutton");
  beat_circle.set_name("/zvr/beatcircle");
  beat_button.set_label(wxGetTranslation("beat tap button.(counts mouseup AND mousedown)"));
  // The index 1 given here is the one `child_changed` tests to recognise a tap.
  beat_button.set_parent(zvr_wptr<zvr_widget>(this), 1);

  // The sink captures `this`, so the destructor has to replace it before the panel is gone.
  zvr_set_status_line_sink([this](const wxString& status_text) { status_button.text = status_text; });
  if (g_widgetregistry) g_widgetregistry->add_to_update_set(zvr_wptr<zvr_widget>(this));
}

zvr_linksunten::~zvr_linksunten() {
  {
    // Emptying the pointer comes first and waits for a running `use`; from then on no other thread
    // reaches the members torn down below. The block frees the lock before the slower clean-up. A
    // panel that is not the registered one leaves the pointer alone.
    std::lock_guard<std::mutex> lock(panel_access_mutex());
    if (panel_pointer().load() == this) panel_pointer().store(nullptr);
  }
  zvr_set_status_line_sink(t_status_line_sink());
  zvr_tempo_detector::instance().destroy();
  if (!audio_sliders.empty()) {
    try {
      SingletonAccessor<zvr_config> cfg;
      cfg->set_double("/generators/", "dampvalue", audio_sliders.front()->getValue());
    } catch (...) {
      // The destructor lets no error out; the sliders still go.
    }
    while (!audio_sliders.empty()) audio_sliders.pop_back();
  }
}

void zvr_linksunten::info(wxString& text) {
  text = "[ " + text + " ]";
  status_button.text = text;
}

float zvr_linksunten::frame_rate_of(const std::vector<double>& frame_times) {
  if (frame_times.size() < 2) return 0.0f;
  const double span = frame_times.back() - frame_times.front();
  if (std::fabs(span) < DBL_EPSILON) return 0.0f;
  // n times enclose n - 1 frames: the times 0, 20 and 40 ms give 2 * 1000 / 40 = 50 frames per
  // second.
  return static_cast<float>(static_cast<double>(frame_times.size() - 1) * 1000.0 / span);
}

// The sources differ when they have nothing to measure. Audio sets `bpm` to 0, taps keep the last
// `bpm` until six have come in, and MIDI clock returns 0 but leaves `bpm` as it was.
float zvr_linksunten::get_bpm() {
  switch (beat_detection_type()) {
    case 0: {
      zvr_tempo_detector& detector = zvr_tempo_detector::instance();
      std::lock_guard<std::recursive_mutex> lock(detector.mutex());
      const float tempo = detector.exists() ? detector.tempo() : 0.0f;
      bpm = std::fabs(tempo) >= FLT_EPSILON ? tempo : 0.0f;
      break;
    }
    case 1:
      if (taps.size() >= 6) {
        // The mean gap depends only on the first and last tap: six taps over 2500 ms give 500 ms,
        // hence 120 BPM.
        const float mean = (taps.back() - taps.front()) / static_cast<float>(taps.size() - 1);
        // Taps within one frame have no spacing to measure.
        if (mean > 0.0f) bpm = 60000.0f / mean;
        // Dropping an old series leaves `bpm` in place, so the beat runs on at the tapped tempo.
        if (frame_time_ms - static_cast<int32_t>(taps.back()) > tap_timeout_ms) taps.clear();
      }
      break;
    case 2: {
      std::lock_guard<std::recursive_mutex> lock(beat_mutex);
      if (midi_clock_times.size() < midi_clock_entries) return 0.0f;
      float sum = 0.0f;
      for (std::size_t i = 1; i < midi_clock_entries; ++i) sum += midi_clock_times[i] - midi_clock_times[i - 1];
      // Clock times that do not advance carry no tempo.
      if (!(sum > 0.0f)) return 0.0f;
      // MIDI clock sends 24 ticks per quarter note, and 24 times enclose only 23 gaps, so the
      // constant is 60000 * 23 / 24. At 120 BPM the gaps add up to about 479.2 ms, which gives 120
      // after rounding to a whole number.
      bpm = std::floor(static_cast<float>(57500.0f / sum) + 0.5f);
      break;
    }
    default:
      break;
  }
  return bpm;
}

void zvr_linksunten::run_routes() {
  apply_channel_levels();
  if (!audio_sliders.empty()) damp_value.store(audio_sliders.front()->getValue());

  const float p = beat_slider.getValue();
  const float b = get_bpm();
  const int32_t t = frame_time_ms;
  // The slider itself stores the phase between frames, so a value set there from elsewhere is
  // carried on from. At 120 BPM a frame of 16 ms adds 16 * 2 * 0.001 = 0.032 of a beat.
  const float phase = static_cast<float>(t - last_frame_time) * (b / 60.0f) * 0.001f + p;
  last_frame_time = t;
  // Taking off the whole part keeps the phase from 0 up to 1 even when a long frame spans several
  // beats: 2.3 becomes 0.3.
  beat_slider.setValue(phase - std::floor(phase));
  beat_circle.setValue(beat_slider.getValue());
}

void zvr_linksunten::child_changed(float child_index, float /*value*/, float /*extra*/, float kind) {
  if (static_cast<int>(child_index) != 1 || static_cast<int>(kind) != 0) return;
  const int32_t t = frame_time_ms;
  // A tap long after the previous one starts a new series: averaging across
  // the pause would give a tempo nobody tapped.
  if (!taps.empty() && t - static_cast<int32_t>(taps.back()) > tap_timeout_ms) taps.clear();
  taps.push_back(static_cast<float>(t));
}

void zvr_linksunten::add_midi_clock_time(float time_ms) {
  std::lock_guard<std::recursive_mutex> lock(beat_mutex);
  midi_clock_times.push_back(time_ms);
  while (midi_clock_times.size() > midi_clock_entries) midi_clock_times.pop_front();
}

void zvr_linksunten::set_band_values(const float* values, std::size_t count) {
  if (!values) return;
  // Values past `band_count` are ignored; a shorter table leaves the remaining bands unchanged.
  for (std::size_t i = 0; i < count && i < band_count; ++i) band_values[i].store(values[i]);
}

float zvr_linksunten::get_band_value(std::size_t band) const {
  return band < band_count ? band_values[band].load() : 0.0f;
}

void zvr_linksunten::set_channel_levels(const float* levels, std::size_t count) {
  if (!levels) return;
  for (std::size_t i = 0; i < count && i < pending_levels.size(); ++i) pending_levels[i].store(levels[i]);
}

void zvr_linksunten::apply_channel_levels() {
  for (std::size_t i = 0; i < pending_levels.size(); ++i) {
    // Reading and clearing in one atomic step means a level stored by the audio thread at this
    // moment is either taken now or kept for the next frame. Of several levels stored between two
    // frames only the newest counts.
    const float level = pending_levels[i].exchange(-1.0f);
    // Zero is a real level, only negatives mean none. The offset of 1 skips the damp controller.
    if (level >= 0.0f) audio_sliders[i + 1]->setValue(level);
  }
}

void zvr_linksunten::draw() {
  modelview_scope keep;
  matrix_translate(0.0f, 0.0f, 0.01f);
  gl_set_color(0.2f, 0.2f, 0.2f, 1.0f);
  zvr_widget::draw();
  matrix_translate(0.0f, 0.0f, 0.01f);

  const wxPoint mouse = canvas_mouse_position();
  if (mouse.x <= 49 && canvas_height - mouse.y <= 199) {
    const float fps = frame_rate_of(recent_frame_times ? recent_frame_times() : std::vector<double>());
    status_button.text = wxString::Format(".zvr %3.2ffps", fps);
  }

  status_button.set_y2(0.25f);
  status_button.set_x2(get_width() - 3.0f);
  {
    // The status button is placed from the origin of an identity matrix, not relative to the
    // panel's own transform; the scope brings the panel's matrix back afterwards.
    modelview_scope identity;
    matrix_load_identity();
    gl_set_color(0.0f, 0.0f, 0.0f, 0.0f);
    status_button.draw();
  }

  zvr_tempo_detector& detector = zvr_tempo_detector::instance();
  const int32_t t = frame_time_ms;
  // `last_bpm_report` starts far in the past, so the first report need not wait out the interval.
  if (detector.stream_open() && t - last_bpm_report > bpm_report_interval_ms) {
    // `get_bpm` may take this same mutex again below, which works only because it is recursive.
    std::lock_guard<std::recursive_mutex> lock(detector.mutex());
    wxString report = wxString::Format("Auto BPM: %.2f", get_bpm());
    info(report);
    if (!detector.exists()) detector.create(detector.get_stream_rate());
    last_bpm_report = t;
  }
}
