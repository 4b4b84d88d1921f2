#pragma once
#include <cstddef>
#include <cstdint>

#include <wx/arrstr.h>
#include <wx/string.h>

#include "core/weak_pointer.h"

class zvr_choice;
class zvr_choice2;
class zvr_textbutton;
class zvr_editabletextbutton;
class zvr_intcontrol;
class zvr_slider_ext;
class zvr_texturedbutton;
class zvr_filenamebutton;
class zvr_deletebutton;
class zvr_panel;
class zvr_splinecontrol;
class zvr_widget;

// The one set of controls that every playlist cell shares to show and edit
// its settings. It lives while at least one cell lives: the cell class builds
// it with its first live instance and tears it down with its last. The
// registry holds the controls' strong references; these weak pointers empty
// themselves when a control goes. Main thread only.
//
// Child ids are the ones the controls report with to the edited cell's
// container (and which it passes on to every selected cell).
class zvr_cellpropertyeditor {
 public:
  // Child ids of the controls.
  enum t_child_id : int32_t {
    id_preload_index = 0,
    id_text_or_media = 1,
    id_title_text = 2,
    id_play_mode = 3,
    id_trigger_mode = 4,
    id_start_delay = 5,
    id_fade_in = 6,
    id_fade_out = 7,
    id_repeat_count = 8,
    id_clear_on_end = 9,
    id_clear_after_fade = 10,
    id_io_command = 11,
    id_dmx_channel = 12,
    id_dmx_value = 13,
    id_midi_device = 14,
    id_midi_channel = 15,
    id_midi_value = 16,
    id_keystone_file = 17,
    id_keystone_clear = 18,
    id_fade_duration = 19,
    id_fade_target = 20,
    id_date = 21,
    id_time = 22,
    id_condition_switch = 23,
    id_jump_mode = 24,
    id_jump_amount = 25,
    id_jump_name = 26,
    id_rehearsal_in = 27,
    id_rehearsal_out = 28,
    id_timeline_duration = 29,
    id_timeline_stop_duration = 30,
    id_timeline_stop_behaviour = 31,
    id_timeline_receiver = 32,
    id_timeline_spline = 33,
    id_timeline_loop_behaviour = 34,
    id_timeline_loop = 35,
  };

  // Creates and configures every control; called when the live cell count goes from 0 to 1.
  // Throws std::runtime_error("Null pointer") when a control vanished during the build.
  static void build();
  // Deletes every control and empties the five lists the build does not empty itself;
  // called when the live cell count goes from 1 to 0.
  static void teardown();
  // True while the set is built.
  static bool built();
  // Makes every control that reports a child of parent with its child id (an
  // empty parent detaches them), except the media/text choice, which always
  // reports to container as child 1. The timeline spline is left to its cell.
  static void attach(const zvr_wptr<zvr_widget>& parent, const zvr_wptr<zvr_widget>& container);

  // Configuration read once per build (under "/windows/misc/playlistgrid").
  static constexpr int32_t max_preload_index = 500;  // the preload index runs 1 .. this
  static int32_t max_fade_time;       // "max_fade_time", default 100000
  static int32_t max_fade_time_step;  // "max_fade_time_step", default 250

  // Element lists; the drop-down choices keep pointers to them.
  static wxArrayString condition_switch_list;  // "Before", "After"
  static wxArrayString jump_mode_list;         // "Go back", "Go forward", "Go to"
  static wxArrayString stop_behaviour_list;    // "stop at last value" ... "go fast to end"
  static wxArrayString loop_behaviour_list;    // "keep", "repeat", "bounce"
  static wxArrayString play_mode_list;         // "loop", "oneshot"
  static wxArrayString trigger_mode_list;      // "default", "auto", "manual", "manual, end clip"
  static wxArrayString text_or_media_list;     // "media", "text"

  // What a cell stores (and its file holds) for each entry of these
  // choices, in entry order: the lists show them translated, so a cell keeps
  // the entry's name by its index, never the shown text.
  static constexpr const char* condition_switch_names[] = {"Before", "After"};
  static constexpr const char* jump_mode_names[] = {"Go back", "Go forward", "Go to"};
  static constexpr const char* play_mode_names[] = {"loop", "oneshot"};
  static constexpr const char* trigger_mode_names[] = {"default", "auto", "manual", "manual, end clip"};
  static constexpr const char* text_or_media_names[] = {"media", "text"};
  // The stored name of the choice's selected entry; `fallback` when none is.
  template <std::size_t N>
  static wxString stored_name(const zvr_choice2& choice, const char* const (&names)[N], const wxString& fallback) {
    return stored_name(choice, names, N, fallback);
  }
  static wxString stored_name(const zvr_choice2& choice, const char* const* names, std::size_t count,
                              const wxString& fallback);
  // Selects the entry that stands for a stored name; an unknown name selects nothing.
  template <std::size_t N>
  static void select_stored(zvr_choice2& choice, const char* const (&names)[N], const wxString& name) {
    select_stored(choice, names, N, name);
  }
  static void select_stored(zvr_choice2& choice, const char* const* names, std::size_t count, const wxString& name);

  // The controls, in creation order.
  static zvr_wptr<zvr_choice> clear_on_end_toggle;
  static zvr_wptr<zvr_choice> clear_after_fade_toggle;
  static zvr_wptr<zvr_choice2> play_mode_choice;
  static zvr_wptr<zvr_choice2> trigger_mode_choice;
  static zvr_wptr<zvr_choice2> text_or_media_choice;
  static zvr_wptr<zvr_editabletextbutton> title_text_button;
  static zvr_wptr<zvr_intcontrol> start_delay_control;
  static zvr_wptr<zvr_intcontrol> fade_in_control;
  static zvr_wptr<zvr_intcontrol> fade_out_control;
  static zvr_wptr<zvr_intcontrol> rehearsal_in_control;
  static zvr_wptr<zvr_intcontrol> rehearsal_out_control;
  static zvr_wptr<zvr_intcontrol> preload_index_control;
  static zvr_wptr<zvr_intcontrol> repeat_count_control;
  static zvr_wptr<zvr_intcontrol> fade_duration_control;
  static zvr_wptr<zvr_slider_ext> fade_target_slider;
  static zvr_wptr<zvr_textbutton> property_label;
  static zvr_wptr<zvr_editabletextbutton> io_command_button;
  static zvr_wptr<zvr_intcontrol> dmx_channel_control;
  static zvr_wptr<zvr_intcontrol> dmx_value_control;
  static zvr_wptr<zvr_intcontrol> midi_device_control;
  static zvr_wptr<zvr_intcontrol> midi_channel_control;
  static zvr_wptr<zvr_intcontrol> midi_value_control;
  static zvr_wptr<zvr_texturedbutton> preview_button;
  static zvr_wptr<zvr_filenamebutton> keystone_file_button;
  static zvr_wptr<zvr_deletebutton> keystone_clear_button;
  static zvr_wptr<zvr_choice2> condition_switch_choice;
  static zvr_wptr<zvr_textbutton> date_button;
  static zvr_wptr<zvr_textbutton> time_button;
  static zvr_wptr<zvr_choice2> jump_mode_choice;
  static zvr_wptr<zvr_intcontrol> jump_amount_control;
  static zvr_wptr<zvr_textbutton> jump_name_button;
  static zvr_wptr<zvr_intcontrol> timeline_duration_control;
  static zvr_wptr<zvr_intcontrol> timeline_stop_duration_control;
  static zvr_wptr<zvr_editabletextbutton> timeline_receiver_button;
  static zvr_wptr<zvr_choice2> timeline_stop_behaviour_choice;
  static zvr_wptr<zvr_choice2> timeline_loop_behaviour_choice;
  static zvr_wptr<zvr_choice> timeline_loop_toggle;
  static zvr_wptr<zvr_panel> timeline_panel;
  // Made by a timeline cell, not by the build; points at the edited cell's spline.
  static zvr_wptr<zvr_splinecontrol> timeline_spline;

  // The skin rectangle of the toggles.
  static constexpr uint32_t toggle_skin[4] = {308, 371, 0, 64};
  static constexpr const char* keystone_file_type = "Keystone files (*.zvrkeystone2)|*.zvrkeystone2";
};
