#pragma once
#include <cstdint>
#include <memory>
#include <set>

#include <wx/arrstr.h>
#include <wx/event.h>
#include <wx/string.h>

#include "controls/text_buttons.h"
#include "core/weak_pointer.h"
#include "playlist/playlist_item_state.h"
#include "widgets/instance_counted.h"

class TiXmlElement;
class wxMenu;
class zvr_clip;
class zvr_layer;
class zvr_playlist;
class zvr_playlistcontainer;
class zvr_splinecontrol;
class zvr_widget;

// One cell of a playlist container's grid: what one column does when one cue
// runs. The settings are the inherited state record; the cell is also a text
// button drawn by its container, and while it has something to do per frame
// it sits in the registry's update set, where run_routes keeps its timers
// across a pause and drives a timeline's receiver along its curve. An idle
// cell leaves the set (a show of thousands of cues costs nothing per frame
// while it waits); arming a condition, a wait or a timeline brings it back
// (join_frame_pass). The registry holds
// the strong reference; the container deletes its cells. Main thread only.
class zvr_playlistitem : public zvr_textbutton,
                         public wxEvtHandler,
                         public zvr_playlistitem_state,
                         public zvr_instancecounted<zvr_playlistitem> {
 public:
  static constexpr int32_t type_id = 26;

  zvr_playlistitem(zvr_playlistcontainer* owner, int32_t column_index, int32_t cue_index);
  ~zvr_playlistitem() override;

  int32_t get_type_id() const override { return type_id; }
  // Appends "PlaylistItem" to parent (playlist_item_xml.cpp).
  void save_xml(TiXmlElement* parent) override;
  // Reads a "PlaylistItem" over the present settings; reports, never throws.
  void load(const TiXmlElement* element, int32_t offset);
  void load_xml(const TiXmlElement* element, int32_t offset) override { load(element, offset); }
  // Dragging the right edge resizes the cell's column.
  void on_box_changed(float x1, float y1, float x2, float y2) override;
  // The per-frame pass (playlist_item_update.cpp); leaves the update set
  // when nothing is left to do.
  void run_routes() override;
  // Into the update set for the next frames.
  void join_frame_pass();

  // Back to an empty cell with the defaults a new cell shows.
  void reset();
  // Type, its colour and its side effects; any type other than 0 joins the update set.
  void set_type(int32_t type);
  // The clip of the layer the cell runs in; empty without one.
  // Throws "Null pointer" when the layer dies between the two reads.
  zvr_wptr<zvr_clip> running_clip() const;
  // The widget "TimelineReceiver" names, resolved once and cached.
  zvr_wptr<zvr_widget> resolve_receiver();
  void clear_receiver_cache();
  // "CondJumpAmount" drawn anew from "CondJumpAmountString" when that is set.
  void resolve_jump_amount();
  // The time the playlist shows for the cell, in ms.
  int32_t clip_time_ms() const;
  // Place + 1 of the preload bank: play mode from the clip, rehearsal range on a new place.
  void set_preload_index(int32_t index);
  // A fresh curve of three points at the value, repeating as "TimelineCurveType" says.
  void create_timeline_spline(double initial_value);
  // Loads the curve from element's "SplineCurve"; "Null pointer" without a curve.
  void load_timeline_spline(const TiXmlElement* element, int32_t offset);
  // Deletes the shared property editor; the last cell's destructor calls it.
  static void destroy_property_editor();

  // The playlist of the owning container; null without one.
  zvr_playlist* owning_playlist() const;

  // --- Drawing in the grid and the shared property editor (cell_drawing.cpp, cell_property_panel*.cpp) ---
  // Paints the cell in its box (0, 0)-(width, 1) at the current model-view,
  // which it leaves as it found it; the container draws itself first.
  void draw_cell();
  // The property editor for this cell's container selection, in this cell's
  // box (W x H), as the playlist lays it out below its grid.
  void draw_property_editor();
  // The editor's part for trigger cells; nothing without a preload clip.
  void draw_trigger_properties();
  // The editor's part for timeline cells: the panel and the curve.
  void draw_timeline_properties();
  // One grey label of that width; moves the drawing position right by it.
  void draw_property_label(const wxString& label_text, float width);

  // --- Edits of the shared property controls (cell_property_notifications*.cpp) ---
  // A control of the editor (ids 0 to 35) reported a change of that kind;
  // the cell takes the new value from the control itself (the timeline's
  // controls, 29 to 35, go on to timeline_panel_changed with the value).
  void apply_property_edit(int32_t id, float value, int32_t kind);
  // The texts of the row comments of the container, top to bottom, empty ones included.
  wxArrayString row_comment_choices() const;
  // The dialogs behind the date, time and row comment buttons and the
  // keystone file's clear button; each changes the cell only on OK (Yes).
  void edit_condition_date();
  void edit_condition_time();
  void edit_jump_name();
  void clear_keystone_file();

  // --- Cue triggering, kinds, jumps and stop (cue_trigger.cpp, cue_kinds.cpp, cue_jumps.cpp) ---
  // The codes one-shot conditions call the cell back with (child_changed's id).
  enum t_cue_notification : int32_t {
    cue_fade_out = 36,      // the running clip is FadeOutTime before its end
    cue_clip_end = 37,      // the running clip ended, or a fade over it did
    cue_step_elapsed = 38,  // the auto step's wait is over
    cue_previous_end = 39,  // a "manual, end clip" clip reached its end
    cue_start_delay = 40,   // the trigger's start delay is over
  };
  // Puts the preload clip or a text clip on a layer, fades it in and arms
  // its end conditions (cue_trigger.cpp).
  void trigger();
  // Arms the auto step's wait from `now` (frame ms), shortened by a time warp.
  void arm_timer_condition(int32_t now);
  // "PreloadIndex" drawn anew from "PreloadIndexString" when that is set.
  void resolve_preload_index();
  // What the cell's type does when the container plays its cue, at frame
  // time `now` (cue_kinds.cpp). Types 11 and 12 belong to the timeline code.
  void run_kind(int32_t now);
  // "end_as_ms", its repeat factor and the last-frame margin, as the trigger
  // mode and the medium kind give them (a clip without a medium: 11).
  wxString end_condition_base(int32_t media_kind) const;
  // The cue a jump hands the container, one before the cue it lands on (cue_jumps.cpp).
  int32_t jump_target_cue() const;
  // A time or date condition's jump.
  void execute_jump();
  // Ends the cell's run: rehearsal keys back, the layer removed.
  void stop();
  // Codes 36 to 40 from the armed conditions; other ids are not handled here.
  void child_changed(float child_index, float value, float extra, float kind) override;
  // Winds the cell down when a later cue of its column runs (cue_playback_winddown.cpp).
  void post_action();
  // --- end of cue triggering ---

  // --- Timeline edits from the property panel (timeline_cue.cpp) ---
  // "TimelineDuration" and the curve's time range.
  void set_timeline_duration(int32_t ms);
  // The receiver looked up from the address; a widget found gives a flat
  // curve at its value over its value range. Nothing found keeps the curve.
  void set_timeline_receiver(const wxString& address);
  void set_timeline_receiver(const wxString& address, const zvr_wptr<zvr_widget>& widget);
  // The widget of the last press or drag becomes the receiver; false without one.
  bool take_dropped_receiver();
  // The receiver the panel shows takes the curve's value at its marker.
  void timeline_curve_edited();
  // "TimelineCurveType" and the curve's repeat mode.
  void set_timeline_curve_type(int32_t index);
  // The panel's timeline controls (ids 29 to 35); false for another id.
  bool timeline_panel_changed(int32_t id, float value, int32_t kind);
  // --- end of timeline edits ---

  // --- Mouse, drops and the context menu (cell_mouse*.cpp, cell_context_menu*.cpp) ---
  // The modifier keys a mouse event is handled with.
  struct t_cell_modifiers {
    bool alt = false;
    bool shift = false;
  };
  // The text button's handling, then selection, dragging and the menu,
  // with the keys held now.
  void on_mouse(const t_widget_mouse_event& event) override;
  void handle_mouse(const t_widget_mouse_event& event, t_cell_modifiers keys);
  // Media files: each goes into a free place of the preload bank, which a
  // cell from this one down then triggers; false when none landed.
  bool drop_files(const std::set<wxString>& files) override;
  // Copy: the container's selection into its buffer. Paste: the buffer at
  // the edited cell, when the copy source is another cell.
  bool notify_hook() override;
  bool take_dragged_value() override;

  // The context menu's command ids.
  enum t_cell_menu_id : int32_t {
    menu_trigger = 20000,
    menu_fade = 20001,
    menu_clear_column = 20002,
    menu_auto_step = 20003,
    menu_io_command = 20004,
    menu_keystone = 20005,
    menu_dmx = 20006,
    menu_midi = 20007,
    menu_time_condition = 20008,
    menu_date_condition = 20009,
    menu_timeline = 20010,
    menu_stop_timeline = 20011,
    menu_insert_cell = 20012,
    menu_insert_cue = 20013,
    menu_remove_cell = 20014,
    menu_remove_cue = 20015,
    menu_insert_column = 20016,
    menu_remove_column = 20017,
    menu_clear = 20018,
    menu_copy = 20019,
    menu_paste = 20020,
    menu_color = 20021,
    menu_change_text = 20022,
  };
  std::unique_ptr<wxMenu> build_context_menu() const;
  void show_context_menu();
  // Runs one menu command; errors are reported, never thrown.
  void on_menu_command(int32_t id);
  void on_menu_event(wxCommandEvent& event);
  // Every selected cell takes the type; one undo step.
  void set_type_of_selection(int32_t type);
  void on_menu_timeline();
  void on_menu_clear();
  void on_menu_color();
  void on_menu_change_text();
  // The main window's Copy and Paste on the widget pressed last (this cell
  // when its menu was opened by a right press).
  static void copy_through_pressed_widget();
  static void paste_through_pressed_widget();
  // --- end of mouse and menu ---

  // ---- the cell's own members, after the state record ----
  zvr_playlistcontainer* const container;  // the owner, fixed at construction
  // Unique for the run: undo snapshots find the live cell a record came from by it.
  const uint64_t serial;
  int32_t column = 0;                      // renumbered by the container's grid edits
  int32_t cue = 0;
  int32_t PreviousPosCol = 0;  // where the loaded element's cell stood; paste places by it
  int32_t PreviousPosCue = 0;
  zvr_wptr<zvr_layer> running_layer;  // empty while the cell runs nothing
  float saved_key_in = playlistitem_unset;   // clip keys a rehearsal trigger replaced; -33 none
  float saved_key_out = playlistitem_unset;
  int32_t timer_start = 0;  // frame ms the running wait, fade or timeline began; 0 none
  int32_t timer_base = 0;   // timer_start as it was before the present pause
  int32_t stop_start = -1;  // frame ms a timeline's go-fast-to-end began; -1 none
  bool hover_outline = false;

  // The same fields under the names the cue triggering and the timeline use.
  int32_t& start_ms = timer_start;
  int32_t& start_before_pause_ms = timer_base;
  bool& step_paused = timer_paused;
  int32_t& timeline_stop_ms = stop_start;

 private:
  // The shared property editor shows this cell or its selection (or there is no container).
  bool shows_in_property_editor() const;
  void frame_pass();
  // No condition, route, ramp, armed timer or timeline needs the frame.
  bool idle() const;

  wxDECLARE_EVENT_TABLE();
};

// Frame count x ms per frame of the clip's medium over its speed (a speed of
// 0 counts as 1); 0 without a medium.
double playlistitem_clip_length_ms(const zvr_clip& clip);
