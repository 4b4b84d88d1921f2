/*
 * Holds the single table of callbacks through which the address resolver reaches the show, and
 * lists those still empty. Other units assign the entries, and the resolver reads the same object
 * through the reference.
 */
#include "widgets/widget_resolver_links.h"

#include "core/link_entries.h"

t_widget_resolver_links& widget_resolver_links() {
  // Made on the first call, so a unit that fills entries during static initialisation finds a
  // constructed table whatever the order of the units.
  static t_widget_resolver_links links;
  return links;
}

std::vector<std::string> t_widget_resolver_links::unfilled() const {
  // A new entry changes the struct's size and stops the build here until the count is raised; add
  // its link_entry line at the same time, or unfilled would not report it.
  static_assert(sizeof(t_widget_resolver_links) == link_table_size(26), "every entry is listed here");
  return unfilled_link_entries({
      link_entry("editor", editor),
      link_entry("track_manager", track_manager),
      link_entry("layer_manager", layer_manager),
      link_entry("render", render),
      link_entry("current_set", current_set),
      link_entry("playlist", playlist),
      link_entry("keystone_editor", keystone_editor),
      link_entry("make_javascript_receiver", make_javascript_receiver),
      link_entry("track_count", track_count),
      link_entry("track", track),
      link_entry("active_track_index", active_track_index),
      link_entry("layers_per_track", layers_per_track),
      link_entry("track_layer", track_layer),
      link_entry("track_active_layer", track_active_layer),
      link_entry("layer_clip", layer_clip),
      link_entry("clip_effect_slot_count", clip_effect_slot_count),
      link_entry("clip_effect_parameter", clip_effect_parameter),
      link_entry("clip_effect_color", clip_effect_color),
      link_entry("clip_effect_choice", clip_effect_choice),
      link_entry("render_effect_parameter", render_effect_parameter),
      link_entry("render_effect_color", render_effect_color),
      link_entry("preload_clip", preload_clip),
      link_entry("preload_clip_layer", preload_clip_layer),
      link_entry("keystone_elements", keystone_elements),
      link_entry("keystone_pivots_per_side", keystone_pivots_per_side),
      link_entry("keystone_pivot", keystone_pivot),
  });
}
