/*
 * Builds and tears down a clip, ties it to a medium and keeps its sliders, times and published
 * values in step. The constructor hooks up the member controls and finish_construction gives them
 * their starting values. A change of medium goes through set_media, which moves the registration
 * from the old medium to the new one and, when rewinding, hands over to seek_to_position. That
 * seeks the medium, writes the position it ended at to the controls, publishes it and reports the
 * move through the clip_links table. Detaching the last layer in attach_layer can delete the clip
 * itself.
 */
#include "clips/clip.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include <wx/intl.h>
#include <wx/utils.h>

#include "clips/clip_links.h"
#include "controls/integer_control.h"
#include "core/config.h"
#include "core/float_compare.h"
#include "core/link_entries.h"
#include "core/process_state.h"
#include "core/singleton.h"
#include "effects/effect_base.h"
#include "effects/effect_manager.h"
#include "media/cached_media.h"
#include "core/canvas_mouse.h"

namespace {

zvr_widget* clip_widget_view(zvr_clip* clip) { return clip; }

}  // namespace

// The table is made on the first call, so a unit can fill in its entries during static
// initialisation, whatever the order of the units.
t_clip_links& clip_links() {
  static t_clip_links links;
  return links;
}

wxArrayString& zvr_clip::play_mode_names() {
  static wxArrayString names;
  return names;
}

wxArrayString& zvr_clip::copy_choice_entries() {
  static wxArrayString entries;
  return entries;
}

// Splits the slider's range evenly among the names. With seven names 0.2 gives 1.4, so index 1,
// "loop". The cap at 0.99 keeps a full slider on the last name: 6.93 gives index 6. Negative
// values end at index 0, and an empty list gives an empty name.
wxString zvr_clip::mode_name_of(float mode_value) {
  const wxArrayString& names = play_mode_names();
  if (names.empty()) return wxString();
  const float n = static_cast<float>(names.size());
  const int index = static_cast<int>(n * std::min(mode_value, 0.99f));
  return names[static_cast<std::size_t>(std::clamp(index, 0, static_cast<int>(names.size()) - 1))];
}

// The first play state made fills the list shared by the clips, and later ones find it filled.
// "stop" stands at both ends, so slider values 0 and 1 both read as stop.
t_clip_playstate::t_clip_playstate() {
  wxArrayString& names = zvr_clip::play_mode_names();
  if (names.empty())
    for (const char* name : {"stop", "loop", "oneshot", "bounce", "jitter", "random", "stop"}) names.Add(name);
}

zvr_clip::zvr_clip() : zvr_pivot(false) {
  // Media see a clip only declared: this is how they view it as a widget.
  set_clip_widget_view(&clip_widget_view);
  scale = 1.0f;
  box = t_rect4f{-5.0f, -5.0f, 5.0f, 5.0f};
  settings_panel_built = false;
  output_texture = 0;
  last_render_frame = -33;

  // The controls added as children here are members of the clip and are reached under translated
  // names. The add and delete buttons, the speed spin, the settings panel and the copy choice get
  // a parent only.
  const zvr_wptr<zvr_widget> self_widget(this);
  add_child(wxGetTranslation("KeyIn"), zvr_wptr<zvr_widget>(&keyin_slider));
  add_child(wxGetTranslation("KeyOut"), zvr_wptr<zvr_widget>(&keyout_slider));
  add_child(wxGetTranslation("Position"), zvr_wptr<zvr_widget>(&position_slider));
  add_child(wxGetTranslation("Speed"), zvr_wptr<zvr_widget>(&speed_slider));
  add_child(wxGetTranslation("Mode"), zvr_wptr<zvr_widget>(&mode_slider));
  add_child(wxGetTranslation("Reset"), zvr_wptr<zvr_widget>(&play_button));
  add_child(wxGetTranslation("Red"), zvr_wptr<zvr_widget>(&red_receiver));
  add_child(wxGetTranslation("Green"), zvr_wptr<zvr_widget>(&green_receiver));
  add_child(wxGetTranslation("Blue"), zvr_wptr<zvr_widget>(&blue_receiver));
  add_child(wxGetTranslation("Blur"), zvr_wptr<zvr_widget>(&blur_receiver));
  add_child(wxGetTranslation("Effectbank"), zvr_wptr<zvr_widget>(&effectbank_receiver));
  add_child(wxGetTranslation("Folder"), zvr_wptr<zvr_widget>(&folder_receiver));
  add_child(wxGetTranslation("File"), zvr_wptr<zvr_widget>(&file_receiver));

  add_button.set_parent(self_widget, 34);
  delete_button.set_parent(self_widget, 32);
  keyin_slider.set_parent(self_widget, 3);
  keyout_slider.set_parent(self_widget, 4);
  position_slider.set_parent(self_widget, 5);
  speed_slider.set_parent(self_widget, 2);
  mode_slider.set_parent(self_widget, 1);
  play_button.set_parent(self_widget, 0);
  red_receiver.set_parent(self_widget, 40);
  blue_receiver.set_parent(self_widget, 42);
  green_receiver.set_parent(self_widget, 41);
  blur_receiver.set_parent(self_widget, 43);
  effectbank_receiver.set_parent(self_widget, 44);
  file_receiver.set_parent(self_widget, 45);
  folder_receiver.set_parent(self_widget, 46);

  speed_spin.attach(zvr_wptr<zvr_widget>(&speed_slider), 1.0f, 0);
  speed_spin.set_x2(5.0f);
  speed_spin.set_parent(self_widget, 38);

  title_button.set_x2(14.0f);
  title_button.font_size = 14;
  // The header is the card's: a press on the caption takes the card.
  title_button.takes_pointer = false;
  // Has to be null before finish_construction, because set_media compares against it and would
  // otherwise try to deregister the clip from it.
  media = nullptr;

  finish_construction();
  // Taken after finish_construction, which has just put the mode slider at its default.
  paused_mode_value = static_cast<float>(mode_slider.getValue());

  settings_panel.box.x2 = 1.1f;
  settings_panel.box.y2 = 10.0f;
  settings_panel.base_box = t_rect4f{settings_panel.box.x1, settings_panel.box.y1, 1.1f, 10.0f};
  settings_panel.resize_limits = t_rect4f{0.0f, 0.0f, 10.0f, 10.0f};
  settings_panel.resize_pivot.transY = settings_panel.box.y1;
  settings_panel.show_scrollbar = false;
  settings_panel.set_parent(self_widget, 23);

  // The entries are shared and translated once, with the first clip. The choice is given a pointer
  // to them, which stays valid because the list is static.
  wxArrayString& copy_entries = copy_choice_entries();
  if (copy_entries.empty()) {
    copy_entries.Add(wxGetTranslation("Copy to Key In"));
    copy_entries.Add(wxGetTranslation("Copy to Key Out"));
  }
  copy_choice.set_elements(&copy_entries);
  copy_choice.set_visible_rows(2);
  copy_choice.set_x2(6.25f);
  copy_choice.set_parent(self_widget, 39);
}

// The panel's widgets were made with new and go first. set_media(nullptr) then deregisters the
// clip from its medium and deletes the information buttons, and last the effects forget the clip.
// That order matters, since set_media still asks the effects to release buffers under this clip as
// owner.
zvr_clip::~zvr_clip() {
  if (settings_panel_built) {
    // Deletes the widget if it still exists and releases the pointer in either case.
    const auto drop = [](auto& pointer) {
      if (auto* widget = pointer.get()) delete widget;
      pointer.release();
    };
    drop(media_tab_button);
    drop(effects_tab_button);
    drop(open_button);
    drop(movie_choice);
    drop(live_choice);
    drop(flash_choice);
    drop(picture_choice);
    drop(text_choice);
    drop(richtext_choice);
    drop(reload_button);
    drop(index_channel_control);
    drop(audio_fade_slider);
    while (!effect_choices.empty()) {
      drop(effect_choices.back());
      effect_choices.pop_back();
    }
    while (!effect_slot_buttons.empty()) {
      drop(effect_slot_buttons.back());
      effect_slot_buttons.pop_back();
    }
  }
  set_media(nullptr, true);
  if (g_effectmanager)
    for (zvr_effectbase* effect : g_effectmanager->effects) effect->forget_owner(zvr_wptr<zvr_widget>(this));
}

// Maps the slider's 0 to 1 onto -5 to 5: the default 0.6 is normal speed, 0.5 stands still and
// smaller values run backwards.
float zvr_clip::speed() const { return static_cast<float>(speed_slider.getValue()) * 10.0f - 5.0f; }

float zvr_clip::effect_frame_position() const { return currentFrame; }

// reset_controls comes first because the mode label and apply_speed read the sliders it sets. No
// medium is attached yet, so set_media only publishes the empty state and apply_speed returns at
// once.
void zvr_clip::finish_construction() {
  reset_controls();
  set_media(nullptr, true);
  play_state.self = zvr_wptr<zvr_clip>(this);
  bool cascading = true;
  {
    // The accessor lives in this block only, so the configuration is let go before the controls
    // are touched.
    SingletonAccessor<zvr_config> config;
    cascading = config->get_bool("/audiomanager/clips/", "use_cascading_fade", true);
  }
  cascading_fade_toggle.setValue(cascading ? 1.0f : 0.0f);
  reset_effect_chain();
  update_help_texts();
  mode_slider.set_label("Mode:" + mode_name_of(static_cast<float>(mode_slider.getValue())));
  apply_speed();
}

// Puts the controls at normal speed, loop mode and the full key range, and restarts the clip's
// clock. It doesn't seek the medium or renew the mode label.
void zvr_clip::reset_controls() {
  keyin_slider.setValue(0.0f);
  keyout_slider.setValue(1.0f);
  position_indicator.setValue(0.0f);
  position = 0.0;
  speed_slider.setValue(0.6f);
  mode_slider.setValue(0.2f);
  play_button.toggle_state = true;
  keyin_slider.setDefaultValue(0.0f);
  keyout_slider.setDefaultValue(1.0f);
  position_indicator.setDefaultValue(0.0f);
  speed_slider.setDefaultValue(0.6f);
  mode_slider.setDefaultValue(0.2f);
  speed_slider.value_low = -5.0;
  speed_slider.value_high = 5.0;
  currentFrame = 0.0f;
  time_stamp = 0.0;
  one_frame_in_ms = progress_as_ms = position_as_ms = begin_as_ms = end_as_ms = 0.0;
  // update_times and seek_to_position measure the clip's time from this moment.
  time_base = frame_time_ms.load();
  last_speed = static_cast<double>(speed());
}

// Passes the slider's speed to the medium and writes the value back within the slider's limits:
// speed 1 between -5 and 5 gives (1 + 5) / 10 = 0.6. The play button shows as running for any
// speed other than exactly 0.
void zvr_clip::apply_speed() {
  if (!media) return;
  double s = static_cast<double>(speed());
  media->set_speed(zvr_wptr<zvr_widget>(this), s);
  const double lo = speed_slider.value_low;
  const double hi = speed_slider.value_high;
  // Calls the base widget's setValue directly and so bypasses any override in the slider. Equal
  // limits are skipped, as they would divide by 0.
  if (hi != lo) speed_slider.zvr_widget::setValue(static_cast<float>((std::clamp(s, lo, hi) - lo) / (hi - lo)));
  play_button.toggle_state = s != 0.0;
}

// Converts the play position and both keys to milliseconds of playing time at the current speed.
void zvr_clip::update_times() {
  if (!media) return;
  const double n = media->frame_count;
  const double d = media->frame_time.load();
  const double s = static_cast<double>(speed());
  double length = d * n;
  // 250 frames of 40 ms last 10000 ms, or 5000 ms at speed 2. A negative speed makes the length,
  // and the times derived from it, negative. Near standstill the unscaled length is kept, since
  // dividing would blow it up.
  if (std::fabs(s) >= k_double_tolerance) length /= s;
  const double t = frame_time.load() - time_base;
  double m = time_stamp;
  // While the medium has no picture the stamp moves along with the clock, so the waiting time
  // doesn't count as progress: the sum below then adds t - t.
  if (!media_has_frame()) {
    time_stamp = t;
    m = t;
  }
  progress_as_ms += std::max(t, 0.0) - m;
  position_as_ms = play_state.result_position * length;
  begin_as_ms = keyin_slider.getValue() * length;
  end_as_ms = keyout_slider.getValue() * length;
  one_frame_in_ms = d;
}

// Moves the medium to position, which the caller sets beforehand. Without a medium it restarts the
// stamp, publishes and reports the move all the same.
void zvr_clip::seek_to_position() {
  time_stamp = std::max(0.0, frame_time.load() - time_base);
  currentFrame = 0.0f;
  // A loop jump still waiting belongs to the place the clip is leaving.
  loop_jump_pending.store(false);
  if (media) {
    const double n = media->frame_count;
    const double d = media->frame_time.load();
    const double s = static_cast<double>(speed());
    double length = d * n;
    if (std::fabs(s) >= k_double_tolerance) length /= s;
    // Position is a share of the movie: 0.5 of 250 frames asks for frame 125.
    currentFrame = static_cast<float>(n * position);
    // The indicator, the slider, position and the progress all take this one value after the seek,
    // so they agree with each other.
    double reached = position;
    media->seek(zvr_wptr<zvr_widget>(this), static_cast<int32_t>(currentFrame), reached);
    position_indicator.setValue(static_cast<float>(reached));
    position_slider.setValue(static_cast<float>(reached));
    position = reached;
    progress_as_ms = length * reached;
  }
  // Stamped again, so that time spent in the seek isn't counted as playing time if the frame clock
  // moved on meanwhile.
  time_stamp = std::max(0.0, frame_time.load() - time_base);
  // Published before the move is reported, so a receiver that reads the published values finds the
  // new position.
  publish_sync_values();
  if (clip_links().playback_moved) clip_links().playback_moved(*this);
}

// The chain keeps one "0-No-Effect" entry instead of becoming empty, and the choices are set to
// the same entry so that they show what the chain holds.
void zvr_clip::reset_effect_chain() {
  active_effect_slot = 0;
  effect_names.Clear();
  effect_names.Add("0-No-Effect");
  for (const zvr_wptr<zvr_choice2>& choice : effect_choices) choice->select_string("0-No-Effect");
}

// Replaces a medium that asks for it with a copy of its own, rewound to the key in. If no copy can
// be made, the clip stays on the medium it has.
void zvr_clip::take_launch_copy_of_media() {
  if (!media || !media->clone_on_launch()) return;
  if (zvr_cached_media* own = media->clone()) set_media(own, true);
}

// Switches the clip to another medium, or to none with null. Asking for the current medium again
// leaves the registration, information buttons and effect buffers alone, but still rewinds if
// wanted and renews the slider ranges and choices.
void zvr_clip::set_media(zvr_cached_media* new_media, bool rewind) {
  // The last medium asked for wins over one still watched.
  watched_media_.reset();
  const bool changed = new_media != media;
  const zvr_wptr<zvr_clip> self(this);
  zvr_cached_media* let_go = nullptr;
  if (changed) {
    if (media) {
      // user_clips and register_clip are kept in pairs here: what is added for the new medium
      // below is taken back when the clip leaves it.
      media->user_clips.erase(this);
      media->register_clip(false, self);
      while (!media_info_buttons.empty()) {
        if (zvr_textbutton* button = media_info_buttons.back().get()) delete button;
        media_info_buttons.pop_back();
      }
      if (media->get_type() == 9 && richtext_choice) richtext_choice->select_string(wxGetTranslation("New Richtext"));
      let_go = media;
    }
    if (new_media) {
      new_media->user_clips[this] = self;
      new_media->register_clip(true, self);
    }
    if (g_effectmanager)
      for (zvr_effectbase* effect : g_effectmanager->effects)
        effect->release_owner_buffers(zvr_wptr<zvr_widget>(this));
  }
  media = new_media;
  if (changed) followed.reset();  // the master's position was another medium's
  // Told once this clip no longer holds it: a launch's own copy may go then.
  if (let_go) let_go->on_clip_gone();
  // Published before the early return, so a clip that has just lost its medium is published as
  // such.
  publish_sync_values();
  if (!media) return;
  if (rewind) {
    // Rewinding goes to the key in, not to the start of the movie: a key in of 0.25 starts at a
    // quarter of it.
    const float k = static_cast<float>(keyin_slider.getValue());
    position_indicator.setValue(k);
    position = k;
    seek_to_position();
  }
  // The limits are frame numbers, 0 to 249 for 250 frames, while the slider values stay shares
  // from 0 to 1. With no frames r is -1 and becomes the lower limit, which keeps low below high.
  const double r = static_cast<double>(media->frame_count) - 1.0;
  for (zvr_slider* slider : {&keyin_slider, &keyout_slider, &position_indicator}) {
    slider->value_low = r >= 0.0 ? 0.0 : r;
    slider->value_high = r >= 0.0 ? r : 0.0;
  }
  speed_slider.value_low = -5.0;
  speed_slider.value_high = 5.0;
  sync_media_choices();
  if (changed) update_help_texts();
}

// Records that a layer starts or stops showing the clip. Detaching the last one may delete the
// clip, so the caller must not use it afterwards without checking.
void zvr_clip::attach_layer(const zvr_wptr<zvr_layer>& layer, bool attach) {
  if (attach) {
    layers.insert(layer);
  } else {
    // Compares the layers the pointers lead to and stops after erasing, because the iterator is no
    // longer valid then.
    for (auto it = layers.begin(); it != layers.end(); ++it)
      if (it->get() == layer.get()) {
        layers.erase(it);
        break;
      }
  }
  publish_sync_values();
  // A clip on no layer is not drawn: its kept picture would hold a texture for nothing.
  if (layers.empty()) kept_picture.forget();
  // Holding Control while the last layer lets go keeps the clip.
  const t_clip_links& links = clip_links();
  // remove_clip deletes this object, so it has to remain the last step and no member may be
  // touched after it. Without an editor, or with the entry empty, the clip stays.
  if (layers.empty() && !canvas_key_held(WXK_CONTROL) && links.editor_exists && links.editor_exists() &&
      links.remove_clip)
    links.remove_clip(zvr_wptr<zvr_clip>(this));
}

std::vector<std::string> t_clip_links::unfilled() const {
  // A new entry in the struct changes its size and stops the build here until the count is raised,
  // a reminder to add the entry to the list below too.
  static_assert(sizeof(t_clip_links) == link_table_size(16), "every entry is listed here");
  return unfilled_link_entries({
      link_entry("editor_exists", editor_exists),
      link_entry("remove_clip", remove_clip),
      link_entry("bring_clip_to_front", bring_clip_to_front),
      link_entry("editor_screen_rect", editor_screen_rect),
      link_entry("make_path_relative", make_path_relative),
      link_entry("resolve_path", resolve_path),
      link_entry("place_clip", place_clip),
      link_entry("on_active_layer", on_active_layer),
      link_entry("start_fade_in", start_fade_in),
      link_entry("layer_gain", layer_gain),
      link_entry("renderer_opacity", renderer_opacity),
      link_entry("citp_media_server_running", citp_media_server_running),
      link_entry("media_library_path", media_library_path),
      link_entry("send_reply", send_reply),
      link_entry("effects_changed", effects_changed),
      link_entry("playback_moved", playback_moved),
  });
}
