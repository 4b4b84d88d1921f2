#pragma once
#include <functional>
#include <set>

#include <wx/string.h>

class zvr_cached_media;

// The media cache's calls into code that lives elsewhere: the show editor,
// the drop-down choices, the cache writer and loader threads and the SWF
// player. Each owner installs its entry when it exists and empties it when
// it goes; an empty entry is skipped. Main thread.
struct t_media_cache_hooks {
  // zvr_editor::new_clip with no medium.
  std::function<void()> editor_new_empty_clip;
  // zvr_editor's drop_files, for drops that hit no widget.
  std::function<void(const std::set<wxString>& files)> editor_drop_files;
  // zvr_choice2::all_choices, each with refresh_rows: the lists of media changed.
  std::function<void()> refresh_media_choices;
  // A medium failed to open: under the cache writer's mutex remove its tasks
  // and, when the show editor exists, hand it a copy of the remaining tasks
  // (zvr_editor::add_compression_jobs).
  std::function<void(zvr_cached_media* medium)> forget_compression_tasks;
  // Create and start (priority 10, then 20, both joinable) and stop (ask to
  // end, wait, free) the cache writer and the cache loader threads.
  std::function<void()> start_cache_writer;
  std::function<void()> start_cache_loader;
  std::function<void()> stop_cache_writer;
  std::function<void()> stop_cache_loader;
  // The SWF player kit's OpenGL render handler, file opener and log receiver;
  // and their removal with the kit's global caches.
  std::function<void()> install_swf_player;
  std::function<void()> release_swf_player;
};

// The one table of the program.
t_media_cache_hooks& media_cache_hooks();
