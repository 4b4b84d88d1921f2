/*
 * Fills, empties and selects the layer slots of a track. A layer leaves either at once through
 * delete_layer_at or by way of removed_layers, where it waits for delete_removed_layers. The slots
 * hold weak pointers, so the explicit deletes here are what end a layer's life. Changes to the
 * slots call mark_stale, so the program is regenerated for the new stack.
 */
#include <algorithm>
#include <set>
#include <stdexcept>

#include "controls/transform_set.h"
#include "core/config.h"
#include "core/singleton.h"
#include "show/layer.h"
#include "show/layer_count.h"
#include "show/track.h"

namespace {

bool fixture_mode() {
  SingletonAccessor<zvr_config> cfg;
  return cfg->get_bool("/io/", "translate_active_to_fixture_mode", false);
}

}  // namespace

int32_t zvr_track::find_layer_index(const zvr_layer* layer) const {
  const std::size_t n = get_layer_count();
  for (std::size_t i = 0; i < n; ++i) {
    // Positions past the end of the vector count as empty, so a null search can return an index
    // that layers does not have; load_clip_into_layer checks for that.
    if (i >= layers.size()) {
      if (!layer) return static_cast<int32_t>(i);
      continue;
    }
    if (layers[i].get() == layer) return static_cast<int32_t>(i);
  }
  return -33;
}

zvr_wptr<zvr_layer> zvr_track::load_clip_into_layer(int32_t index, const zvr_wptr<zvr_clip>& clip) {
  std::size_t slot = 0;
  if (index == -33) {
    const int32_t free_slot = find_layer_index(nullptr);
    if (free_slot < 0 || static_cast<std::size_t>(free_slot) >= layers.size()) return {};
    slot = static_cast<std::size_t>(free_slot);
  } else {
    // Negative indexes other than -33 mean slot 0. The at() below throws for an index past the end
    // before anything has been deleted.
    slot = static_cast<std::size_t>(std::max(index, 0));
    if (layers.at(slot)) delete_layer(layers[slot]);
  }
  auto* layer = new zvr_layer();
  layers.at(slot) = zvr_wptr<zvr_layer>(layer);
  layer->track = zvr_wptr<zvr_track>(this);
  layer->set_clip(clip);
  layer->position_in_stack = static_cast<int32_t>(slot);
  mark_stale();
  set_active_layer(static_cast<int32_t>(slot));
  if (!layers[slot]) throw std::runtime_error("Null pointer");
  return layers[slot];
}

bool zvr_track::remove_layer(const zvr_wptr<zvr_layer>& layer) {
  const int32_t c = layer ? find_layer_index(layer.get()) : -33;
  if (c >= 0 && static_cast<std::size_t>(c) < layers.size()) {
    // Only a layer of this track enters its removal list: one held by
    // another track stays where it is and alive.
    removed_layers.push_back(layer);
    layers[static_cast<std::size_t>(c)] = nullptr;
    // The slot is already empty here, so outside fixture mode this sets active_layer to -33; in
    // fixture mode it stays at c.
    set_active_layer(c);
    mark_stale();
    return true;
  }
  set_active_layer(0);
  mark_stale();
  return false;
}

void zvr_track::remove_all_layers() {
  for (std::size_t i = 0; i < layers.size(); ++i)
    if (layers[i]) remove_layer(zvr_wptr<zvr_layer>(layers[i]));
  // Set directly, because in fixture mode set_active_layer would clamp -33 to 0.
  active_layer = -33;
  mark_stale();
}

void zvr_track::delete_removed_layers(bool all) {
  while (!removed_layers.empty()) {
    const zvr_wptr<zvr_layer> last = removed_layers.back();
    // Taken off the list before the delete, so the list never holds a layer whose destructor is
    // running.
    removed_layers.pop_back();
    delete last.get();
    if (!all) break;
  }
}

bool zvr_track::delete_layer(const zvr_wptr<zvr_layer>& layer) {
  // A gone or null layer would "find" the first empty slot.
  if (!layer) return false;
  return delete_layer_at(find_layer_index(layer.get()));
}

bool zvr_track::delete_layer_at(int32_t index) {
  if (index < 0 || static_cast<std::size_t>(index) >= layers.size()) return false;
  zvr_wptr<zvr_layer>& slot = layers[static_cast<std::size_t>(index)];
  // slot is a reference into the vector, so the pointer is copied before the slot is emptied; the
  // layer then dies with its slot already free.
  const zvr_wptr<zvr_layer> doomed = slot;
  slot = nullptr;
  delete doomed.get();
  mark_stale();
  return true;
}

void zvr_track::set_active_layer(int32_t a) {
  const int32_t d = static_cast<int32_t>(layers.size());
  // The unsigned cast covers both bounds in one comparison: -33 becomes 4294967263 and fails like
  // any index that is too large.
  const bool in_range = static_cast<uint32_t>(a) < static_cast<uint32_t>(d);
  zvr_layer* layer = in_range ? layers[static_cast<std::size_t>(a)].get() : nullptr;
  if (fixture_mode()) {
    // Fixture mode accepts empty slots and clamps: with 4 slots, -33 gives 0 and 7 gives 3.
    active_layer = d == 0 ? 0 : std::min(std::max(a, 0), d - 1);
  } else {
    active_layer = layer ? a : -33;
  }
  if (layer) {
    layer->send_feedback_values();
    layer->raise_clip_in_editor();
  }
}

void zvr_track::relink_chained_layers() {
  std::vector<zvr_wptr<zvr_layer>> distinct;
  for (const auto& l : layers)
    if (l && std::find(distinct.begin(), distinct.end(), l) == distinct.end()) distinct.push_back(l);

  std::vector<zvr_layer*> chained;
  for (const auto& l : distinct) {
    zvr_layer& layer = *l;
    // All links are dropped first, so a layer whose Chain button went off does not stay in an old
    // set.
    for (zvr_slider_ext* s : layer.slider_list) s->set_transformset({});
    if (layer.chained()) chained.push_back(&layer);
  }
  if (chained.empty()) return;
  const std::size_t count = chained.front()->slider_list.size();
  for (std::size_t k = 0; k < count; ++k) {
    t_transformset members;
    // Sliders are matched by their place in the list. The count comes from the first chained
    // layer, and at() throws if another has fewer.
    for (zvr_layer* layer : chained) members.insert(zvr_wptr<zvr_widget_transformset_member>(layer->slider_list.at(k)));
    for (zvr_layer* layer : chained) layer->slider_list.at(k)->set_transformset(members);
  }
}
