/*
 * Fills the tables of callbacks through which the OSC module reaches the canvas, the main window,
 * the log window and the tracks, and empties the shared ones again. Calls from the module run
 * through osc_links() and the track provider, while track changes travel the other way through
 * track_links(). Apart from the canvas, which is captured by reference, each callback looks up its
 * target when it runs, so an absent window, manager or module gives a default or no action.
 */
#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <string>

#include <tinyxml.h>
#include <wx/string.h>

#include "gl/render_output.h"
#include "app/gl_canvas.h"
#include "app/main_frame.h"
#include "app/main_objects.h"
#include "app/zvr_app.h"
#include "core/logwindow.h"
#include "core/process_state.h"
#include "media/frame_slot.h"
#include "net/osc_links.h"
#include "net/osc_module.h"
#include "net/osc_updates.h"
#include "show/track.h"
#include "show/track_links.h"
#include "show/track_manager.h"

void install_osc_links(zvrGLCanvas& canvas) {
  t_osc_links& links = osc_links();
  // The canvas must outlive this callback and the three after it, or they must be cleared first,
  // because they hold only a reference.
  links.impose_frame_time = [&canvas](int32_t frame_ms, int32_t hold_frames, std::optional<double> since_ms) {
    canvas.impose_time(frame_ms, hold_frames, since_ms);
  };
  links.move_frame_time = [&canvas](int32_t frame_ms) { canvas.move_time(frame_ms); };
  links.time_hold = [&canvas] { return canvas.hold_counter.load(); };
  links.stopwatch_ms = [&canvas] { return static_cast<int32_t>(canvas.stopwatch_ms()); };
  // The module hands on only paths of existing show files.
  links.load_showfile = [](const wxString& path) {
    // The cast yields null when there is no main window or it is of another type, and the request
    // is then dropped.
    if (auto* frame = dynamic_cast<zvrFrame*>(zvr_main_window())) frame->load_showfile(path);
  };
  links.log_window_exists = [] {
    const zvrApp* app = zvr_app();
    return app && app->log_window();
  };
  links.show_log_window = [] {
    const zvrApp* app = zvr_app();
    if (zvr_logwindow* log = app ? app->log_window() : nullptr) log->Show(true);
  };
  links.render_size = [](int& width, int& height) { zvr_get_render_size(width, height); };
  links.cached_frame_bytes = [] {
    const int64_t bytes = zvr_cachedmediaframe::frame_bytes_total().load();
    // Clamped before narrowing: 3221225472 bytes (3 GiB) is reported as 2147483647 instead of
    // wrapping to a negative number.
    return static_cast<int32_t>(std::min<int64_t>(bytes, std::numeric_limits<int32_t>::max()));
  };
}

void install_osc_track_provider(zvr_osc& osc) {
  osc_track_provider provider;
  provider.track_count = [] {
    const zvr_trackmanager* m = zvr_trackmanager::instance;
    return m ? static_cast<int>(m->tracks.size()) : 0;
  };
  provider.active_track = [] {
    const zvr_trackmanager* m = zvr_trackmanager::instance;
    // A zero-based index, unlike the number collect_values takes. Without a manager it is 0, as
    // for the first track, but track_count is then 0 too.
    return m ? m->active_track : 0;
  };
  provider.collect_values = [](int number, const std::string& prefix, osc_values& values) {
    const zvr_trackmanager* m = zvr_trackmanager::instance;
    // Track numbers start at 1: with three tracks, 3 reads index 2, while 0 and 4 leave the values
    // untouched.
    if (!m || number < 1 || static_cast<std::size_t>(number) > m->tracks.size()) return;
    std::map<wxString, float> track_values;
    m->tracks[static_cast<std::size_t>(number - 1)]->collect_values(wxString::FromUTF8(prefix.c_str()), track_values);
    for (const auto& [address, value] : track_values) values[std::string(address.utf8_str())] = value;
  };
  provider.save_active_layers = [](TiXmlElement& track) {
    const zvr_trackmanager* m = zvr_trackmanager::instance;
    // Without a valid active track the element stays as the caller passed it.
    if (!m || m->active_track < 0 || static_cast<std::size_t>(m->active_track) >= m->tracks.size()) return;
    m->tracks[static_cast<std::size_t>(m->active_track)]->save_layers_xml(&track);
  };
  osc.set_track_provider(provider);
  // A master's snapshot goes into this instance's active track.
  osc_links().load_active_track = [](const TiXmlElement& track, int32_t stamp) {
    zvr_trackmanager* m = zvr_trackmanager::instance;
    if (!m || m->active_track < 0 || static_cast<std::size_t>(m->active_track) >= m->tracks.size()) return;
    // The content form: the layers and clips the master's active track plays.
    if (zvr_track* active = m->tracks[static_cast<std::size_t>(m->active_track)].get()) {
      // Set before the snapshot is applied, so the stamp is already in place while the layers and
      // clips load.
      active->load_offset = stamp;
      active->apply_master_snapshot(&track);
    }
  };
  // A change of tracks, layers or clips sends the snapshot with the next updates.
  track_links().raise_osc_state = [] {
    // Only raises a flag; nothing is sent from within the track change itself.
    if (zvr_osc* module = osc_module()) module->trackmanager_changed = true;
  };
}

void remove_osc_links() {
  // Cleared first, so later track changes no longer reach for the module. Code that calls any of
  // these links must cope with an empty one from here on.
  track_links().raise_osc_state = nullptr;
  t_osc_links& links = osc_links();
  links.load_active_track = nullptr;
  links.load_showfile = nullptr;
  links.impose_frame_time = nullptr;
  links.move_frame_time = nullptr;
  links.time_hold = nullptr;
  links.stopwatch_ms = nullptr;
  links.log_window_exists = nullptr;
  links.show_log_window = nullptr;
  links.render_size = nullptr;
  links.cached_frame_bytes = nullptr;
}
