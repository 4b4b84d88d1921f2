#include "clips/clip.h"

#include <array>
#include <climits>
#include <cstdlib>
#include <string>

#include <tinyxml.h>
#include <wx/choicdlg.h>
#include <wx/intl.h>

#include "clips/clip_links.h"
#include "core/c_locale_numbers.h"
#include "core/config.h"
#include "core/logging.h"
#include "core/modal_answers.h"
#include "core/progress_lines.h"
#include "core/singleton.h"
#include "core/text_codec.h"
#include "effects/effect_base.h"
#include "effects/effect_manager.h"
#include "media/cached_media.h"
#include "media/globalmediacache.h"

namespace {

// The key-in, key-out, position, speed and mode sliders with the element
// each one's "Slider" element is wrapped in, in the order they are stored.
struct t_slider_wrapper {
  const char* wrapper;
  zvr_slider* slider;
};
std::array<t_slider_wrapper, 5> slider_wrappers(zvr_clip& clip) {
  return {{{"slider_begin", &clip.keyin_slider},
           {"slider_end", &clip.keyout_slider},
           {"slider_pos", &clip.position_slider},
           {"slider_speed", &clip.speed_slider},
           {"slider_mode", &clip.mode_slider}}};
}

// -1 unread, else the value read on the first effect entry of this run. Main thread.
int& replacement_check_state() {
  static int state = -1;
  return state;
}

bool replacement_check_on() {
  int& state = replacement_check_state();
  if (state < 0) {
    SingletonAccessor<zvr_config> config;
    state = config->get_bool("/stability/", "check_suggest_replacement_effect", true) ? 1 : 0;
  }
  return state == 1;
}

void set_number(TiXmlElement& element, const char* name, double value) {
  element.SetAttribute(name, format_double_c(value));
}

// Text that is not a number reads as 0.
double number_of(const char* text) {
  double value = 0.0;
  return parse_double_c(text, value) ? value : 0.0;
}

// As atoi, without its undefined overflow.
int32_t integer_of(const char* text) {
  if (!text) return 0;
  const long v = std::strtol(text, nullptr, 10);
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(v);
}

wxString path_relative(const wxString& path) {
  const auto& convert = clip_links().make_path_relative;
  return convert ? convert(path) : path;
}

wxString path_resolved(const wxString& path) {
  const auto& convert = clip_links().resolve_path;
  return convert ? convert(path) : path;
}

// The operator's pick for an effect the registry cannot provide (none of
// that name, or one that failed to load); empty to keep the stored name. It
// offers what the effect choices offer: no system effect, no nameless
// entry, not the effect being replaced. A test answers through the
// modal-answer queue with the index of the entry it picks, or -1 or
// wxID_CANCEL for cancel.
wxString ask_effect_replacement(const wxString& name, bool exists) {
  wxArrayString entries;
  for (const wxString& offered : g_effectmanager->effect_names)
    if (!offered.empty() && offered != name) entries.Add(offered);
  int index = -1;
  if (!zvr_modal_answers::take_result(index, -1, "Select shader replacement for " + name)) {
    if (entries.empty()) return wxString();
    const wxString reason = exists ? wxGetTranslation(" cannot be loaded. Select replacement or cancel to keep.")
                                   : wxGetTranslation(" does not exist. Select replacement or cancel to keep.");
    index = wxGetSingleChoiceIndex(wxGetTranslation("Shader ") + name + reason,
                                   wxGetTranslation("Select shader replacement"), entries, nullptr, wxDefaultCoord,
                                   wxDefaultCoord, true, 200, 150, 0);
  }
  if (index < 0 || index >= static_cast<int>(entries.size())) return wxString();
  return entries[static_cast<size_t>(index)];
}

const TiXmlElement* first_child_element(const TiXmlElement* parent) {
  return parent ? parent->FirstChildElement() : nullptr;
}

}  // namespace

void zvr_clip::forget_replacement_check_setting() { replacement_check_state() = -1; }

void zvr_clip::save_xml(TiXmlElement* parent) {
  if (!parent) return;
  TiXmlElement clip("Clip");
  if (media) {
    // UTF-8 whatever the locale: a show file reads back alike on every machine.
    clip.SetAttribute("movie", to_bytes(path_relative(media->filename.GetFullPath())));
    TiXmlElement media_element("media");
    media->save_xml(&media_element);
    clip.InsertEndChild(media_element);
  }
  set_number(clip, "currentFrame", currentFrame);
  set_number(clip, "scale", scale);
  set_number(clip, "transX", transX);
  set_number(clip, "transY", transY);

  const auto sliders = slider_wrappers(*this);
  for (const auto& s : sliders) {
    TiXmlElement wrapper(s.wrapper);
    s.slider->save_xml(&wrapper);
    clip.InsertEndChild(wrapper);
  }

  set_number(clip, "clip_audio_fade", audio_fade);
  clip.SetAttribute("asio_index_channel", to_bytes(wxString::Format("%d", audio_channel)));
  clip.SetAttribute("use_cascading_fade", cascading_fade_toggle.getValue() > 0.5f ? "1" : "0");

  TiXmlElement batch("fxbatch");
  const zvr_wptr<zvr_widget> self(this);
  for (const wxString& name : effect_names) {
    TiXmlElement fx("fx");
    fx.SetAttribute("name", to_bytes(name));
    if (g_effectmanager) g_effectmanager->save_parameters(name, self, &fx);
    batch.InsertEndChild(fx);
  }
  clip.InsertEndChild(batch);

  zvr_widget::save_xml(&clip);
  parent->InsertEndChild(clip);
}

void zvr_clip::load_xml(const TiXmlElement* element, int32_t offset) {
  if (!element) return;

  // Plain assignments: no notification, no undo checkpoint.
  currentFrame = static_cast<float>(number_of(element->Attribute("currentFrame")));
  if (const char* t = element->Attribute("scale")) scale = static_cast<float>(number_of(t));
  if (const char* t = element->Attribute("transX")) transX = static_cast<float>(number_of(t));
  if (const char* t = element->Attribute("transY")) transY = static_cast<float>(number_of(t));

  const char* movie = element->Attribute("movie");
  const wxString path = path_resolved(from_bytes(movie ? movie : ""));
  set_progress_line1(path);
  set_progress_line2(wxGetTranslation("( Loading .. )"));
  // Without "movie" nothing is asked of the cache, which would only report
  // a file it cannot open.
  zvr_cached_media* found = movie && g_globalmediacache ? g_globalmediacache->get_media(path, false, false) : nullptr;
  set_media(found, true);
  if (media)
    if (const TiXmlElement* settings = element->FirstChildElement("media")) media->load_xml(settings, nullptr);

  if (const TiXmlElement* inner = element->FirstChildElement("InnerWidget")) zvr_widget::load_xml(inner, offset);

  const auto sliders = slider_wrappers(*this);
  for (const auto& s : sliders)
    if (const TiXmlElement* slider = first_child_element(element->FirstChildElement(s.wrapper)))
      s.slider->load_xml(slider, offset);

  // Playback starts at the key-in point whatever position was stored.
  const float k = static_cast<float>(keyin_slider.getValue());
  position_indicator.setValue(k);
  position = k;
  seek_to_position();

  mode_slider.set_label("Mode:" + mode_name_of(static_cast<float>(mode_slider.getValue())));

  load_effect_chain(element, offset);

  // A missing fade is the constructed default: 0 would silence older files.
  const char* fade = element->Attribute("clip_audio_fade");
  audio_fade = fade ? number_of(fade) : 1.0;
  audio_channel = integer_of(element->Attribute("asio_index_channel"));
  cascading_fade_toggle.setValue(integer_of(element->Attribute("use_cascading_fade")) != 0 ? 1.0f : 0.0f);
  publish_sync_values();
  sync_audio_controls();

  box.x1 = -5.0f;
  box.y1 = -5.0f;
  box.x2 = 5.0f;
  box.y2 = 5.0f;

  release_preview_texture();
}

void zvr_clip::load_effect_chain(const TiXmlElement* element, int32_t offset) {
  if (!element) return;
  const zvr_wptr<zvr_widget> self(this);
  if (const TiXmlElement* batch = element->FirstChildElement("fxbatch")) {
    effect_names.Clear();
    // From the first "fx" on, every element is an effect entry.
    for (const TiXmlElement* fx = batch->FirstChildElement("fx"); fx; fx = fx->NextSiblingElement()) {
      const char* stored = fx->Attribute("name");
      wxString name = from_bytes(stored ? stored : "");
      if (g_effectmanager && replacement_check_on() && !g_effectmanager->load_effect(name)) {
        const wxString picked = ask_effect_replacement(name, g_effectmanager->find(name) != nullptr);
        if (!picked.empty()) {
          log_info_text("FX004: Shader replacement: " + name + " replaced with " + picked);
          name = picked;
        }
      }
      effect_names.Add(name);
      if (!g_effectmanager) continue;
      // Parameters are stored by position only, so a replacement takes them in order.
      int32_t n = 0;
      for (const TiXmlElement* p = fx->FirstChildElement(); p; p = p->NextSiblingElement(), ++n)
        g_effectmanager->load_parameter(name, self, n, p, offset);
    }
  }

  // Field writes only: showing the chain must not report a choice to the clip.
  if (g_effectmanager) {
    const wxArrayString& offered = g_effectmanager->effect_names;
    for (size_t i = 0; i < effect_choices.size(); ++i) {
      zvr_choice2* choice = effect_choices[i].get();
      if (!choice || !choice->elements) continue;
      // The slots past the chain are empty: what they showed before is no
      // effect of this chain, and a later choice would bring it back.
      const wxString& name = i < effect_names.size() ? effect_names[i] : wxString("0-No-Effect");
      const int index = offered.Index(name, true);
      if (index == wxNOT_FOUND || index >= static_cast<int>(choice->elements->size())) continue;
      choice->selected = index;
      choice->scroll_offset = static_cast<float>(index);
      choice->refresh_rows();
      choice->update_shown_text();
    }
  }
}
