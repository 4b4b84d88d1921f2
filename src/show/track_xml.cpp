/*
 * Saves a track's controls and layers as TinyXML elements, loads the controls back, and merges the
 * clips and layers of a patch or a master's snapshot into a track that may already be playing.
 * Both kinds of content go through merge_content_xml, which keeps layers whose movie is already
 * running, removes the others, then loads new clips and after them new layers. Hooks into the rest
 * of the program come from track_links() and are tested before use, so a hook that is not set is
 * skipped.
 */
#include <cstdlib>
#include <map>
#include <set>
#include <stdexcept>

#include <tinyxml.h>
#include <wx/filename.h>

#include "clips/clip.h"
#include "controls/control_drawing.h"
#include "media/cached_media.h"
#include "show/layer.h"
#include "show/track.h"
#include "show/track_links.h"

namespace {

// Drops both folder and extension, so "/a/loop.mov" and "/b/loop.avi" both give "loop" and count
// as the same movie in the merge.
wxString bare_file_name(const wxString& path) {
  wxString name;
  wxFileName::SplitPath(path, nullptr, &name, nullptr);
  return name;
}

// The fallback stands in only for a missing attribute; text that does not start with a number
// reads as 0, as atoi does.
int32_t int_attribute(const TiXmlElement& element, const char* name, int32_t fallback) {
  const char* text = element.Attribute(name);
  return text ? std::atoi(text) : fallback;
}

}  // namespace

void zvr_track::save_xml(TiXmlElement* parent) {
  if (!parent) return;
  // InsertEndChild stores a copy of the element, so each child is filled before it is inserted;
  // anything added to `modes` or `crossfade` afterwards would not reach the track.
  TiXmlElement track("Track");
  TiXmlElement modes("Layermodes");
  wipe_chooser.save_xml(&modes);
  track.InsertEndChild(modes);
  TiXmlElement crossfade("Crossfade");
  crossfade_button.save_xml(&crossfade);
  track.InsertEndChild(crossfade);
  set_double_attribute(track, "Value", getValue());
  zvr_widget::save_xml(&track);
  parent->InsertEndChild(track);
}

void zvr_track::load_xml(const TiXmlElement* element, int32_t offset) {
  if (!element) return;
  if (const TiXmlElement* modes = element->FirstChildElement("Layermodes")) {
    // The stored box never moves the chooser.
    const t_rect4f kept = wipe_chooser.box;
    wipe_chooser.load_xml(modes->FirstChildElement(), offset);
    wipe_chooser.box = kept;
  }
  if (const TiXmlElement* crossfade = element->FirstChildElement("Crossfade"))
    crossfade_button.load_xml(crossfade->FirstChildElement(), offset);
  // Runs even when the element has no Crossfade child, so the link is told the button's present
  // state after every load.
  if (const auto& set_crossfade = track_links().set_crossfade) set_crossfade(*this, crossfade_on());
  bool found = false;
  // `found` tells a stored 0.0 from a missing Value: without the attribute, or before the
  // application is ready, the track's value is left alone.
  const double v = double_attribute(*element, "Value", 0.0, &found);
  if (found && track_app_ready()) setValue(static_cast<float>(v));
}

// Empty slots write nothing, so the order of the saved elements does not give the slot numbers;
// the merge reads those from each Layer's "positioninstack".
void zvr_track::save_layers_xml(TiXmlElement* element) const {
  for (std::size_t i = 0; i < layers.size(); ++i)
    if (layers[i]) layers[i]->save_xml(element);
}

// A non-null patch pointer is what puts the merge into patch mode: the new clips and layers are
// then registered with the patch, and its fade-in applies.
void zvr_track::apply_patch_xml(const zvr_wptr<zvr_patch>& patch, const TiXmlElement* element) {
  merge_content_xml(&patch, element);
}

void zvr_track::apply_master_snapshot(const TiXmlElement* element) {
  if (!element) return;
  // A peer's snapshot naming a slot this track lacks is refused before
  // anything changes: the merge would stop half-way, its layers removed.
  for (const TiXmlElement* l = element->FirstChildElement("Layer"); l; l = l->NextSiblingElement("Layer")) {
    // With 4 layers, position 3 passes and 4 is refused. Negative positions pass too, among them
    // the -33 that stands for a missing attribute.
    const int32_t position = int_attribute(*l, "positioninstack", -33);
    if (position >= 0 && static_cast<std::size_t>(position) >= layers.size())
      throw std::out_of_range(std::string("layer ") + std::to_string(position) + " past the track's " +
                              std::to_string(layers.size()) + " layers");
  }
  merge_content_xml(nullptr, element);
}

// A null `patch_or_none` means a master's snapshot: clips then follow the master, no patch is
// checked or filled, and no layer fades in. A null element changes nothing, while an element
// without Layer children removes every running layer.
void zvr_track::merge_content_xml(const zvr_wptr<zvr_patch>* patch_or_none, const TiXmlElement* element) {
  if (!element) return;
  const t_track_links& links = track_links();
  const zvr_wptr<zvr_patch> patch = patch_or_none ? *patch_or_none : zvr_wptr<zvr_patch>();

  // Both maps are keyed by the clip's InnerWidget id, 0 when there is none; of two clips with the
  // same id the later one wins. The movie names have their own map because entries leave
  // `clip_elements` during matching, and a second layer naming the same clip must still find its
  // movie.
  std::map<int32_t, const TiXmlElement*> clip_elements;
  std::map<int32_t, wxString> movies;
  for (const TiXmlElement* c = element->FirstChildElement("Clip"); c; c = c->NextSiblingElement("Clip")) {
    const TiXmlElement* inner = c->FirstChildElement("InnerWidget");
    const int32_t id = inner ? int_attribute(*inner, "id", 0) : 0;
    clip_elements[id] = c;
    const char* movie = c->Attribute("movie");
    movies[id] = movie ? wxString::FromUTF8(movie) : wxString();
  }

  // `keep` holds slots whose layer goes on running, `new_layers` the Layer elements still to be
  // loaded. A repeated position overwrites the earlier element.
  std::set<int32_t> keep;
  std::map<int32_t, const TiXmlElement*> new_layers;
  for (const TiXmlElement* l = element->FirstChildElement("Layer"); l; l = l->NextSiblingElement("Layer")) {
    const int32_t position = int_attribute(*l, "positioninstack", -33);
    const int32_t clip_id = int_attribute(*l, "clipid", 0);
    bool kept = false;
    // A layer is kept only if the same slot already plays a movie of the same name; the same movie
    // in another slot is loaded anew.
    if (position >= 0 && static_cast<std::size_t>(position) < layers.size()) {
      zvr_layer* running = layers[static_cast<std::size_t>(position)].get();
      zvr_clip* clip = running ? running->clip.get() : nullptr;
      const auto movie = movies.find(clip_id);
      if (clip && clip->media && movie != movies.end() &&
          bare_file_name(movie->second) == clip->media->filename.GetName()) {
        keep.insert(position);
        // A master's clip that keeps playing here may have another effect
        // chain: the parameter values that follow apply only to its effects.
        const auto element_of_clip = clip_elements.find(clip_id);
        if (!patch_or_none && element_of_clip != clip_elements.end()) {
          clip->load_effect_chain(element_of_clip->second, load_offset);
          clip->follow_master_snapshot(*element_of_clip->second);
        }
        // A clip still running must not be created a second time by the loop over `clip_elements`
        // below.
        clip_elements.erase(clip_id);
        kept = true;
      }
    }
    if (!kept) new_layers[position] = l;
  }

  // Removal comes before any loading, so an exception thrown further down leaves the track without
  // these layers.
  for (std::size_t i = 0; i < layers.size(); ++i)
    if (layers[i] && keep.count(static_cast<int32_t>(i)) == 0) remove_layer(zvr_wptr<zvr_layer>(layers[i]));
  active_layer = -33;

  // True for a snapshot and when no check is linked. It is asked again before each clip and each
  // layer, so a patch that disappears midway ends the merge with an exception.
  const auto patch_alive = [&] { return !patch_or_none || !links.patch_exists || links.patch_exists(patch); };
  // Clips are loaded before the layers, whose elements refer to them by "clipid". Clips that no
  // layer names are created as well.
  for (const auto& entry : clip_elements) {
    if (!patch_alive()) throw std::runtime_error("Null pointer");
    const zvr_wptr<zvr_clip> clip = links.new_clip ? links.new_clip(nullptr) : zvr_wptr<zvr_clip>();
    if (!clip) throw std::runtime_error("Null pointer");
    clip->load_xml(entry.second, load_offset);
    if (!patch_or_none) clip->follow_master_snapshot(*entry.second);
    if (patch_or_none && links.add_patch_clip) links.add_patch_clip(patch, clip);
  }

  const int32_t fade_in = patch_or_none && links.patch_fade_in_ms ? links.patch_fade_in_ms(patch) : 0;
  // The map runs in ascending order, so lower positions are loaded before higher ones.
  for (const auto& entry : new_layers) {
    if (!patch_alive()) throw std::runtime_error("Null pointer");
    // A position of N or more throws std::out_of_range to the patch loader.
    const zvr_wptr<zvr_layer> layer = load_clip_into_layer(entry.first, zvr_wptr<zvr_clip>());
    if (!layer) continue;
    layer->load_xml(entry.second, load_offset);
    if (patch_or_none && links.add_patch_layer) links.add_patch_layer(patch, layer);
    layer->send_feedback_values();
    // The layer at position 0 starts without a fade; those above it fade in when the patch gives a
    // time above 0.
    if (layer->position_in_stack > 0 && fade_in > 0) layer->start_fade_in(fade_in);
  }
}
