#include "preload/preload_clip.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <tinyxml.h>
#include <wx/app.h>
#include <wx/intl.h>

#include "preload/preload_clip_links.h"
#include "preload/preload_reset_dialogs.h"
#include "controls/control_drawing.h"
#include "core/config.h"
#include "core/link_entries.h"
#include "core/logging.h"
#include "core/singleton.h"
#include "core/text_codec.h"
#include "media/cached_media.h"
#include "media/globalmediacache.h"
#include "media/media_kinds.h"
#include "show/layer.h"
#include "show/layer_count.h"
#include "show/layer_links.h"
#include "show/track.h"
#include "show/track_manager.h"
#include "widgets/widget_resolver_links.h"

namespace {

// Child ids of the preload clip's own children.
constexpr int32_t k_opacity_id = 57;

int32_t layer_count() { return static_cast<int32_t>(get_layer_count()); }

// As atoi, without its undefined overflow; 0 for a missing attribute.
int32_t int_attribute(const TiXmlElement& element, const char* name) {
  const char* text = element.Attribute(name);
  if (!text) return 0;
  const long v = std::strtol(text, nullptr, 10);
  return static_cast<int32_t>(std::clamp<long>(v, INT32_MIN, INT32_MAX));
}

// Selects the index when the choice has a list and the index lies in it.
void select_if_fits(zvr_choice2& choice, int32_t index) {
  if (!choice.elements || index < 0 || index >= choice.entry_count()) return;
  choice.select_index(index);
}

void build_placement_names() {
  wxArrayString& tracks = zvr_preloadclip::track_placement_names();
  wxArrayString& layers = zvr_preloadclip::layer_placement_names();
  if (!tracks.empty() || !layers.empty()) return;
  const zvr_trackmanager* manager = zvr_trackmanager::instance;
  const int32_t track_total = manager ? static_cast<int32_t>(manager->tracks.size()) : 0;
  tracks.Add(wxGetTranslation("Active Track"));
  for (int32_t i = 1; i <= track_total; ++i) tracks.Add(wxGetTranslation("Track") + " " + wxString::Format("%d", i));
  layers.Add(wxGetTranslation("First Free"));
  for (int32_t i = 1; i <= layer_count(); ++i) layers.Add(wxGetTranslation("Layer") + " " + wxString::Format("%d", i));
}

}  // namespace

int32_t preload_loadahead_chunks(double ms_per_frame, float speed) {
  if (!(ms_per_frame > 0.0)) return -1;
  // Frames in one second at this speed, in whole chunks of 50, plus the current one.
  const double frames = 1000.0 / ms_per_frame * static_cast<double>(speed);
  const double count = std::trunc(frames / 50.0) + 1.0;
  if (!std::isfinite(count) || count > 1.0e6 || count < -1.0e6) return -1;
  return static_cast<int32_t>(count);
}

t_preload_clip_links& preload_clip_links() {
  static t_preload_clip_links links;
  return links;
}

wxArrayString& zvr_preloadclip::track_placement_names() {
  static wxArrayString names;
  return names;
}

wxArrayString& zvr_preloadclip::layer_placement_names() {
  static wxArrayString names;
  return names;
}

void zvr_preloadclip::forget_placement_names() {
  track_placement_names().Clear();
  layer_placement_names().Clear();
}

zvr_preloadclip::zvr_preloadclip(int32_t place)
    : place_index(place),
      place_number_text(wxString::Format("%d", place + 1)),
      layer_settings(new zvr_layer) {
  // The place's name strip is a control of its own, not a grip of the card.
  title_button.takes_pointer = true;
  build_placement_names();

  track_placement.set_label(wxGetTranslation("Place this Preload on Track .."));
  track_placement.set_elements(&track_placement_names());
  track_placement.set_visible_rows(static_cast<uint32_t>(track_placement_names().size()));
  track_placement.open_upwards = true;
  layer_placement.set_label(wxGetTranslation("Place this Preload on Layer .."));
  layer_placement.set_elements(&layer_placement_names());
  layer_placement.set_visible_rows(static_cast<uint32_t>(layer_placement_names().size()));
  layer_placement.open_upwards = true;

  const zvr_wptr<zvr_widget> self(this);
  add_button.set_label("Add");
  once_button.set_label("Once");
  trigger_button.set_label("Trigger");
  flipflop_button.set_label("Flipflop");
  add_button.set_parent(self, 47);
  once_button.set_parent(self, 48);
  trigger_button.set_parent(self, 49);
  flipflop_button.set_parent(self, 50);
  clear_button.set_parent(self, 52);
  track_number_receiver.set_parent(self, 55);
  layer_number_receiver.set_parent(self, 56);
  comment_button.set_parent(self, 54);
  close_preview_button.font_size = 18;
  comment_button.font_size = 14;

  add_child("Add", zvr_wptr<zvr_widget>(&add_button));
  add_child("Once", zvr_wptr<zvr_widget>(&once_button));
  add_child("Trigger", zvr_wptr<zvr_widget>(&trigger_button));
  add_child("Flipflop", zvr_wptr<zvr_widget>(&flipflop_button));
  add_child("Tracknumber", zvr_wptr<zvr_widget>(&track_number_receiver));
  add_child("Layernumber", zvr_wptr<zvr_widget>(&layer_number_receiver));
  const wxString prefix = wxString::Format("/zvr/preload/%d/", place_index + 1);
  add_button.set_name(prefix + "Add");
  once_button.set_name(prefix + "Once");
  trigger_button.set_name(prefix + "Trigger");
  flipflop_button.set_name(prefix + "Flipflop");

  for (zvr_button* b : std::initializer_list<zvr_button*>{&add_button, &once_button, &trigger_button,
                                                          &flipflop_button, &clear_button}) {
    button_row.emplace_back(b);
    b->marker_sides = 1;
    b->set_highlight_enabled(true);
  }
  // The square only while a tracked launch runs.
  flipflop_button.toggle_state = false;

  layer_settings->set_clip(zvr_wptr<zvr_clip>(this));
  layer_settings->launched_from_preload = zvr_wptr<zvr_clip>(this);
  layer_settings->send_feedback_values();
  layer_settings->set_label(wxString());

  settings_open = false;
  preview_countdown = 10;
  release_preview_texture();
  set_highlight_enabled(true);

  {
    SingletonAccessor<zvr_config> cfg;
    fixture_mode = cfg->get_bool("/io/", "translate_active_to_fixture_mode", false);
  }
  if (fixture_mode) {
    layer_settings->opacity_slider.setValue(0.0f);
    layer_settings->set_opacity_parent(self, k_opacity_id);
    select_placement(fixture_track_index(), fixture_layer_index());
  }
  update_tooltip();
}

zvr_preloadclip::~zvr_preloadclip() {
  // The running launch stays on screen; it only loses its way back here.
  if (zvr_layer* l = launched_layer.get()) l->launched_from_preload.release();
  launched_layer.release();
  // The embedded layer must neither write itself back into this clip nor
  // leave the clip's layer set through attach_layer, which may ask the
  // editor to delete this clip while it is being destroyed.
  layer_settings->launched_from_preload.release();
  layer_settings->set_opacity_parent(zvr_wptr<zvr_widget>(), -33);
  for (auto it = layers.begin(); it != layers.end(); ++it)
    if (it->get() == layer_settings.get()) {
      layers.erase(it);
      break;
    }
  layer_settings->clip.release();
  layer_settings.reset();
}

// ---- placement ----

int32_t zvr_preloadclip::fixture_track_index() const {
  const int32_t n = std::max(layer_count(), 1);
  return place_index / n + 1;
}

int32_t zvr_preloadclip::fixture_layer_index() const {
  const int32_t n = std::max(layer_count(), 1);
  return place_index % n + 1;
}

void zvr_preloadclip::select_placement(int32_t track_index, int32_t layer_index) {
  if (fixture_mode) {
    track_index = fixture_track_index();
    layer_index = fixture_layer_index();
  }
  select_if_fits(layer_placement, layer_index);
  select_if_fits(track_placement, track_index);
}

// ---- media ----

void zvr_preloadclip::set_media(zvr_cached_media* new_media, bool rewind) {
  const bool customised = media && comment_button.text != media->get_display_name();
  const bool changed = new_media != media;
  if (changed) {
    preview_countdown = 10;
    release_preview_texture();
  }
  zvr_clip::set_media(new_media, rewind);
  if (!new_media) return;
  // A fresh template takes the medium's size; settings made for one are kept.
  if (changed && layer_settings->size_x.value == 0 && layer_settings->size_y.value == 0)
    layer_settings->update_position_ranges();
  if (changed && !customised) comment_button.text = new_media->get_display_name();
  const int32_t kind = new_media->get_type();
  if (kind == media_kind::live_capture) set_play_mode("loop");
  if (kind == media_kind::text) {
    int32_t layer_pos = 7, track_pos = 0;
    {
      SingletonAccessor<zvr_config> cfg;
      layer_pos = cfg->get_int("/media/text/", "text_layer_pos", 7);
      track_pos = cfg->get_int("/media/text/", "text_track_pos", 0);
    }
    if (fixture_mode) {
      select_placement(0, 0);
    } else {
      if (layer_pos >= -1) select_if_fits(layer_placement, layer_pos + 1);
      if (track_pos >= -1) select_if_fits(track_placement, track_pos + 1);
    }
  }
}

void zvr_preloadclip::open_media(const wxString& file_name, t_preload_reset_policy policy) {
  bool reset = policy == preload_reset;
  if (policy == preload_ask && is_modified) {
    switch (ask_preload_reset(place_index)) {
      case zvr_dialog_preload_reset_this::reset_settings:
        reset = true;
        break;
      case zvr_dialog_preload_reset_this::skip_preload:
        return;
      case zvr_dialog_preload_reset_this::cancel_all:
        throw t_preload_cancel_all();
      default:  // keep, or the close box
        break;
    }
  }
  const bool empties = file_name == "null";
  zvr_cached_media* opened = nullptr;
  if (!empties && g_globalmediacache) opened = g_globalmediacache->get_media(file_name, false, false);
  // A medium that does not open (refused, unreadable, missing) leaves the
  // place as it was: its launch must not bring up what was never there.
  // The cache has told the operator why already; a second box for the same
  // file would only be clicked away, so this goes to the log.
  if (!opened && !empties) {
    log_info_text(wxString::Format("PC004: Preload %d keeps what it had: %s does not open", place_index + 1, file_name));
    return;
  }
  if (reset) clear();
  if (empties) {
    set_media(nullptr, true);
    return;
  }
  // A picture that does not decode puts back what the place had.
  take_media_or_keep_previous(opened, true);
}

void zvr_preloadclip::take_commanded_media(zvr_cached_media* taken, bool rewind) {
  set_media(taken, rewind);
  note_edit();
}

void zvr_preloadclip::decoded_media_failed(const wxString& name) {
  log_error(wxString::Format("PC004: Preload %d keeps what it had: %s does not decode", place_index + 1, name));
}

void zvr_preloadclip::note_edit() const {
  if (const auto& edited = preload_clip_links().edited) edited();
}

void zvr_preloadclip::clear() {
  comment_button.text.clear();
  finish_construction();
  const zvr_wptr<zvr_widget> self(this);
  float opacity = 0.0f;
  if (fixture_mode) {
    opacity = layer_settings->opacity();
    layer_settings->set_opacity_parent(zvr_wptr<zvr_widget>(), -33);
  }
  layer_settings->reset_to_defaults();
  if (fixture_mode) {
    layer_settings->opacity_slider.setValue(opacity);
    layer_settings->set_opacity_parent(self, k_opacity_id);
    select_placement(0, 0);
  } else {
    select_if_fits(layer_placement, 0);
    select_if_fits(track_placement, 0);
  }
}

bool zvr_preloadclip::get_display_text(wxString& text) const {
  if (!comment_button.text.empty()) {
    text = comment_button.text;
    return true;
  }
  if (!media) return false;
  text = media->get_display_name();
  return true;
}

// ---- description XML ----

void zvr_preloadclip::load_xml(const TiXmlElement* element, int32_t offset) {
  if (!element) return;
  const int32_t track_index = int_attribute(*element, "track_placement_index");
  const int32_t layer_index = int_attribute(*element, "layer_placement_index");
  load_settings(element->FirstChildElement("Clip"), element->FirstChildElement("Layer"), track_index, layer_index,
                offset);
  const char* comment = element->Attribute("comment");
  if (comment && *comment)
    comment_button.text = from_bytes(comment);
  else if (media)
    comment_button.text = media->get_display_name();
}

void zvr_preloadclip::load_settings(const TiXmlElement* clip_element, const TiXmlElement* layer_element,
                                    int32_t track_index, int32_t layer_index, int32_t offset) {
  if (clip_element) zvr_clip::load_xml(clip_element, offset);
  if (layer_element) {
    layer_settings->load_xml(layer_element, offset);
    // The element names its clip by a saved id; the template always shows
    // this clip, whatever that id now maps to.
    if (layer_settings->clip.get() != this) layer_settings->set_clip(zvr_wptr<zvr_clip>(this));
  }
  select_placement(track_index, layer_index);
  is_modified = true;
}

void zvr_preloadclip::save_description(TiXmlElement* parent) {
  if (!parent) return;
  TiXmlElement description("clipdescription");
  description.SetAttribute("place", static_cast<int>(place_index));
  description.SetAttribute("track_placement_index", static_cast<int>(track_placement.selected));
  description.SetAttribute("layer_placement_index", static_cast<int>(layer_placement.selected));
  wxString comment;
  description.SetAttribute("comment", get_display_text(comment) ? to_bytes(comment) : std::string());
  layer_settings->save_xml(&description);
  parent->InsertEndChild(description);
}

// ---- clip overrides ----

bool zvr_preloadclip::drop_files(const std::set<wxString>& files) {
  // A std::set is sorted by text already.
  const auto& import = preload_clip_links().import_files;
  if (import) import(std::vector<wxString>(files.begin(), files.end()), place_index);
  return true;
}

bool zvr_preloadclip::request_loadahead(std::vector<int32_t>& chunks, int32_t seconds) {
  // The loader's thread: only the published values and the flag are read.
  const t_clip_sync_values& v = sync_values;
  if (!v.has_media.load() || v.media_kind.load() > 2) return false;
  if (seconds < 0 && !settings_open_published.load()) {
    const int32_t count = preload_loadahead_chunks(v.ms_per_frame.load(), v.speed.load());
    if (count == 0) return true;
    // A fast backwards speed counts below zero: the configured look-ahead then.
    if (count > 0) seconds = count;
  }
  return zvr_clip::request_loadahead(chunks, seconds);
}

void zvr_preloadclip::update_help_texts() {
  update_tooltip();
  if (!media || media->get_type() != media_kind::rich_text) return;
  zvr_choice2& aspect = layer_settings->aspect_mode;
  const wxString one_to_one = wxGetTranslation("1:1");
  if (aspect.elements && aspect.elements->Index(one_to_one) != wxNOT_FOUND) aspect.select_string(one_to_one);
  // Also raises the OSC module's track-manager flag, unless shutting down.
  if (zvr_track* t = layer_settings->track.get()) t->mark_stale();
}

void zvr_preloadclip::open_media_library_entry() {
  zvr_clip::open_media_library_entry();
  apply_index_channel();
}

void zvr_preloadclip::apply_index_channel() {
  if (zvr_layer* l = launched_layer.get())
    if (zvr_clip* c = l->clip.get()) {
      c->set_media(media, true);
      c->take_launch_copy_of_media();
    }
  child_changed(static_cast<float>(k_opacity_id), layer_settings->opacity(), 0.0f, 4.0f);
}

// ---- links ----

void install_preload_clip_links() {
  t_layer_links& links = layer_links();
  links.preload_layer = [](const zvr_wptr<zvr_clip>& preload) -> zvr_layer* {
    auto* p = dynamic_cast<zvr_preloadclip*>(preload.get());
    return p ? p->layer_settings.get() : nullptr;
  };
  links.forget_launched_layer = [](const zvr_wptr<zvr_clip>& preload) {
    auto* p = dynamic_cast<zvr_preloadclip*>(preload.get());
    if (!p) return;
    // Untracked copies point back here too: only the end of the tracked
    // launch's layer ends the launched state. A dying layer has left its
    // track's slots (or its clip); a running launch holds both.
    const zvr_layer* l = p->launched_layer.get();
    if (!l) return;
    const zvr_track* t = l->track.get();
    if (!l->clip.get() || !t || t->find_layer_index(l) < 0) p->launched_layer.release();
  };
  links.preload_preview_open = [](const zvr_clip& clip) {
    const auto* p = dynamic_cast<const zvr_preloadclip*>(&clip);
    return p && p->settings_open;
  };
  widget_resolver_links().preload_clip_layer = [](zvr_widget& widget) -> zvr_wptr<zvr_widget> {
    auto* p = dynamic_cast<zvr_preloadclip*>(&widget);
    if (!p) return zvr_wptr<zvr_widget>();
    if (zvr_layer* l = p->launched_layer.get()) return zvr_wptr<zvr_widget>(l);
    return zvr_wptr<zvr_widget>(p->layer_settings.get());
  };
}

std::vector<std::string> t_preload_clip_links::unfilled() const {
  static_assert(sizeof(t_preload_clip_links) == link_table_size(2), "every entry is listed here");
  return unfilled_link_entries({
      link_entry("import_files", import_files),
      link_entry("edited", edited),
  });
}
