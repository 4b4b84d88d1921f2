// GLEW must come before any GL header, the canvas header included.
#include <GL/glew.h>

#include "app/main_objects.h"
#include "app/main_frame.h"
#include "app/menu_ids.h"

#include <algorithm>
#include <blockpack.h>
#include <deque>
#include <set>
#include <vector>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/thread.h>

#include "app/frame_clock.h"
#include "app/frame_time_history.h"
#include "gl/render_output.h"
#include "gl/shader_cache.h"
#include "app/gl_canvas.h"
#include "app/keystone_editor_setup.h"
#include "app/lasting_references.h"
#include "app/link_report.h"
#include "app/keystone_script_grabbers.h"
#include "app/render.h"
#include "app/screenshot_command.h"
#include "app/view_unset_handler.h"
#include "app/skin_texture.h"
#include "app/widget_resolver_show_links.h"
#include "app/output_window.h"
#include "app/zvr_app.h"
#include "clips/clip.h"
#include "clips/clip_links.h"
#include "clips/clip_media_links.h"
#include "preload/preload_bank.h"
#include "preload/preload_bank_commands.h"
#include "preload/timeline_sequence.h"
#include "preload/timeline_sequence_timeline.h"
#include "controls/control_links.h"
#include "controls/lower_left_panel.h"
#include "core/config.h"
#include "core/gl_state_cache.h"
#include "core/logging.h"
#include "core/process_state.h"
#include "core/resource_paths.h"
#include "core/singleton.h"
#include "core/undoable.h"
#include "mapping3d/mapping3d_links.h"
#include "mapping3d/selectable_group.h"
#include "effects/effect_manager.h"
#include "filebrowser/file_browser_panel.h"
#include "filebrowser/filebrowser_links.h"
#include "io/io_dispatch.h"
#include "io/io_dmx.h"
#include "io/io_dmx_citp.h"
#include "io/io_keyboard.h"
#include "io/io_links.h"
#include "io/io_map_widget.h"
#include "io/io_midi.h"
#include "io/io_timer.h"
#include "io/io_tuio.h"
#include "io/script_console.h"
#include "io/script_engine.h"
#include "io/script_host.h"
#include "io/time_warp_commands.h"
#include "media/audio_library.h"
#include "media/audio_manager.h"
#include "media/cache_loader.h"
#include "media/cache_writer.h"
#include "media/cached_media.h"
#include "media/cached_pic.h"
#include "media/compression_check.h"
#include "media/flash_media.h"
#include "media/globalmediacache.h"
#include "media/internal_cached_media.h"
#include "media/live_capture.h"
#include "media/matrix_bridge.h"
#include "media/movie_decoder.h"
#include "media/movie_media.h"
#include "media/picture_folder.h"
#include "media/rich_text_media.h"
#include "media/text_media.h"
#include "media/video_bridge.h"
#include "net/osc_module.h"
#include "playlist/playlist.h"
#include "playlist/playlist_file_commands.h"
#include "playlist/playlist_links.h"
#include "show/layer_links.h"
#include "show/layer_manager.h"
#include "show/patch.h"
#include "show/patch_links.h"
#include "show/set.h"
#include "show/set_menu_commands.h"
#include "show/track_links.h"
#include "show/track_manager.h"
#include "ui/compression_dialog.h"
#include "ui/settings_commands.h"
#include "ui/settings_gate.h"
#include "widgets/beat_circle.h"
#include "widgets/status_line.h"
#include "widgets/text_renderer.h"
#include "ui/editor.h"
#include "ui/editor_clips.h"
#include "widgets/widget_registry.h"
#include "widgets/widget_resolver_links.h"
#include "ui/periphery_commands.h"
#include "keystone/keystone_editor.h"

namespace {
zvr_osc* g_osc = nullptr;  // main thread: made by InitGL, deleted by the close
// Main thread: the preload bank's IO map, made by InitGL, deleted by the close.
zvr_programmablemap* g_iomap = nullptr;
// Main thread: the reference InitGL takes for the run, released by the close.
zvr_audiomanager* g_audiomanager = nullptr;
// Main thread (and the exit handler): the sound library kept by the close
// until the process ends. A plain pointer: no static destructor may end it
// before the exit handler has written the configuration's copies.
std::shared_ptr<zvr_audiolibrary>* g_kept_audio_library = nullptr;
// Main thread: the show editor's playlist, made by InitGL, deleted by the close.
zvr_playlist* g_playlist = nullptr;

// The start-up's records have a component of their own, so that they can be
// switched on (wxLog::SetComponentLevel) while the program runs at status level.
void startup_debug_record(const wxString& text) {
  static const char component[] = "zvr/startup";
  if (!wxLog::IsLevelEnabled(wxLOG_Debug, component)) return;
  const wxLogRecordInfo info("zvr_glcanvas", 1149, "InitGL", component);
  wxLog::OnLog(wxLOG_Debug, text, info);
}

// What the 3D objects and elements reach of the show editor, the keystone
// editor and the current 3D view; each answers as empty while its provider is gone.
void install_mapping3d_links() {
  t_mapping3d_links& links = mapping3d_links();
  links.reset_view = [] { current_3D_view_unset_handler()(); };
  links.set_view_reset = [](std::function<void()> handler) {
    if (handler) current_3D_view_unset_handler() = std::move(handler);
    else reset_current_3D_view_unset_handler();
  };
  links.make_path_relative = [](const wxString& path) {
    return editor_instance ? editor_instance->make_path_relative(path) : path;
  };
  links.resolve_path = [](const wxString& path) { return editor_instance ? editor_instance->resolve_path(path) : path; };
  links.track_dialog = [](wxDialog* dialog, bool add) {
    if (editor_instance) editor_instance->track_dialog(dialog, add);
  };
  links.remove_keystone_element = [](zvr_keystone2element* element) {
    zvr_keystone2* editor = zvr_keystone_editor();
    if (!editor || !element) return;
    editor->remove_element(element);
    editor->store_full_undo_checkpoint(respect_lock);
  };
}
}  // namespace

// The order is fixed: memory and settings, the text renderer, the media
// cache with its threads and media, the audio manager, effects, the widget
// resolver, OSC, the IO devices, then the widget registry and the main
// widgets (the track manager, the layer manager, the renderer and the
// lower-left panel so far, the roots in drawing order layer manager, track
// manager, renderer, panel), the skin, the frame clock, so that its first
// tick finds everything built and runs on the audio clock, and last the GL
// state that drawing relies on.
void zvrGLCanvas::InitGL() {
  wxStopWatch startup_time;
  zvr_undo_detail::restore_guard no_checkpoints;  // building is not an undoable action
  SingletonAccessor<zvr_config> cfg;              // one store for the whole build
  frame_time_ms = 0;
  last_memory_upkeep_ms_ = 0;

  zvr_take_lasting_references();
  g_glfont = new zvr_glfont();

  // Before any frame is unpacked: unpacking needs a pool of at least 2.
  mt_set_threadpool_size(std::max(4, wxThread::GetCPUCount() / 2));
  // The media kinds the factory makes and the frame cache's threads, before
  // the cache that uses and starts them.
  install_still_picture_kind();
  install_picture_folder_kind();
  install_internal_cached_kind();
  install_movie_kind();
  install_flash_kind();
  // The virtual live device shows the renderer's latest composite.
  install_live_capture_kind([] {
    const t_render_output* output = zvr_render_output();
    return output ? output->output_texture : 0u;
  });
  install_text_kind(zvr_get_render_size);
  install_rich_text_kind(zvr_get_render_size);
  install_video_bridge_kind();
  install_matrix_bridge_kind();
  install_clip_media_links();
  install_cache_writer();
  install_cache_loader();
  install_compression_check();
  install_compression_dialog();
  // The writer's progress goes out as OSC replies once the module exists.
  set_cache_status_sender([](const char* data, std::size_t size) { osc_send_reply(data, size); });
  // With its threads, placeholders and start-up media.
  g_globalmediacache = new zvr_globalmediacache();
  // No show editor holds the compression jobs yet: the writer works from the start.
  set_cache_writer_editor_exists(true);

  // Opens the configured stream and installs its clock, which the frame
  // clock below then follows. A library an earlier close in this process
  // kept ends first, so the new manager finds the devices there are now.
  zvr_end_kept_audio_library();
  if (!g_audiomanager) g_audiomanager = Singleton<zvr_audiomanager>::request();

  // After the media cache, which opens the packs' textures; before the
  // widgets, which reach effect parameters through it.
  g_effectmanager = new zvr_effectmanager();
  g_effectmanager->scan_effects();

  // Addresses of OSC messages, IO lines and the wheel resolve through it.
  zvr_take_resolver_reference();

  // Receives when "receive" under "/osc/" is on; drained by the frame cycle.
  install_osc_links(*this);
  g_osc = new zvr_osc();
  set_osc_module(g_osc);

  // IO devices, in the order of the per-frame dispatch: DMX, MIDI, timer,
  // keyboard, TUIO. Their map lines resolve on dispatch, so the widgets may come later.
  install_io_links();
  // Art-Net input, the Enttec interface when "connectonstart" asks for it.
  zvr_start_iodmx();
  // Clips ask the CITP media server for its files while it runs.
  install_citp_clip_links();
  // After the DMX device. Its thread stamps MIDI clock into the lower-left
  // panel once that exists and steps this canvas's time-code clock; its time
  // code reaches the playlist once that exists, never while it is deleted.
  {
    t_midi_links midi_links;
    midi_links.clock_stamp = [](float ms) {
      zvr_with_linksunten([ms](zvr_linksunten& panel) { panel.add_midi_clock_time(ms); });
    };
    midi_links.advance_frame_time = midi_clock_advance(clock_stamp, hold_counter);
    midi_links.app_ready = [] { return zvr_startup_complete.load(); };
    midi_links.timecode = playlist_midi_timecode;
    midi_links.full_frame = playlist_midi_full_frame;
    zvr_start_iomidi(std::move(midi_links));
  }
  // The timer, before the keyboard. "Do only warps" in the main window's
  // menu silences it while no warp runs.
  g_iotimer = new zvr_iotimer();
  zvr_iotimer::set_only_warps_query([] {
    auto* frame = dynamic_cast<wxFrame*>(zvr_main_window());
    wxMenuBar* bar = frame ? frame->GetMenuBar() : nullptr;
    const wxMenuItem* item = bar ? bar->FindItem(zvr_menu_id::do_only_warps) : nullptr;
    return item && item->IsChecked();
  });
  if (wxWindow* frame = GetParent()) {
    t_settings_links settings_links;
    settings_links.gate = [] { return settings_gate_passes("Settings"); };
    settings_links.apply_vsync = [this] { apply_vsync(this); };
    settings_links.move_output = [](wxPoint at, wxSize size) {
      zvrApp* app = zvr_app();
      if (zvrSlaveframe* output = app ? app->output_frame() : nullptr) {
        output->Move(at);
        output->SetClientSize(size);
      }
    };
    install_settings_menu_commands(*frame,
                                   {zvr_menu_id::settings_stability, zvr_menu_id::settings_media,
                                    zvr_menu_id::settings_windows, zvr_menu_id::settings_filecache},
                                   std::move(settings_links));
  }
  if (wxWindow* frame = GetParent())
    install_time_warp_menu_commands(
        *frame, {zvr_menu_id::define_time_warp, zvr_menu_id::run_time_warp, zvr_menu_id::stop_time_warp},
        [] { return settings_gate_passes("Time Warp"); });
  g_iokeyboard = new zvr_iokeyboard(cfg->get_bool("/windows/misc/", "kiosk_mode", false));
  // "/tuio" messages of the OSC module reach it from here on.
  zvr_start_iotuio();

  g_widgetregistry = new zvr_widgetregistry();

  // The show's tracks, and what clips and layers reach of them; a root
  // after the layer manager, drawn below the panel.
  auto* track_manager = new zvr_trackmanager();  // zvr_trackmanager::instance
  install_track_manager_links();
  // Patches register what they start and reach the set through these.
  install_patch_links();
  patch_links().remove_editor_clip = zvr_remove_editor_clip;
  // The set names the show in the title and marks it unsaved.
  track_links().set_show_title = [](const wxString& name) {
    if (zvrApp* app = zvr_app()) app->set_show_title(name);
  };
  track_links().update_title_mark = [](bool saved) {
    if (editor_instance) editor_instance->show_changed = !saved;
    if (zvrApp* app = zvr_app()) app->update_title_mark(saved);
  };
  // A patch dropped on a patch-receiving button makes a sequence container.
  install_sequence_links();
  // The clip list stands for the show editor's: a clip that no layer shows
  // any more leaves it (unless Control is held), and so does its medium's decoder.
  clip_links().editor_exists = [] { return true; };
  clip_links().remove_clip = zvr_retire_editor_clip;
  // Dropped files and OSC "load" make their clips here until the show editor
  // exists; a layer's "load <place>" duplicates the preload place's clip.
  track_links().new_clip = zvr_new_editor_clip;
  layer_links().new_clip = zvr_new_editor_clip;
  layer_links().duplicate_clip = zvr_duplicate_editor_clip;
  install_osc_track_provider(*g_osc);
  // Addresses such as "/zvr/render/opacity" reach the show's objects through
  // these; they read the objects afresh, so the later widgets are found too.
  install_widget_resolver_links();
  // "Reset View" of the 3D objects' menus reaches the current 3D view.
  install_mapping3d_links();
  // After the track manager, whose track count it reads; the first root.
  g_layermanager = new zvr_layermanager();
  g_layermanager->set_box(0.0f, 0.0f, 0.0f, 0.0f);
  g_layermanager->register_root();
  // Both get their places from the canvas's layout.
  track_manager->set_box(0.0f, 0.0f, 0.0f, 0.0f);
  track_manager->register_root();

  // Composites the tracks every frame, so after them; drawn above them and
  // below the panel. Sets g_render itself.
  auto* renderer = new zvr_render();
  renderer->set_box(0.0f, 0.0f, 0.0f, 0.0f);
  renderer->register_root();
  // A track's new wipe mode reaches the output program; a show's saved
  // track values wait until the start-up is complete.
  track_links().raise_renderer_rebuild = [] {
    if (g_render) g_render->rebuild_program = true;
  };
  track_links().app_ready = [] { return zvr_startup_complete.load(); };
  // The keystone editor over the renderer's elements: one beamer to start.
  install_keystone_editor(GetParent());
  // A clip's sound follows the master "Opacity" as its picture does.
  // A clip's answers to OSC commands go out as the other replies do.
  clip_links().send_reply = [](const char* data, std::size_t size) { return osc_send_reply(data, size); };
  clip_links().renderer_opacity = [] { return g_render ? static_cast<double>(g_render->slider_opacity.getValue()) : 1.0; };
  // Map-line scripts: screenshots only inside the renderer's folder (the
  // default one while none is chosen), and the render size.
  script_host().request_screenshot = zvr_request_script_screenshot;
  if (wxWindow* frame = GetParent()) install_screenshot_command(*frame, zvr_menu_id::make_screenshot);
  if (wxWindow* frame = GetParent()) {
    t_periphery_links periphery;
    periphery.settings_gate = [](const char* command) { return settings_gate_passes(command); };
    periphery.playlist = [] { return g_playlist; };
    periphery.effects_folder = [] {
      wxFileName folder = wxFileName::DirName(resource_path("./effects/"));
      folder.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_ABSOLUTE);
      return folder.GetFullPath();
    };
    periphery.rescan_effects = [frame] {
      wxCommandEvent reload(wxEVT_MENU, zvr_menu_id::reload_effects);
      frame->ProcessWindowEvent(reload);
    };
    install_periphery_commands(*frame, {zvr_menu_id::print_playlist, zvr_menu_id::settings_shader,
                                        zvr_menu_id::check_for_update, zvr_menu_id::about},
                               std::move(periphery));
  }
  script_host().render_size = [](int& width, int& height) { zvr_get_render_size(width, height); };
  // A script's "grabber" reads the keystone grabbers.
  install_script_grab_elements();
  // A script's "media" object asks the cache whether its medium is still there.
  script_host().clip_medium = [](zvr_widget& widget) -> zvr_cached_media* {
    const auto* clip = dynamic_cast<const zvr_clip*>(&widget);
    return clip ? clip->media : nullptr;
  };
  script_host().medium_alive = [](const zvr_cached_media* medium) {
    std::lock_guard<std::recursive_mutex> lock(zvr_globalmediacache::media_map_mutex());
    for (const auto& entry : zvr_globalmediacache::media_map())
      if (entry.second == medium) return true;
    return false;
  };
  script_host().medium_file_name = [](const zvr_cached_media* medium) { return medium->filename.GetFullPath(); };
  // Movie variables are a Flash medium's alone.
  script_host().get_variable = [](const zvr_cached_media* medium, const wxString& name, wxString& value) {
    const auto* movie = dynamic_cast<const zvr_cached_swf*>(medium);
    if (!movie) return false;
    value = movie->get_variable(name);
    return true;
  };
  script_host().set_variable = [](zvr_cached_media* medium, const wxString& name, const wxString& value) {
    auto* movie = dynamic_cast<zvr_cached_swf*>(medium);
    return movie && movie->set_variable(name, value);
  };
  if (wxWindow* frame = GetParent()) install_jsconsole_menu_command(*frame, zvr_menu_id::javascript_console,
                                                                     [] { return settings_gate_passes("Open Javascript Console"); });

  // The show editor's place: the preload bank, built with its size from
  // "/windows/misc/preload"; a root after the panel, as the editor is.
  auto* bank = new zvr_preloadbank(cfg->get_int("/windows/misc/preload", "cols", 3),
                                   cfg->get_int("/windows/misc/preload", "rows", 5));  // zvr_preloadbank::instance
  bank->set_box(0.0f, 0.0f, 0.0f, 0.0f);
  install_preload_links();
  // The layers reach a preload clip's embedded layer and launched state through these.
  install_preload_clip_links();
  // The IO map the bank draws above its grid: a page per device, keyboard,
  // MIDI, DMX. Controls, patches and tracks dropped on its faces (or faces
  // on them) write map lines; a patch's line names its place in the set.
  g_iomap = new zvr_programmablemap();
  for (const char* device : {"keyboard", "midi", "dmx"}) g_iomap->load_map(find_io_device(device));
  bank->io_map = zvr_wptr<zvr_widget>(g_iomap);
  bank->editor_links.io_map_height = [] {
    return g_iomap ? g_iomap->panel.box.y2 - g_iomap->panel.box.y1 : 0.0f;
  };
  zvr_set_map_face_link([](zvr_widget& face, const zvr_wptr<zvr_widget>& dropped) {
    if (zvr_widget* w = dropped.get()) zvr_connect_map_face(face, *w);
  });
  track_links().connect_map_face = zvr_connect_map_face;
  beatcircle_links().connect_map_face = [](zvr_widget& face, const zvr_wptr<zvr_widget>& dropped) {
    if (zvr_widget* w = dropped.get()) zvr_connect_map_face(face, *w);
  };
  // The faces' previews: the picture of a preload place (a line to the
  // place or to a part of it) and of the set's patch a line picks.
  io_preview_source() = [](zvr_widget& receiver, const wxString& address, double delta) -> uint32_t {
    const auto shown = [](uint32_t texture) {
      return texture != zvr_globalmediacache::default_texture ? texture : 0u;
    };
    if (address.Contains("preload")) {
      const zvr_widget* w = &receiver;
      if (!dynamic_cast<const zvr_clip*>(w))
        if (const zvr_wptr<zvr_widget> linked = receiver.get_link(); dynamic_cast<const zvr_clip*>(linked.get()))
          w = linked.get();
      for (int depth = 0; w && depth < 64 && !dynamic_cast<const zvr_clip*>(w); ++depth) w = w->parent.get();
      if (const auto* clip = dynamic_cast<const zvr_clip*>(w)) return clip->media ? shown(clip->preview_texture()) : 0u;
      return 0;
    }
    if (address.Contains("set")) {
      const auto* set = dynamic_cast<const zvr_set*>(&receiver);
      if (!set || !(delta >= 0.0) || delta >= static_cast<double>(set->patches.size())) return 0;
      const zvr_patch* patch = set->patches[static_cast<std::size_t>(delta)].get();
      return patch ? shown(patch->preview_texture) : 0u;
    }
    return 0;
  };
  iomap_links().patch_position = [](const zvr_widget& patch) {
    if (!g_set) return 0;
    for (std::size_t i = 0; i < g_set->patches.size(); ++i)
      if (g_set->patches[i].get() == &patch) return static_cast<int32_t>(i);
    return 0;
  };
  // The show editor's playlist, beside the bank; not a root until the editor
  // holds it. Its per-frame update runs from here on, so OSC and MIDI time
  // code reach its transport.
  g_playlist = new zvr_playlist();
  install_playlist_links(*g_playlist);
  if (wxWindow* frame = GetParent())
    install_playlist_file_commands(*frame,
                                   {zvr_menu_id::load_playlist, zvr_menu_id::save_playlist, zvr_menu_id::save_playlist_as,
                                    zvr_menu_id::insert_playlist, zvr_menu_id::clear_playlist},
                                   [] { return g_playlist; });
  if (wxWindow* frame = GetParent())
    install_preload_menu_commands(
        *frame, {zvr_menu_id::load_preload, zvr_menu_id::save_preload, zvr_menu_id::save_preload_as,
                 zvr_menu_id::clear_preload, zvr_menu_id::import_multiple_clips,
                 zvr_menu_id::add_preload_places, zvr_menu_id::playlist_wizard});

  // Drawn above the tracks; the canvas's size handler gives it its box.
  auto* panel = new zvr_linksunten();
  panel->recent_frame_times = [] {
    const std::deque<double> times = zvr_frame_times().snapshot();
    return std::vector<double>(times.begin(), times.end());
  };
  zvr_set_linksunten(panel);
  panel->register_root();
  // The start-up scan's failures are in the log; their count goes here.
  if (g_effectmanager) {
    const wxString effects_note = zvr_effectmanager::scan_summary(g_effectmanager->last_scan());
    if (!effects_note.empty()) zvr_status_line_info(effects_note);
  }

  // The set, drawn on the show editor's Set page.
  g_set = new zvr_set();
  install_set_links();
  // The show editor: the left half with its pages, the bank, the playlist
  // and the set on them; a root right after the panel, drawn above it.
  auto* editor = new zvr_editor(bank, g_playlist, g_set);  // editor_instance
  editor->links.config_copy = [](std::string& bytes) {
    SingletonAccessor<zvr_config> store;
    const bool saved = store->save();
    // The show keeps the settings as they are either way; the operator
    // learns that their own file was not written.
    bytes = store->text();
    if (!saved)
      log_error("S045: The settings could not be written to " + config_directory_path() + "config.xml" +
                (bytes.empty() ? wxString() : wxString("; the show file holds them as they are now")));
    return !bytes.empty();
  };
  editor->links.set_show_title = [](const wxString& path) {
    if (zvrApp* app = zvr_app()) app->set_show_title(path);
  };
  editor->links.keep_title = []() -> std::function<void()> {
    zvrApp* app = zvr_app();
    if (!app) return nullptr;
    const zvrApp::t_title kept = app->kept_title();
    return [kept] {
      if (zvrApp* now = zvr_app()) now->restore_title(kept);
    };
  };
  // The Keystone page holds the keystone editor, shown over the page.
  editor->links.keystone_page_shown = [](bool shown) { zvr_show_keystone_editor(shown); };
  // A 3D element's object, handle or camera that held the mouse lets it go.
  editor->links.tab_switched = [] {
    const std::set<zvr_3D_selectable_group*> groups = zvr_3D_selectable_group::group_registry();
    for (zvr_3D_selectable_group* group : groups) group->release_mouse();
  };
  // The show commands pass the settings password.
  editor->links.settings_gate = [] { return settings_gate_passes("Show"); };
  install_editor_links(*editor);
  // The playlist undoes its edits only while the operator sees its page.
  g_playlist->editor_links.playlist_page_shown = [] {
    return editor_instance && editor_instance->current_page() == zvr_editor::playlist_page;
  };
  install_keystone_show_member(*editor);
  editor->set_box(0.0f, 0.0f, 0.0f, 0.0f);
  editor->register_root();
  // The page the editor came back on may be the Keystone page.
  if (editor->current_page() == zvr_editor::keystone_page) zvr_show_keystone_editor(true);
  if (wxWindow* frame = GetParent()) {
    t_set_menu_links set_links;
    if (auto* main = dynamic_cast<zvrFrame*>(frame))
      set_links.add_to_recent_files = [main](const wxString& path) { main->add_to_recent_files(path); };
    install_set_menu_commands(*frame, {zvr_menu_id::load_set, zvr_menu_id::save_set, zvr_menu_id::save_set_as},
                              std::move(set_links));
  }
  // The file commands of the set, the preload bank, the playlist and the
  // keystone and the screenshot, bound above, run behind the settings password.
  if (wxWindow* frame = GetParent()) {
    namespace id = zvr_menu_id;
    guard_menu_commands(*frame, {{id::load_set, "Load Set"},
                                 {id::save_set, "Save Set"},
                                 {id::save_set_as, "Save Set as.."},
                                 {id::load_preload, "Load Preload"},
                                 {id::save_preload, "Save Preload"},
                                 {id::save_preload_as, "Save Preload as.."},
                                 {id::clear_preload, "Clear Preload"},
                                 {id::import_multiple_clips, "Import Multiple Clips"},
                                 {id::add_preload_places, "Add preload places"},
                                 {id::playlist_wizard, "Wizard .."},
                                 {id::load_playlist, "Load Playlist"},
                                 {id::save_playlist, "Save Playlist"},
                                 {id::save_playlist_as, "Save Playlist as.."},
                                 {id::insert_playlist, "Insert Playlist"},
                                 {id::clear_playlist, "Clear Playlist"},
                                 {id::reset_keystone, "Reset Keystone"},
                                 {id::load_keystone, "Load Keystone"},
                                 {id::save_keystone, "Save Keystone"},
                                 {id::save_keystone_as, "Save Keystone as"},
                                 {id::make_screenshot, "Make Screenshot"}});
  }
  // The file browser beside the editor, drawn above it; its own thread
  // reads the folders and another one the files' information.
  (new zvr_filebrowserpanel())->register_root();  // zvr_filebrowserpanel::instance
  // A double-clicked show file opens as File > Load Showfile would.
  filebrowser_links().load_showfile = [](const wxString& path) {
    if (auto* frame = dynamic_cast<zvrFrame*>(zvr_main_window())) frame->load_showfile(path);
  };
  // The canvas may have its size already: the widgets need not wait for the next one.
  if (canvas_width.load() > 0) zvr_lay_out_main_widgets(canvas_width.load(), canvas_height.load());

  zvr_load_skin_texture(g_skin_texture);
  skin_texture = {g_skin_texture.texture, g_skin_texture.width_f};  // what the controls draw from

  timer_ = std::make_unique<zvr_timer>(this);
  startup_watch_.Start();

  gl_set_enabled(GL_BLEND, true);
  gl_set_enabled(GL_DEPTH_TEST, true);
  // Widgets at z = 0 lie at depth 1.0, the cleared depth: they must still pass.
  glDepthFunc(GL_LEQUAL);
  gl_set_enabled(GL_LIGHTING, false);
  gl_set_enabled(GL_POLYGON_SMOOTH, false);
  glDisable(GL_TEXTURE_2D);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
  glHint(GL_POLYGON_SMOOTH_HINT, GL_NICEST);
  glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
  glEnableClientState(GL_VERTEX_ARRAY);

  startup_debug_record(wxString::Format("zvrGLCanvas::InitGL startup time %ld", startup_time.Time()));
  zvr_log_unfilled_links();
}

void zvr_stop_osc_module() {
  // Clearing waits for a reply under way from the cache writer; its receive
  // thread ends with it.
  set_osc_module(nullptr);
  delete g_osc;
  g_osc = nullptr;
  remove_osc_links();
}

void zvr_release_io_devices() {
  // The links to them first; their map lines only hold weak pointers to the
  // widgets, which go later.
  remove_io_links();
  // Its input thread ends before the panel it writes to goes.
  zvr_stop_iomidi();
  // Its Art-Net and Enttec threads end in its destructor.
  zvr_stop_iodmx();
  delete g_iokeyboard;
  g_iokeyboard = nullptr;
  zvr_stop_iotuio();
  zvr_iotimer::set_only_warps_query(nullptr);
  delete g_iotimer;
  g_iotimer = nullptr;
  remove_citp_clip_links();
  // The scripts went with the devices' map lines: their engine and console next.
  script_host() = t_script_host();
  script_engine_shutdown();
  destroy_jsconsole();
}

void zvr_destroy_widgets() {
  // First: it draws the bank, the playlist and the set, and holds the
  // compression rows the writer updates. Writes the page shown.
  if (zvr_editor* editor = editor_instance) {
    remove_editor_links();
    if (g_playlist) g_playlist->editor_links = t_playlist_editor_links();
    delete editor;  // clears editor_instance
  }
  // Writes its "/filebrowser/" settings before the configuration is saved;
  // its entries go with the registry, giving their textures back to the pool.
  filebrowser_links().load_showfile = nullptr;
  delete zvr_filebrowserpanel::instance;
  // Before the panel: the set went in after it. Its patches give their
  // pooled textures back to the media cache, which is still there.
  delete g_set;  // clears g_set
  // The last main widget built goes first; the audio thread loses its way
  // to it before it is deleted.
  if (zvr_linksunten* panel = zvr_get_linksunten()) {
    zvr_set_linksunten(nullptr);
    delete panel;
  }
  // Before the bank and the tracks its cells play on.
  if (g_playlist) {
    remove_playlist_links();
    delete g_playlist;
    g_playlist = nullptr;
  }
  // The IO map before the bank that draws it.
  if (g_iomap) {
    if (zvr_preloadbank* bank = zvr_preloadbank::instance) bank->io_map.release();
    zvr_set_map_face_link(nullptr);
    track_links().connect_map_face = nullptr;
    beatcircle_links().connect_map_face = nullptr;
    iomap_links() = t_iomap_links();
    io_preview_source() = nullptr;
    delete g_iomap;
    g_iomap = nullptr;
  }
  // As the show editor's end would: the places first (which may write the
  // default preload file), then the bank. Clears zvr_preloadbank::instance.
  if (zvr_preloadbank* bank = zvr_preloadbank::instance) {
    bank->clear_places();
    delete bank;
  }
  // Gives its pooled textures back and makes the effects forget it as an
  // owner: before the effect registry and the media cache. Clears g_render.
  clip_links().renderer_opacity = nullptr;
  clip_links().send_reply = nullptr;
  mapping3d_links() = t_mapping3d_links();
  track_links().raise_renderer_rebuild = nullptr;
  track_links().app_ready = nullptr;
  remove_keystone_editor();
  delete g_render;
  // Before the tracks, whose layers it shows.
  delete g_layermanager;
  // As the show editor's end would: the clips the layers let go are deleted
  // with the rest below.
  clip_links().editor_exists = nullptr;
  // Its tracks delete their layers, which leave their clips' layer sets.
  delete zvr_trackmanager::instance;
  track_links().new_clip = nullptr;
  layer_links().new_clip = nullptr;
  layer_links().duplicate_clip = nullptr;
  clip_links().remove_clip = nullptr;
  patch_links().remove_editor_clip = nullptr;
  // No layer shows them any more; they still hold their media and effects,
  // which forget them as owners (with the widgets they made for them) here.
  zvr_delete_editor_clips();
  // Sequence containers are widgets: gone before the registry.
  zvr_timeline::program_timeline().clear();
  // The roots that are left, and the deletions still queued.
  delete g_widgetregistry;
  g_widgetregistry = nullptr;
}

void zvr_destroy_effects() {
  // Its effects' framebuffer and the widgets of owners that never left go
  // with it; their textures go back to the pool, still there.
  delete g_effectmanager;
  g_effectmanager = nullptr;
}

void zvr_release_skin() {
  if (g_skin_texture.loaded && g_skin_texture.texture != 0)
    zvr_globalmediacache::release_pooled_texture(g_skin_texture.texture);
  g_skin_texture = t_skin_texture_record();
  skin_texture = t_skin_texture();
}

void zvr_destroy_media_cache() {
  // Its media, pool and worker threads end here.
  delete g_globalmediacache;
  // Released movie decoders end on their own threads; they push sound until
  // then. Every one is joined here, before any static goes.
  t_decoder::join_all_threads();
}

void zvr_destroy_text_renderer() {
  delete g_glfont;
  g_glfont = nullptr;
  // The programs belong to the context that goes with the main window
  // (saved by the last program holder above); a later context in the same
  // process must compile its own instead of finding their names.
  drop_shader_cache();
}

void zvr_store_audio_settings() {
  if (g_audiomanager && g_audiomanager->is_stream_open()) g_audiomanager->store_settings();
}

void zvr_release_audio_manager() {
  // After the media, whose decoders push sound until they are gone; the
  // frame clock, which reads the audio clock, has stopped before. The last
  // reference stops its stream. The library itself ends only after the
  // configuration and its copies are written (zvr_end_kept_audio_library):
  // nothing in the sound library can cost the settings.
  if (g_audiomanager) {
    if (!g_kept_audio_library) g_kept_audio_library = new std::shared_ptr<zvr_audiolibrary>(g_audiomanager->library());
    g_audiomanager = nullptr;
    Singleton<zvr_audiomanager>::release();
  }
}

void zvr_end_kept_audio_library() noexcept {
  delete g_kept_audio_library;
  g_kept_audio_library = nullptr;
}
