#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <wx/filename.h>
#include <wx/string.h>

#include "controls/panel.h"
#include "controls/skinned_buttons.h"
#include "controls/text_buttons.h"
#include "core/action_origin.h"
#include "core/file_saveable.h"
#include "media/compression_progress.h"
#include "preload/timeline_sequence_timeline.h"
#include "ui/show_file.h"
#include "widgets/ioreceiver_widget.h"
#include "widgets/widget.h"

class wxDialog;
class zvr_cached_media;
class zvr_clip;
struct zvr_scissorstate;
class zvr_playlist;
class zvr_preloadbank;
class zvr_set;
class zvr_show_load_job;

// The show editor: the left half of the main canvas with its pages (Preload,
// Playlist, Live Editor, Keystone, Set and, while media are being written to
// the frame cache, Capture) and the tab bar below them. It is the show
// document: its file role saves and loads the ".zvr" archive of the show's
// members. The preload bank, the playlist and the set are built by the
// start-up and drawn here on their pages; the editor holds the show's clips
// (ui/editor_clips.h), the compression job list and the kiosk mode. One
// instance, reached through editor_instance. Main thread only, with the GL
// context current.
class zvr_editor : public zvr_widget, public zvr_filesaveable {
 public:
  // Page ids, which are also the tab indexes.
  enum page : int32_t { preload_page = 0, playlist_page, live_editor_page, keystone_page, set_page, capture_page };
  static constexpr int32_t page_count = 6;
  static constexpr int32_t first_tab_child = 100;

  // What the editor reaches of the program above it; empty entries are skipped.
  struct t_links {
    // The settings-password gate; empty grants.
    std::function<bool()> settings_gate;
    // The configuration for the show file's copy, saved to its own file first.
    std::function<bool(std::string& bytes)> config_copy;
    // The main window's title names the show file.
    std::function<void(const wxString& path)> set_show_title;
    // Keeps the title as it is; the function returned brings it back (the
    // members name their staged files in it while a show saves or loads).
    std::function<std::function<void()>()> keep_title;
    // The keystone editor on its page's box, and its file, once it exists.
    std::function<void(const t_rect4f& page)> draw_keystone_page;
    // The Keystone page was chosen (true) or left (false).
    std::function<void(bool shown)> keystone_page_shown;
    // Any page was chosen: what held the mouse on the page left lets it go.
    std::function<void()> tab_switched;
    t_show_member keystone_member;
    std::function<bool(const wxString& path)> load_keystone_file;
  };

  zvr_editor(zvr_preloadbank* bank, zvr_playlist* playlist, zvr_set* set);
  // Writes the page shown as "last_active_tab"; clears editor_instance.
  ~zvr_editor() override;
  zvr_editor(const zvr_editor&) = delete;
  zvr_editor& operator=(const zvr_editor&) = delete;

  // ---- widget operations ----
  int32_t get_type_id() const override { return 9; }
  // Files that open as media become clips; always true.
  bool drop_files(const std::set<wxString>& files) override;
  // A double click on the Live Editor page posts Open Movie to the main window.
  void on_mouse(const t_widget_mouse_event& event) override;
  void draw() override;  // editor_drawing.cpp
  void child_changed(float child_index, float value, float extra, float kind) override;
  // "loadkeystone" <path>, else the base (a number chooses a page).
  bool receive_osc(const osc::ReceivedMessage& message, const wxString& message_id) override;
  // Values below 1 are scaled by the media divisor; the integer part chooses the page.
  void setValue(float v) override;

  // ---- the show file (editor_show_file.cpp) ----
  bool save_file(wxFileName file) override;
  bool load_file(wxFileName file) override;
  // The members in archive order: set, preload bank, playlist, keystone
  // (once it exists), the DMX, MIDI, keyboard, timer and TUIO maps.
  std::vector<t_show_member> show_members();
  // Loads the show file as the file role's load does, but reads, checks and
  // parses it on a thread of its own: the frame runs on, and the members
  // load at a later frame (finish_background_load) under the origin of this
  // call; `done` then gets the outcome. A load still pending refuses
  // another with S043.
  void load_file_in_background(wxFileName file, std::function<void(bool loaded)> done);
  // Each frame: once the background read is ready, the members load.
  void finish_background_load();
  bool background_load_pending() const { return load_job_ != nullptr; }

  // ---- pages ----
  // Out-of-range indexes are ignored.
  void switch_tab(int32_t index);
  int32_t current_page() const { return current_tab; }
  // Buttons shown in the tab bar: Capture only while jobs run.
  int32_t shown_tab_count();
  // Drawn above everything while kiosk mode is on (also by the frame handler).
  void draw_kiosk_overlay();
  // Runs the kiosk mode dialog; kiosk mode ends only with the password.
  void run_kiosk_dialog();
  // Kiosk mode on or off, for the overlay and the keyboard device alike.
  void set_kiosk_mode(bool on);
  // The show editor's box in window pixels as last drawn; false before.
  bool screen_area(t_rect4f& rect) const;

  // ---- clips and paths (editor_clips_paths.cpp) ----
  zvr_wptr<zvr_clip> new_clip(zvr_cached_media* medium);
  // Relative to show_folder when the file exists; else the path as it is.
  wxString make_path_relative(const wxString& path) const;
  // An absolute path that exists stays itself; a relative one is tried
  // against show_folder (never climbing above it), else given back as stored.
  wxString resolve_path(const wxString& stored) const;
  // The keystone editor loads the file; a missing file is reported, never asked for.
  void load_keystone_file(const wxString& path);
  // Dialogs of the Keystone page hide and show with it.
  void track_dialog(wxDialog* dialog, bool track);

  t_links links;
  wxFileName show_folder;  // base of the show's relative media paths; ends with a separator
  bool in_kiosk_mode = false;
  // The show changed since it was last saved or loaded: set by the editor's
  // own changes (clips made) and the set's; user actions that stored undo
  // steps count too (unsaved_changes).
  bool show_changed = false;
  bool unsaved_changes() const;
  // The show as it stands counts as saved (after a save, a load, the start-up).
  void mark_unchanged();
  // Raised by a playlist cue's jump; the playlist's display reads and clears it.
  bool jump_flag = false;
  zvr_textbutton kiosk_overlay;          // child 1
  zvr_textbutton new_clip_button;        // child 0
  // Along the top of the Set page: a patch dropped on it makes a timeline
  // sequence container in the program's timeline.
  zvr_patchreceiving_textbutton timeline_button;  // child 6
  zvr_textbutton active_track_label;
  zvr_choice active_track_switch{308, 371, 0, 64};  // child 5
  zvr_panel header_panel;
  zvr_ioreceiver_widget add_receiver{100};       // child 2
  zvr_ioreceiver_widget swap_receiver{100};      // child 3
  zvr_ioreceiver_widget flipflop_receiver{100};  // child 4
  zvr_compressionprogress compression_progress;
  int32_t current_tab = live_editor_page;
  std::vector<std::unique_ptr<zvr_textbutton>> tab_buttons;
  std::map<int32_t, std::set<wxDialog*>> tab_dialogs;

 private:
  void draw_page(int32_t page);
  void draw_live_editor();
  // The clip cards' scissor: below the header, above the tab bar, to the canvas's right edge.
  void push_card_scissor(zvr_scissorstate& saved) const;
  void draw_card(zvr_clip& clip);
  // The card being carried, over a page other than the live editor's.
  void draw_carried_card();
  void draw_tab_bar();
  // The lower-left panel's audio sliders, tap count, BPM slider and beat circle.
  void draw_audio_row();
  // The page area: the editor box above the tab strip.
  t_rect4f page_box() const;
  void enter_page_space(float a, float b) const;
  float tab_strip_height() const;
  void refresh_compression_jobs();
  // A receiver's value presses the named child of that preload place.
  void press_preload_child(int32_t receiver, float value);

  // The show as read: the members loaded, the folder, title and undo state follow.
  bool finish_load(const wxFileName& file, t_show_read& read);

  // The show being read off the frame, the file, whose doing it is and who hears the outcome.
  std::unique_ptr<zvr_show_load_job> load_job_;
  wxFileName load_job_file_;
  zvr_action_origin load_job_origin_ = zvr_action_origin::operator_input;
  std::function<void(bool loaded)> load_job_done_;
  zvr_wptr<zvr_widget> bank_;
  zvr_wptr<zvr_widget> playlist_;
  zvr_wptr<zvr_widget> set_;
  std::map<int32_t, std::set<wxDialog*>> hidden_dialogs_;
  bool timesync_warned_ = false;
  uint64_t seen_job_list_ = 0;  // the cache writer's job list the rows show
  uint64_t actions_at_save_ = 0;  // closed_undo_group_count() when last saved or loaded  // the writer's jobs at the last rebuild of the rows
};

// The one show editor; set by its constructor, cleared by its destructor.
extern zvr_editor* editor_instance;

// Fills the lower libraries' entries that the editor answers (clips, layers,
// routes, cues, the resolver, the preload bank, the playlist, the media
// cache's drops); removes them again. Main thread.
void install_editor_links(zvr_editor& editor);
void remove_editor_links();
