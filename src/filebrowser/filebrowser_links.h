#pragma once
#include <functional>
#include <string>
#include <vector>
#include <wx/string.h>
#include "core/link_entries.h"

// What the file browser reaches of the main window, which lies above it.
struct t_filebrowser_links {
  // zvrFrame::load_showfile: a double-clicked ".zvr" row opens its show.
  std::function<void(const wxString& path)> load_showfile;

  std::vector<std::string> unfilled() const {
    return unfilled_link_entries({link_entry("load_showfile", load_showfile)});
  }
};
static_assert(sizeof(t_filebrowser_links) == link_table_size(1), "every entry is listed in unfilled()");

t_filebrowser_links& filebrowser_links();
