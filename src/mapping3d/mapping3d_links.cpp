/*
 * Holds the one link table the program shares and can name the entries still empty.
 */
#include "mapping3d/mapping3d_links.h"

#include "core/link_entries.h"

std::vector<std::string> t_mapping3d_links::unfilled() const {
  // A new entry changes the struct's size and stops the build until this count is updated along
  // with the list.
  static_assert(sizeof(t_mapping3d_links) == link_table_size(6), "list every entry below");
  return unfilled_link_entries({
      link_entry("make_path_relative", make_path_relative),
      link_entry("resolve_path", resolve_path),
      link_entry("track_dialog", track_dialog),
      link_entry("reset_view", reset_view),
      link_entry("set_view_reset", set_view_reset),
      link_entry("remove_keystone_element", remove_keystone_element),
  });
}

t_mapping3d_links& mapping3d_links() {
  // Built on the first call; every caller gets the same table.
  static t_mapping3d_links links;
  return links;
}
