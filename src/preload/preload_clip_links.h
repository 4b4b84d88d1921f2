#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <wx/string.h>

// What a preload clip reaches of the preload bank. The bank fills in its
// entries once it exists; an empty entry does nothing. Main thread only.
struct t_preload_clip_links {
  // zvr_preloadbank::import_multiple_clips: the files, sorted, into the
  // places from `first_place` on.
  std::function<void(const std::vector<wxString>& files, int32_t first_place)> import_files;
  // zvr_preloadbank::note_edit: the place changed what a preload file (and
  // so the show file) stores.
  std::function<void()> edited;

  // The names of the entries nobody has filled.
  std::vector<std::string> unfilled() const;
};

// The one table of the program.
t_preload_clip_links& preload_clip_links();
