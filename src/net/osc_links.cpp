/*
 * Holds the program's single table of links to other units and reports which of its entries are
 * still empty.
 */
#include "net/osc_links.h"

#include "core/link_entries.h"

t_osc_links& osc_links() {
  // Built on the first call, so a unit may fill its entries during static initialisation, whatever
  // order the units start in.
  static t_osc_links links;
  return links;
}

std::vector<std::string> t_osc_links::unfilled() const {
  // A new entry changes the struct's size and stops the build here until the count and the list
  // below are both extended.
  static_assert(sizeof(t_osc_links) == link_table_size(15), "every entry is listed here");
  return unfilled_link_entries({
      link_entry("load_showfile", load_showfile),
      link_entry("load_keystone_file", load_keystone_file),
      link_entry("tuio_message", tuio_message),
      link_entry("simulate_io_event", simulate_io_event),
      link_entry("decode_midi_timecode", decode_midi_timecode),
      link_entry("impose_frame_time", impose_frame_time),
      link_entry("move_frame_time", move_frame_time),
      link_entry("time_hold", time_hold),
      link_entry("stopwatch_ms", stopwatch_ms),
      link_entry("log_window_exists", log_window_exists),
      link_entry("show_log_window", show_log_window),
      link_entry("render_size", render_size),
      link_entry("cached_frame_bytes", cached_frame_bytes),
      link_entry_with_default("resolve_widget", resolve_widget),
      link_entry("load_active_track", load_active_track),
  });
}
