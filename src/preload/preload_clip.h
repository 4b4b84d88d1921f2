#pragma once
#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>
#include <set>
#include <vector>

#include <wx/arrstr.h>
#include <wx/string.h>

#include "clips/clip.h"
#include "controls/dropdown_choice.h"
#include "controls/skinned_buttons.h"
#include "controls/symbol_buttons.h"
#include "controls/text_buttons.h"
#include "core/weak_pointer.h"
#include "widgets/ioreceiver_widget.h"

class TiXmlElement;
class zvr_cached_media;
class zvr_layer;

// Whether a new medium resets the settings of a preload place.
enum t_preload_reset_policy : int32_t {
  preload_reset = 0,
  preload_keep = 1,
  preload_ask = 4,
};

// How a launch is tracked: untracked launches (Add, drags, playlist cues)
// never become the clip's launched layer; both tracked modes do.
enum t_preload_launch_mode : int32_t {
  preload_untracked = 0,
  preload_tracked_held = 1,     // Trigger: press launches, release stops
  preload_tracked_toggle = 2,   // Flipflop and Once
};

// Raised by open_media when the operator answers "Cancel All": the bank
// ends its whole pending import. It never leaves the bank's load queue.
class t_preload_cancel_all : public std::exception {
 public:
  const char* what() const noexcept override { return "preload import cancelled"; }
};

// The clip in one place of the preload bank: a medium with every clip
// setting, a complete layer of settings a launch copies into its layer, a
// comment and a placement rule (track and layer). A launch duplicates the
// clip into the editor and places the copy on a layer. Widget type id 13.
// Main thread only, except request_loadahead (the frame-cache loader's
// thread), which reads only what the clip publishes.
class zvr_preloadclip : public zvr_clip {
 public:
  // The shared placement lists; built by the first construction that finds
  // both empty, from the track and layer counts of that moment.
  static wxArrayString& track_placement_names();
  static wxArrayString& layer_placement_names();
  // Empties both lists, so that the next construction builds them anew (tests).
  static void forget_placement_names();

  explicit zvr_preloadclip(int32_t place);
  ~zvr_preloadclip() override;

  // ---- widget operations ----
  int32_t get_type_id() const override { return 13; }
  void on_mouse(const t_widget_mouse_event& event) override;
  // One "clipdescription" element.
  void load_xml(const TiXmlElement* element, int32_t offset) override;
  void child_changed(float child_index, float value, float extra, float kind) override;
  // Imports the files, sorted, into the bank from this place on.
  bool drop_files(const std::set<wxString>& files) override;

  // ---- previewable ----
  void update_preview(int32_t width, int32_t height, bool use_program) override;

  // ---- effect owner ----
  bool effect_settings_open() const override { return settings_open; }

  // ---- clip operations ----
  void set_media(zvr_cached_media* new_media, bool rewind) override;
  // A medium taken by a drop or a command: an edit of the place.
  void take_commanded_media(zvr_cached_media* taken, bool rewind) override;
  void decoded_media_failed(const wxString& name) override;
  // The frame-cache look-ahead: about one second while the settings are closed.
  bool request_loadahead(std::vector<int32_t>& chunks, int32_t seconds) override;
  // The label texts (called when the clip resets and when its medium changes).
  void update_help_texts() override;
  // The index receivers' medium, then apply_index_channel.
  void open_media_library_entry() override;

  // ---- launching (preload_clip_launch.cpp) ----
  // The copy on a layer chosen by the placement rule; empty when nothing was
  // launched (no medium, a full active track, no layer for the placement, or
  // an active track index naming no track, which is reported).
  zvr_wptr<zvr_layer> launch(t_preload_launch_mode mode);
  // Hands the tracked launch's layer to its track for deletion.
  void stop();
  // The copy's layer by the placement rule; empty when none resulted.
  zvr_wptr<zvr_layer> place(const zvr_wptr<zvr_clip>& copy);

  // ---- media and settings (preload_clip.cpp) ----
  // Opens a file ("null": no medium) under the policy; may throw
  // t_preload_cancel_all when asked and answered "Cancel All".
  void open_media(const wxString& file_name, t_preload_reset_policy policy);
  void clear();
  // Tells the bank that what this place stores changed (a medium opened,
  // the settings cleared, an effect chosen).
  void note_edit() const;
  // Either element may be null; the indices are placement choice indices.
  void load_settings(const TiXmlElement* clip_element, const TiXmlElement* layer_element, int32_t track_index,
                     int32_t layer_index, int32_t offset);
  // The comment, else the medium's display name; false when neither exists.
  bool get_display_text(wxString& text) const;
  // Appends this place's "clipdescription" element (the bank's file).
  void save_description(TiXmlElement* parent);
  // Follows the index sliders; a running launch follows too.
  void apply_index_channel();
  // Copies this preload into another; with keep_target_layer only the clip
  // part and the comment go over.
  void copy_into(zvr_preloadclip& target, bool keep_target_layer);

  // ---- placement ----
  // Choice indices of the fixture placement of this place (counted from 1).
  int32_t fixture_track_index() const;
  int32_t fixture_layer_index() const;
  // Selects the indices where they fit their lists; fixture mode selects
  // the fixture placement instead.
  void select_placement(int32_t track_index, int32_t layer_index);
  int32_t track_placement_index() const { return track_placement.selected; }
  int32_t layer_placement_index() const { return layer_placement.selected; }

  // ---- panel (preload_clip_panel.cpp) ----
  void update_tooltip();
  void open_settings();
  void close_settings();
  void draw_compact();
  void draw_settings();
  void draw_button_strip();
  // The bank's Close button, drawn inside the settings view; empty while none.
  zvr_wptr<zvr_widget> bank_close_button;

  // ---- members, in this order ----
  const int32_t place_index;
  wxString place_number_text;
  // Owned; its clip and its preload back pointer are this clip.
  std::unique_ptr<zvr_layer> layer_settings;
  bool settings_open = false;
  // settings_open for the frame-cache loader's thread: written by the main
  // thread with settings_open, read by request_loadahead.
  std::atomic<bool> settings_open_published{false};
  int32_t preview_countdown = 10;
  bool fixture_mode = false;
  zvr_editabletextbutton comment_button;  // id 54
  // Hides the clip's own "+" button, which a preload never shows.
  zvr_skinnedbutton add_button{114, 179, 0, 64};      // "Add", id 47
  zvr_skinnedbutton once_button{180, 243, 0, 64};     // "Once", id 48
  zvr_skinnedbutton trigger_button{244, 307, 0, 64};  // "Trigger", id 49
  zvr_playbutton flipflop_button;                     // "Flipflop", id 50
  zvr_deletebutton clear_button;                      // id 52
  zvr_textbutton close_preview_button;  // text, box and parent from the place
  std::vector<zvr_wptr<zvr_button>> button_row;  // Add, Once, Trigger, Flipflop, x
  zvr_ioreceiver_widget track_number_receiver{10};  // "Tracknumber", id 55
  zvr_ioreceiver_widget layer_number_receiver{10};  // "Layernumber", id 56
  zvr_choice2 layer_placement;
  zvr_choice2 track_placement;
  // The layer of the last tracked launch; the layer's destructor empties it.
  zvr_wptr<zvr_layer> launched_layer;
  // Loaded from a file or opened in the settings view; only ever set.
  bool is_modified = false;
};

// Chunks of look-ahead for one second of playback at the speed: frames in
// a second over 50, truncated, plus one; negative when it cannot be said
// (no frame duration) or when a fast backwards speed counts below zero.
int32_t preload_loadahead_chunks(double ms_per_frame, float speed);

// The size of the place number on a closed tile of that width in pixels:
// 36 from 54 pixels, 24 from 42, else 14.
int preload_number_font_size(float width_pixels);

// The preload clips' entries of the layers' and the resolver's link tables
// (the embedded layer, forgetting a launched layer, the open preview, the
// layer a preload plays on). The start-up calls this once.
void install_preload_clip_links();
