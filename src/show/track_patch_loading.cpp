// Loading a patch into the tracks: each recorded Track element fills one
// track, the first the given one, each further one the track to its left.
#include <GL/glew.h>
#include <tinyxml.h>

#include <cstdlib>
#include <exception>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "clips/clip.h"
#include "core/logging.h"
#include "core/process_state.h"
#include "show/layer.h"
#include "show/patch.h"
#include "show/patch_links.h"
#include "show/track.h"
#include "show/track_links.h"
#include "show/track_manager.h"
#include "widgets/value_ramp.h"
#include "widgets/widget_registry.h"

namespace {

constexpr const char* patch_element_name = "ZorvanderPatch_V2_0";
// A fade-in this short or shorter leaves the track's mix value alone.
constexpr int32_t shortest_fade_in_ms = 11;
constexpr int32_t linear_ramp = 3;
constexpr int32_t default_layer_fade_in = -33;

int32_t int_attribute(const TiXmlElement& e, const char* name, int32_t fallback) {
  const char* v = e.Attribute(name);
  return v ? std::atoi(v) : fallback;
}

int32_t clip_id_of(const TiXmlElement& clip) {
  const TiXmlElement* inner = clip.FirstChildElement("InnerWidget");
  return inner ? int_attribute(*inner, "id", 0) : 0;
}

// Takes out of the Track element the layers whose slot the tracks do not
// have (a patch from a set-up with more layers), and the clips only those
// layers showed. Returns how many layers went.
int32_t drop_layers_beyond(TiXmlElement& track, std::size_t slot_count) {
  std::set<int32_t> kept_clips, dropped_clips;
  std::vector<TiXmlElement*> dropped;
  for (TiXmlElement* l = track.FirstChildElement("Layer"); l; l = l->NextSiblingElement("Layer")) {
    const int32_t p = int_attribute(*l, "positioninstack", -33);
    const int32_t clip = int_attribute(*l, "clipid", 0);
    if (p >= 0 && static_cast<std::size_t>(p) >= slot_count) {
      dropped.push_back(l);
      dropped_clips.insert(clip);
    } else {
      kept_clips.insert(clip);
    }
  }
  if (dropped.empty()) return 0;
  std::vector<TiXmlElement*> unused;
  for (TiXmlElement* c = track.FirstChildElement("Clip"); c; c = c->NextSiblingElement("Clip")) {
    const int32_t id = clip_id_of(*c);
    if (dropped_clips.count(id) && !kept_clips.count(id)) unused.push_back(c);
  }
  for (TiXmlElement* l : dropped) track.RemoveChild(l);
  for (TiXmlElement* c : unused) track.RemoveChild(c);
  return static_cast<int32_t>(dropped.size());
}

// The track's slots from the Track element: new clips for its Clip elements,
// then new layers for its Layer elements in place of every layer it showed.
void rebuild_track(zvr_track& track, const zvr_wptr<zvr_patch>& patch, const TiXmlElement& element, int32_t offset) {
  const t_track_links& links = track_links();
  std::set<int32_t> seen;
  for (const TiXmlElement* c = element.FirstChildElement("Clip"); c; c = c->NextSiblingElement("Clip")) {
    if (!seen.insert(clip_id_of(*c)).second) continue;
    const zvr_wptr<zvr_clip> clip = links.new_clip ? links.new_clip(nullptr) : zvr_wptr<zvr_clip>();
    if (!clip) throw std::runtime_error("Null pointer");
    clip->load_xml(c, offset);
    patch->prune_clips();
    patch->add_clip(clip);
  }

  track.remove_all_layers();
  for (const TiXmlElement* l = element.FirstChildElement("Layer"); l; l = l->NextSiblingElement("Layer")) {
    const int32_t p = int_attribute(*l, "positioninstack", -33);
    const zvr_wptr<zvr_layer> layer = track.load_clip_into_layer(p, zvr_wptr<zvr_clip>());
    if (!layer) continue;  // no free slot: skipped
    layer->load_xml(l, offset);
    patch->add_layer(layer);
    layer->send_feedback_values();
    if (layer->position_in_stack > 0) layer->start_fade_in(default_layer_fade_in);
  }
}

// The patch's fade mode, and its fade-in as a linear ramp of the mix value from 0 to 1.
void apply_fade(zvr_track& track, const wxString& fade_mode, int32_t fade_in_ms) {
  track.wipe_chooser.select_string(fade_mode);
  track_raise_renderer_rebuild();
  if (fade_in_ms < shortest_fade_in_ms) return;
  track.setValue(0.0f);
  track.get_value_ramp().set(linear_ramp, static_cast<double>(frame_time_ms.load()), 0.0, 0.0,
                             static_cast<double>(fade_in_ms), 1.0);
}

}  // namespace

void zvr_trackmanager::loadPatch(const zvr_wptr<zvr_patch>& patch, const zvr_wptr<zvr_track>& track) {
  if (!patch || !track) return;
  if (g_widgetregistry) g_widgetregistry->drop_target = zvr_wptr<zvr_widget>();

  try {
    TiXmlElement copy = patch->patch_element();
    if (copy.ValueStr() != patch_element_name) return;
    const wxString fade_mode = patch->fade_mode_text();
    const int32_t fade_in_ms = patch->fade_in_time();

    int32_t start = 0;
    for (std::size_t i = 0; i < tracks.size(); ++i)
      if (tracks[i] == track) start = static_cast<int32_t>(i);
    const int32_t count = static_cast<int32_t>(tracks.size());
    if (count < 1) throw std::runtime_error("Null pointer");

    // What does not fit is taken out and reported before any track is touched:
    // Track elements beyond one per track would only overwrite tracks already
    // filled, and layers beyond the slots cannot be had.
    std::vector<TiXmlElement*> elements;
    for (TiXmlElement* t = copy.FirstChildElement("Track"); t; t = t->NextSiblingElement("Track"))
      elements.push_back(t);
    // A fitting load, not a failure: logged, never a box, as the load may
    // come from OSC, an IO line or a set step in the middle of a show.
    if (elements.size() > tracks.size()) {
      log_info_text(wxString::Format("S022: track loads patch in part: only %d of its %d recorded tracks fit; "
                                     "the rest is left out",
                                     count, static_cast<int>(elements.size())));
      elements.resize(tracks.size());
    }
    for (std::size_t k = 0; k < elements.size(); ++k) {
      const int32_t i = ((start - static_cast<int32_t>(k)) % count + count) % count;
      const zvr_track& target = *tracks[static_cast<std::size_t>(i)];
      const int32_t dropped = drop_layers_beyond(*elements[k], target.layers.size());
      if (dropped > 0)
        log_info_text(wxString::Format("S022: track loads patch in part: %d layers beyond the %d layer slots are left out",
                                   dropped, static_cast<int>(target.layers.size())));
    }

    const int32_t offset = frame_time_ms.load();
    for (std::size_t k = 0; k < elements.size(); ++k) {
      const int32_t i = ((start - static_cast<int32_t>(k)) % count + count) % count;
      zvr_track& target = *tracks[static_cast<std::size_t>(i)];
      if (patch->keep_running()) {
        target.load_offset = offset;
        target.apply_patch_xml(patch, elements[k]);
        continue;
      }
      rebuild_track(target, patch, *elements[k], offset);
      apply_fade(target, fade_mode, fade_in_ms);
    }
  } catch (const std::exception&) {
    log_error("track cannot load patch");
    return;
  }
  if (const auto& activate = patch_links().set_active_patch) activate(patch);
}
