#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/string.h>

#include "core/weak_pointer.h"

class zvr_widget;

// One keystone element as the resolver sees it.
struct t_keystone_element_entry {
  zvr_wptr<zvr_widget> element;
  wxString type_name;     // "element", "bitmask", "softedge", "grabber_dmx", ...
  bool selected = false;  // a member of the pivot selection
};

// What the address resolver and get_path reach of the show model, the
// output renderer, the show editor and its places. The units that own those
// objects fill in their entries once they exist in the program; an empty
// entry answers "nothing there", so the addresses it serves resolve to
// nothing. Widgets are handed over as their widget part; indexes count
// from 0. Main thread only.
struct t_widget_resolver_links {
  // ---- the fixed objects; empty while absent ----
  std::function<zvr_wptr<zvr_widget>()> editor;
  std::function<zvr_wptr<zvr_widget>()> track_manager;
  std::function<zvr_wptr<zvr_widget>()> layer_manager;
  std::function<zvr_wptr<zvr_widget>()> render;
  std::function<zvr_wptr<zvr_widget>()> current_set;
  std::function<zvr_wptr<zvr_widget>()> playlist;
  std::function<zvr_wptr<zvr_widget>()> keystone_editor;
  // A new receiver for "/zvr/javascript" (a button without highlight).
  std::function<std::unique_ptr<zvr_widget>()> make_javascript_receiver;

  // ---- tracks and layers ----
  std::function<int32_t()> track_count;
  // Empty outside the list; an emptied entry raises "Null pointer".
  std::function<zvr_wptr<zvr_widget>(int32_t index)> track;
  // The track manager's index; it may name no track.
  std::function<int32_t()> active_track_index;
  // The layer slots of every track (the layer count as the tracks apply it).
  std::function<int32_t()> layers_per_track;
  // The layer in a slot of the track; empty for a free slot or outside.
  std::function<zvr_wptr<zvr_widget>(zvr_widget& track, int32_t slot)> track_layer;
  std::function<int32_t(zvr_widget& track)> track_active_layer;
  // The clip the layer shows; empty when none.
  std::function<zvr_wptr<zvr_widget>(zvr_widget& layer)> layer_clip;

  // ---- a clip's effect slots (slot tokens: "active" or a number from 1) ----
  std::function<int32_t(zvr_widget& clip)> clip_effect_slot_count;
  std::function<zvr_wptr<zvr_widget>(zvr_widget& clip, const wxString& slot, int32_t index)>
      clip_effect_parameter;
  std::function<zvr_wptr<zvr_widget>(zvr_widget& clip, const wxString& slot, int32_t index)>
      clip_effect_color;
  // The effect choice of the clip's active slot (its settings panel built first).
  std::function<zvr_wptr<zvr_widget>(zvr_widget& clip)> clip_effect_choice;

  // ---- the renderer's final effect ----
  std::function<zvr_wptr<zvr_widget>(int32_t index)> render_effect_parameter;
  std::function<zvr_wptr<zvr_widget>(int32_t index)> render_effect_color;

  // ---- the preload bank ----
  // The clip of a place; empty outside the bank.
  std::function<zvr_wptr<zvr_widget>(int32_t place)> preload_clip;
  // The layer a preload clip plays on (the one it was given, else its own).
  std::function<zvr_wptr<zvr_widget>(zvr_widget& preload_clip)> preload_clip_layer;

  // ---- the keystone editor ----
  // Its elements in list order.
  std::function<std::vector<t_keystone_element_entry>()> keystone_elements;
  std::function<int32_t(zvr_widget& element)> keystone_pivots_per_side;
  // Entry `index` of the element's pivot list; empty outside it.
  std::function<zvr_wptr<zvr_widget>(zvr_widget& element, int32_t index)> keystone_pivot;

  // The names of the entries nobody has filled.
  std::vector<std::string> unfilled() const;
};

// The one table of the program.
t_widget_resolver_links& widget_resolver_links();

