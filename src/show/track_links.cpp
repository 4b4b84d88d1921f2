#include "show/track_links.h"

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
