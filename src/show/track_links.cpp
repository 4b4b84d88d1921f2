/*
 * Gives the track code one table of callbacks into the rest of the program, and wrappers that
 * supply a default answer while an entry is empty.
 */
#include "show/track_links.h"

#include "core/link_entries.h"

// The table is made on the first call, so a unit can fill in its entries during static
// initialisation, whatever the order of the units.
t_track_links& track_links() {
  static t_track_links links;
  return links;
}

bool track_is_active(const zvr_track& track) {
  const auto& f = track_links().is_active_track;
  return f ? f(track) : false;
}

std::vector<zvr_track*> track_crossfade_pair() {
  const auto& f = track_links().crossfade_pair;
  return f ? f() : std::vector<zvr_track*>{};
}

const t_layer_mode_table& track_layer_modes() {
  const auto& f = track_links().layer_modes;
  if (f) return f();
  // Built once, on the first call that finds the entry empty, and kept until the program ends, so
  // the returned reference stays valid even if the entry is filled later.
  static const t_layer_mode_table builtin = builtin_layer_mode_table();
  return builtin;
}

const t_wipe_mode_table& track_wipe_modes() {
  const auto& f = track_links().wipe_modes;
  if (f) return f();
  static const t_wipe_mode_table builtin = builtin_wipe_mode_table();
  return builtin;
}

void track_raise_renderer_rebuild() {
  if (const auto& f = track_links().raise_renderer_rebuild) f();
}

void track_raise_osc_state() {
  if (const auto& f = track_links().raise_osc_state) f();
}

bool track_app_ready() {
  const auto& f = track_links().app_ready;
  return f ? f() : false;
}

std::vector<std::string> t_track_links::unfilled() const {
  // A new entry changes the table's size and stops the build here until the count is raised; the
  // entry then has to be added to the list below too, or it is not reported when empty.
  static_assert(sizeof(t_track_links) == link_table_size(18), "every entry is listed here");
  return unfilled_link_entries({
      link_entry("is_active_track", is_active_track),
      link_entry("set_active_track", set_active_track),
      link_entry("set_crossfade", set_crossfade),
      link_entry("crossfade_pair", crossfade_pair),
      link_entry("layer_modes", layer_modes),
      link_entry("wipe_modes", wipe_modes),
      link_entry("raise_renderer_rebuild", raise_renderer_rebuild),
      link_entry("raise_osc_state", raise_osc_state),
      link_entry("app_ready", app_ready),
      link_entry("set_show_title", set_show_title),
      link_entry("update_title_mark", update_title_mark),
      link_entry("new_clip", new_clip),
      link_entry("place_clip", place_clip),
      link_entry("connect_map_face", connect_map_face),
      link_entry("add_patch_clip", add_patch_clip),
      link_entry("add_patch_layer", add_patch_layer),
      link_entry("patch_fade_in_ms", patch_fade_in_ms),
      link_entry("patch_exists", patch_exists),
  });
}
