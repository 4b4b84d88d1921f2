#include "clips/clip.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

#include <tinyxml.h>
#include <wx/intl.h>

#include "clips/clip_links.h"
#include "controls/control_drawing.h"
#include "controls/integer_control.h"
#include "controls/lower_left_panel.h"
#include "core/float_compare.h"
#include "core/process_state.h"
#include "effects/effect_manager.h"
#include "media/cached_media.h"
#include "media/globalmediacache.h"
#include "media/media_kinds.h"

void zvr_clip::child_changed(float child_index_value, float value_sent, float, float kind_value) {
  const int32_t index = static_cast<int32_t>(child_index_value);
  const int32_t kind = static_cast<int32_t>(kind_value);
  const auto is = [kind](std::initializer_list<int32_t> kinds) {
    return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
  };

  switch (index) {
    case 0:
      if (kind == 1) toggle_play_pause();
      return;
    case 1:
      if (is({4, -1})) show_mode_label();
      return;
    case 2:
      if (is({4, -1, 1})) {
        apply_speed();
        publish_sync_values();
      } else if (kind == 0) {
        attach_spin_to(speed_slider, 0);
      }
      return;
    case 3:
      if (is({-1, 1})) {
        start_at_key_in();
      } else if (kind == 0) {
        attach_spin_to(keyin_slider, 1);
      } else if (kind == 4) {
        publish_sync_values();  // the key point moves, the position stays
      }
      return;
    case 4:
      if (is({-1, 1})) {
        cue_before_key_out();
      } else if (kind == 0) {
        attach_spin_to(keyout_slider, 1);
      } else if (kind == 4) {
        publish_sync_values();
      }
      return;
    case 5:
      if (is({4, -1, 1}))
        position_from_slider(kind);
      else if (kind == 0)
        attach_spin_to(position_indicator, 1);
      return;
    case 10:
    case 11:
    case 12:
    case 13:
      if (kind == 1) choose_effect_slot(index - 10);
      return;
    case 21:
    case 22:
      if (kind == 1) active_tab = index;
      return;
    case 23:
      if (kind == -2) create_settings_panel();
      return;
    case 24:
    case 25:
    case 26:
    case 27:
    case 28:
    case 29:
      if (kind == 1) choose_media(index);
      return;
    case 30:
      if (kind == 1 && g_globalmediacache && g_globalmediacache->show_file_dialog(true))
        open_file(g_globalmediacache->current_file.GetFullPath());
      return;
    case 32:
      // remove_clip deletes this clip: nothing may follow it here.
      if (kind == 1 && layers.empty() && clip_links().remove_clip) clip_links().remove_clip(zvr_wptr<zvr_clip>(this));
      return;
    case 33:
      if (kind == 1) reload_media();
      return;
    case 34:
      if (kind == 1) put_on_layer();
      return;
    case 36:
      if (kind == 19 && index_channel_control) {
        audio_channel = index_channel_control->value - 1;
        publish_sync_values();
      }
      return;
    case 37:
      if (is({1, 2, -1}) && audio_fade_slider) {
        const zvr_slider& fade = *audio_fade_slider;
        const float lo = static_cast<float>(fade.value_low);
        const float hi = static_cast<float>(fade.value_high);
        audio_fade = static_cast<double>(lo + (hi - lo) * fade.getValue());
        publish_sync_values();
      }
      return;
    case 38:
      if (kind == 20) take_spin_entry();
      return;
    case 39:
      if (kind == 1) copy_position_to_key();
      return;
    case 40:
    case 41:
    case 42:
    case 43:
      if (kind == 4) set_colour_correction(index - 40, value_sent);
      return;
    case 44:
      if (kind == 4) select_effect_bank(value_sent);
      return;
    case 45:
    case 46:
      if (kind == 4) open_media_library_entry();
      return;
    default:
      return;
  }
}

void zvr_clip::toggle_play_pause() {
  if (play_button.toggle_state) {
    mode_slider.setValue(paused_mode_value);
    return;
  }
  const float v = static_cast<float>(mode_slider.getValue());
  if (!fp_eq(v, 0.0f) && !fp_eq(v, 1.0f)) paused_mode_value = v;
  mode_slider.setValue(0.0f);
  focus_spin_on_position();
}

void zvr_clip::show_mode_label() {
  mode_slider.set_label("Mode:" + mode_name_of(static_cast<float>(mode_slider.getValue())));
  wxString text = mode_slider.label;
  zvr_with_linksunten([&text](zvr_linksunten& panel) { panel.info(text); });
}

void zvr_clip::attach_spin_to(zvr_slider& slider, int32_t display_mode) {
  const float frame_ms = media ? media->frame_time.load() : 1.0f;
  speed_spin.attach(zvr_wptr<zvr_widget>(&slider), frame_ms, display_mode);
}

void zvr_clip::focus_spin_on_position() {
  attach_spin_to(position_indicator, 1);
  const t_rect4f& r = speed_spin.screen_rect;
  t_widget_mouse_event press{};
  press.window_width = canvas_width.load();
  press.window_height = canvas_height.load();
  press.x = static_cast<int32_t>(r.x1 + 0.2f * (r.x2 - r.x1));
  press.y = static_cast<int32_t>(r.y1 + 0.5f * (r.y2 - r.y1));
  press.rect_x1 = r.x1;
  press.rect_y1 = r.y1;
  press.rect_x2 = r.x2;
  press.rect_y2 = r.y2;
  press.kind = 0;
  press.button = 0;
  speed_spin.on_mouse(press);
}

void zvr_clip::start_at_key_in() {
  const float k = static_cast<float>(keyin_slider.getValue());
  position_indicator.setValue(k);
  position = k;
  seek_to_position();
}

void zvr_clip::position_from_slider(int32_t kind) {
  double p = position_slider.getValue();
  if (fp_eq(p, position)) return;
  // A seek writes the reached position to the indicator and then to this
  // slider, whose report must not start a second seek (a medium landing
  // beside the asked frame would move on by another step each time).
  if (kind == 4 && fp_eq(static_cast<float>(p), static_cast<float>(position_indicator.getValue()))) return;
  // The master's position, mirrored each frame: a seek each time would show
  // key frames; the updates move this clip toward it instead.
  if (kind == 4 && follow_mirrored_position(p)) return;
  followed.reset();
  const double key_in = keyin_slider.getValue();
  const double key_out = keyout_slider.getValue();
  if (p > key_out)
    p = key_out;
  else if (p < key_in)
    p = key_in;
  position_indicator.setValue(static_cast<float>(p));
  position = p;
  seek_to_position();
}

void zvr_clip::choose_effect_slot(int32_t slot) {
  active_effect_slot = slot;
  if (effect_choices.empty()) return;
  for (const zvr_wptr<zvr_choice2>& choice : effect_choices)
    if (!choice) return;
  const wxArrayString before = effect_names;
  effect_names.Clear();
  effect_names.Add(effect_choices.front()->shown_text.text);
  for (std::size_t k = 1; k < effect_choices.size(); ++k) {
    const wxString& name = effect_choices[k]->shown_text.text;
    if (name != "0-No-Effect") effect_names.Add(name);
  }
  // A slave applies parameters only to the effects its clip has: it needs
  // the master's new chain first.
  if (effect_names != before && clip_links().effects_changed) clip_links().effects_changed(*this);
}

void zvr_clip::choose_media(int32_t index) {
  zvr_wptr<zvr_choice2>* const choices[] = {&movie_choice, &live_choice, &flash_choice,
                                            &picture_choice, &text_choice, &richtext_choice};
  const zvr_wptr<zvr_choice2>& choice = *choices[index - 24];
  if (!choice || !g_globalmediacache) return;
  const wxString name = choice->shown_text.text;
  // The rich-text choice edits a rich-text medium in place.
  if (index == 29 && media && media->get_type() == media_kind::rich_text) {
    const t_media_kinds& kinds = media_kinds();
    if (kinds.edit_richtext) kinds.edit_richtext(media, wxGetTranslation("Edit Richtext"));
    release_preview_texture();
    return;
  }
  zvr_cached_media* found = g_globalmediacache->get_media(name, false, false);
  if (index >= 28 && !found) return;  // text: a cancelled or failed text keeps the medium
  set_media(found, true);
  if (index == 29) release_preview_texture();
}

void zvr_clip::reload_media() {
  if (!media || !g_globalmediacache) return;
  // The use lock too: a reload destroys the old medium object (a still
  // picture is rebuilt in its place, anything else retired) and no cache
  // pass may work with it meanwhile.
  std::lock_guard<std::recursive_mutex> map_lock(zvr_globalmediacache::media_map_mutex());
  std::lock_guard<std::recursive_mutex> use_lock(zvr_globalmediacache::media_use_mutex());
  const wxString path = media->filename.GetFullPath();
  zvr_globalmediacache::t_media_map& map = zvr_globalmediacache::media_map();
  if (map.find(path) == map.end()) return;

  // Every clip that shows the medium lets go of it before the reload and
  // takes the fresh entry after it, so no clip keeps a pointer into the
  // destroyed object or stays unregistered with the rebuilt one.
  std::vector<zvr_wptr<zvr_clip>> users;
  users.emplace_back(this);
  for (const auto& user : media->user_clips)
    if (user.second && user.first != this) users.push_back(user.second);
  if (media->is_reloadable()) {
    for (const zvr_wptr<zvr_clip>& user : users)
      if (user) user->set_media(nullptr, false);
    g_globalmediacache->get_media(path, false, true);
  }
  const auto entry = map.find(path);
  zvr_cached_media* const fresh = entry != map.end() ? entry->second : nullptr;
  for (const zvr_wptr<zvr_clip>& user : users)
    if (user) user->set_media(fresh, false);
}

void zvr_clip::put_on_layer() {
  const t_clip_links& links = clip_links();
  if (!links.place_clip) return;
  const zvr_wptr<zvr_layer> layer = links.place_clip(*this, -33, -33);
  if (layer && links.start_fade_in) links.start_fade_in(layer, -33);
}

void zvr_clip::take_spin_entry() {
  const zvr_widget* target = speed_spin.target.get();
  if (target == &position_indicator) {
    const float p = static_cast<float>(position_indicator.getValue());
    position_indicator.setValue(p);
    position = p;
    if (keyin_slider.getValue() > p) keyin_slider.setValue(p);
    if (p <= keyout_slider.getValue()) {
      seek_to_position();
    } else {
      keyout_slider.setValue(p);
      cue_before_key_out();
    }
  } else if (target == &keyin_slider) {
    start_at_key_in();
  } else if (target == &keyout_slider) {
    cue_before_key_out();
  }
}

void zvr_clip::copy_position_to_key() {
  if (copy_choice.shown_text.text == wxGetTranslation("Copy to Key In")) {
    keyin_slider.setValue(static_cast<float>(position));
    publish_sync_values();
  } else {
    keyout_slider.setValue(static_cast<float>(position));
    cue_before_key_out();
  }
  focus_spin_on_position();
}

void zvr_clip::set_colour_correction(int32_t parameter, float received) {
  if (!g_effectmanager) return;
  const zvr_wptr<zvr_widget> widget =
      g_effectmanager->get_parameter_widget("sys_visual_finalizer", zvr_wptr<zvr_widget>(this), parameter);
  if (!widget) return;
  widget->setValue(received);
  finalizer_enabled = true;
}

void zvr_clip::select_effect_bank(float received) {
  float v = received;
  if (v < 1.0f) v *= io_media_factor();
  const float s = static_cast<float>(effect_choices.size());
  const float x = v > s ? s : std::max(0.0f, v);
  if (std::fabs(x) < k_float_tolerance)
    reset_effect_chain();
  else
    active_effect_slot = static_cast<int32_t>(x - 1.0f);
}

int32_t zvr_clip::effect_slot_index(const wxString& token) {
  create_settings_panel();
  long number = 0;
  int32_t index = -33;
  if (token.CmpNoCase("active") == 0)
    index = active_effect_slot;
  else if (token.ToLong(&number, 10))
    index = static_cast<int32_t>(number - 1);
  if (index >= 0 && index < static_cast<int32_t>(effect_choices.size())) return index;
  return -33;
}

int32_t zvr_clip::effect_index_of_slot(int32_t slot) const {
  if (slot < 0) return -1;
  const bool choices_made =
      !effect_choices.empty() &&
      std::all_of(effect_choices.begin(), effect_choices.end(), [](const zvr_wptr<zvr_choice2>& c) { return !!c; });
  if (choices_made && static_cast<std::size_t>(slot) < effect_choices.size()) {
    // A chain chosen on the slots leaves out the empty ones after the first
    // (choose_effect_slot): count the effects before this slot.
    const auto empty = [this](std::size_t k) { return effect_choices[k]->shown_text.text == "0-No-Effect"; };
    wxArrayString chosen;
    chosen.Add(effect_choices.front()->shown_text.text);
    for (std::size_t k = 1; k < effect_choices.size(); ++k)
      if (!empty(k)) chosen.Add(effect_choices[k]->shown_text.text);
    if (chosen == effect_names) {
      if (slot > 0 && empty(static_cast<std::size_t>(slot))) return -1;
      int32_t index = 0;
      for (int32_t k = 1; k < slot; ++k)
        if (!empty(static_cast<std::size_t>(k))) ++index;
      return slot == 0 ? 0 : index + 1;
    }
  }
  // A chain the slots do not show (loaded with a name they do not offer,
  // no panel yet) lies on the slots in order, as loading lays it out.
  return static_cast<std::size_t>(slot) < effect_names.size() ? slot : -1;
}

const wxString* zvr_clip::slot_effect_name(const wxString& token) {
  const int32_t slot = effect_slot_index(token);
  if (slot == -33) return nullptr;
  const int32_t index = effect_index_of_slot(slot);
  return index < 0 ? nullptr : &effect_names[static_cast<std::size_t>(index)];
}

zvr_wptr<zvr_widget> zvr_clip::get_effect_parameter_widget(const wxString& token, int32_t parameter) {
  const wxString* effect = slot_effect_name(token);
  if (!effect || !g_effectmanager) return {};
  return g_effectmanager->get_parameter_widget(*effect, zvr_wptr<zvr_widget>(this), parameter);
}

void zvr_clip::set_play_mode(const wxString& name) {
  const int found = play_mode_names().Index(name, true);
  if (found == wxNOT_FOUND) return;
  mode_slider.setValue(static_cast<float>(found) / 6.0f);
  child_changed(1.0f, 0.0f, 0.0f, -1.0f);
}

void zvr_clip::hold(bool on) {
  if (on) {
    held_mode = mode_name_of(static_cast<float>(mode_slider.getValue()));
    set_play_mode("stop");
  } else {
    set_play_mode(held_mode);
  }
}

void zvr_clip::copy_settings_from(zvr_clip& other) {
  set_media(other.media, false);
  keyin_slider.setValue(other.keyin_slider.getValue());
  keyout_slider.setValue(other.keyout_slider.getValue());

  const double other_speed = static_cast<double>(other.speed());
  if (other.is_oneshot() && fp_eq(other_speed, 0.0)) {
    // Stopped at the end of a one-shot run: the copy gets the speed it ran with.
    speed_slider.setValue(static_cast<float>((other.last_speed + 5.0) * 0.1));
    mode_slider.setValue(other.mode_slider.getValue());
  } else if (mode_name_of(static_cast<float>(other.mode_slider.getValue())) != "stop") {
    speed_slider.setValue(other.speed_slider.getValue());
    mode_slider.setValue(other.mode_slider.getValue());
  }

  position_indicator.setValue(static_cast<float>(other.position));
  position = other.position;
  currentFrame = other.currentFrame;

  // One name a slot, "0-No-Effect" for an empty one: a chain chosen on the
  // other's slots leaves its empty slots out, and laid on the copy's slots
  // in order it would move every effect after a gap one slot up.
  effect_names.Clear();
  const std::size_t slots = std::max(other.effect_choices.size(), other.effect_names.size());
  for (std::size_t k = 0; k < slots; ++k) {
    const int32_t index = other.effect_index_of_slot(static_cast<int32_t>(k));
    effect_names.Add(index < 0 ? wxString("0-No-Effect") : other.effect_names[static_cast<std::size_t>(index)]);
  }
  if (effect_names.empty()) effect_names.Add("0-No-Effect");
  for (std::size_t i = 0; i < effect_names.size(); ++i) {
    if (i < effect_choices.size() && effect_choices[i]) effect_choices[i]->select_string(effect_names[i]);
    if (!g_effectmanager) continue;
    TiXmlElement fx("fx");
    g_effectmanager->save_parameters(effect_names[i], zvr_wptr<zvr_widget>(&other), &fx);
    int32_t n = 0;
    for (const TiXmlElement* child = fx.FirstChildElement(); child; child = child->NextSiblingElement(), ++n)
      g_effectmanager->load_parameter(effect_names[i], zvr_wptr<zvr_widget>(this), n, child, frame_time_ms.load());
  }

  audio_channel = other.audio_channel;
  audio_fade = other.audio_fade;
  cascading_fade_toggle.setValue(other.cascading_fade_toggle.getValue() > 0.5f ? 1.0f : 0.0f);

  apply_speed();
  start_at_key_in();  // publishes what the decoder threads read
}

bool zvr_clip::media_has_frame() { return media && media->has_frame(zvr_wptr<zvr_widget>(this)); }
bool zvr_clip::is_oneshot() const { return mode_name_of(static_cast<float>(mode_slider.getValue())) == "oneshot"; }
