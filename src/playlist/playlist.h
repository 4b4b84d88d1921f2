#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include <wx/event.h>
#include <wx/filename.h>
#include <wx/string.h>

#include "controls/button.h"
#include "controls/panel.h"
#include "controls/scrollbar.h"
#include "controls/skinned_buttons.h"
#include "controls/symbol_buttons.h"
#include "controls/text_buttons.h"
#include "controls/zoom_slider.h"
#include "core/file_saveable.h"
#include "core/undoable.h"
#include "playlist/foreach_vector.h"
#include "playlist/playlist_container.h"
#include "widgets/mutual_exclusive_eventreceiver.h"
#include "widgets/widget.h"

class TiXmlDocument;

// Colours of the playlist unit (RGBA; the print colour is read as RGB).
extern const float playlist_background_colour[4];
extern const float playlist_control_colour[4];
extern const float playlist_rehearsal_colour[4];
extern const float playlist_print_colour[3];
// The edge lines of the rehearsal controls.
extern const float playlist_edge_colour[4];

// The cue number button of the playlist: a value from IO or OSC goes on to
// the playlist once (kind 4), scaled as the forwarding button scales it.
class zvr_playlist_cuenumberbutton : public zvr_internalvalueforwarding_textbutton {
 public:
  ~zvr_playlist_cuenumberbutton() override;
  bool receive_osc(const osc::ReceivedMessage& message, const wxString& message_id) override;
};

// What the playlist reaches of the show editor, which does not hold it yet:
// while the entry is empty the Playlist tab counts as shown.
struct t_playlist_editor_links {
  std::function<bool()> playlist_page_shown;
};

// The cue list of a show: a row of playlist containers with the transport
// (go, pause, next, previous, skip, rewind, go to cue), rehearsal mode, the
// running and next cue displays and the MIDI time code chase. Type id 23.
// The show editor holds it; main thread only, except the time code texts
// and `rewind_requested`, which the MIDI thread writes.
class zvr_playlist : public zvr_widget,
                     public zvr_filesaveable,
                     public zvr_undoable<foreach_vector<zvr_playlistcontainer_state>>,
                     public zvr_mutual_exclusive_eventreceiver<wxMouseEvent> {
 public:
  // Child ids: the containers report with their index, the rest below.
  static constexpr int32_t id_previous_container = 1004;
  static constexpr int32_t id_next_container = 1005;
  static constexpr int32_t id_first_container = 1006;
  static constexpr int32_t id_start = 1007;
  static constexpr int32_t id_previous = 1008;
  static constexpr int32_t id_play = 1009;
  static constexpr int32_t id_pause = 1010;
  static constexpr int32_t id_next = 1011;
  static constexpr int32_t id_skip = 1012;
  static constexpr int32_t kind_cue_changed = 1013;  // a container's request to refresh the displays
  static constexpr int32_t id_cue_number = 1014;
  static constexpr int32_t id_rehearsal_label = 1015;
  static constexpr int32_t id_rehearsal_switch = 1016;
  static constexpr int32_t initial_file_version = 3222;
  static constexpr float min_zoom = 0.1f;

  zvr_playlist();
  // Deletes the containers last to first and writes the zoom back.
  ~zvr_playlist() override;

  // ---- widget operations (playlist_drawing.cpp, playlist_input.cpp) ----
  int32_t get_type_id() const override { return 23; }
  void draw() override;
  // The time code chase and the deferred rewind and go (playlist.cpp).
  void run_routes() override;
  void child_changed(float child_index, float value, float extra, float kind) override;
  void undo() override;
  void redo() override;

  // ---- receiver: the mouse wheel, for every mouse event; always 0 ----
  int32_t receive(wxMouseEvent& event) override;

  // ---- undo history ----
  // Only while the show editor shows the Playlist tab.
  bool can_undo() override;
  foreach_vector<zvr_playlistcontainer_state> create_undo_snapshot() override;
  void restore_undo_snapshot(foreach_vector<zvr_playlistcontainer_state> snapshot) override;

  // ---- file (playlist_file*.cpp) ----
  bool save_file(wxFileName file) override;
  bool load_file(wxFileName file) override;
  // Column < 0 replaces the playlist; otherwise the document's columns go
  // into the existing containers from that column and row. A file that
  // cannot be read, or is no playlist, is reported and changes nothing.
  bool load_file(const wxString& path, int32_t column, int32_t row);
  bool load_xml_document(const TiXmlDocument& document, int32_t column, int32_t row);
  // ---- undo checkpoints (playlist_undo.cpp) ----
  // When "checkbox_playlist_undo" under "/windows/misc/playlistgrid" is set.
  void store_undo_checkpoint_if_enabled(t_lockbehaviour lock);

  // ---- containers and transport (playlist.cpp) ----
  void add_container();
  // The container at `active_container`; null when the index is out of range.
  zvr_playlistcontainer* active() const;
  void rewind();
  void go();
  void toggle_pause();
  void advance_cue();
  void update_cue_displays();
  // paused = false, pause button running; held clips stay held.
  void clear_pause();
  // Stop (cue playback's stop with a cue) of every container.
  void stop_all_containers(int32_t cue);
  void prepare_all_containers();
  // The transport buttons' operations behind child_changed (playlist_input.cpp).
  void previous_cue();
  void next_cue();
  void skip_cue();
  // The go-to-cue dialog, then the lookup of the entered text.
  void go_to_cue();
  // The entered text: a row comment prefix; nothing is played.
  void go_to_cue_text(const wxString& text);
  void cue_from_io(float value);
  void select_container(int32_t child_index);
  // The zoom slider's value as the grid's scale, never below min_zoom.
  float zoom() const;
  bool playlist_page_shown() const;

  // ---- time code (playlist_timecode.cpp) ----
  // All three texts "XX:XX:XX:XX"; the MIDI thread calls it under timecode_mutex.
  void reset_timecode_display();
  static bool is_timecode(const wxString& text);
  // -1 when a is no time code, else 1 when b is none, else the text comparison.
  static int32_t compare_timecodes(const wxString& a, const wxString& b);
  // Writers of the MIDI thread; each takes timecode_mutex.
  void set_incoming_timecode(const wxString& text);
  void locate_timecode(const wxString& start);
  // Step 1 of the per-frame update; runs a requested rewind first.
  void chase_timecode();

  // ---- data ----
  bool go_requested = false;                   // main thread: chase and jumping cells set it
  // The MIDI thread's locate sets it with the located texts, under
  // timecode_mutex; the chase takes it under that lock with the texts.
  std::atomic<bool> rewind_requested{false};
  int32_t file_version = initial_file_version;
  zvr_playbutton play_button;
  zvr_pausebutton pause_button;
  zvr_stepnextbutton next_button;
  zvr_skiptonextbutton skip_button;
  zvr_stepprevbutton previous_button;
  zvr_stepfirstbutton start_button;
  zvr_playlist_cuenumberbutton cue_number_button;
  std::vector<zvr_button*> transport_buttons;  // start, previous, play, skip, pause, next
  zvr_panel rehearsal_panel;
  zvr_textbutton rehearsal_label;
  zvr_choice rehearsal_switch;  // rehearsal mode while above 0.5
  zvr_textbutton running_cue_time;
  zvr_textbutton next_cue_time;
  zvr_textbutton running_cue_title;
  zvr_textbutton next_cue_title;
  zvr_textbutton timecode_display;
  int32_t active_container = 0;
  foreach_vector<std::unique_ptr<zvr_playlistcontainer>> containers;  // owned, left to right
  zvr_scrollbar vertical_scroll;    // 1 the top row
  zvr_scrollbar horizontal_scroll;  // 0 the first column
  zvr_slider_ui_zoom zoom_slider;
  bool paused = false;
  // Written by the MIDI thread, read by the chase and the drawing; all under timecode_mutex.
  wxString incoming_timecode;
  wxString processed_timecode;
  wxString start_timecode;
  std::recursive_mutex timecode_mutex;
  int32_t pause_time = 0;  // frame time (ms) of the last pause toggle or release
  // The clock displays showed a time warp's date and time when last drawn.
  bool warp_shown = false;
  t_playlist_editor_links editor_links;
};
