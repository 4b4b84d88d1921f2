#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include <wx/dialog.h>
#include <wx/string.h>

#include "io/io_mapline.h"
#include "widgets/key_event.h"
#include "widgets/mutual_exclusive_eventreceiver.h"

class wxBookCtrlEvent;
class wxButton;
class wxCheckBox;
class wxChoice;
class wxComboBox;
class wxListBox;
class wxListCtrl;
class wxListEvent;
class wxNotebook;
class wxPanel;
class wxRadioBox;
class wxRichTextCtrl;
class wxScrolledWindow;
class wxScrollEvent;
class wxSlider;
class wxSpinCtrl;
class wxSpinEvent;
class wxStaticLine;
class wxStaticText;
class wxTextCtrl;
class zvr_iobase;

// Window ids of the dialog's controls that handlers are bound to.
namespace zvr_iodialog_id {
inline constexpr int device_choice = 6999;
inline constexpr int line_up = 7000;
inline constexpr int line_down = 7001;
inline constexpr int add_line = 7002;
inline constexpr int delete_lines = 7003;
inline constexpr int copy_line = 7004;
inline constexpr int reindex = 7005;
inline constexpr int clear_all = 7006;
inline constexpr int load_map = 7007;
inline constexpr int insert_map = 7008;
inline constexpr int save_map = 7009;
inline constexpr int save_map_html = 7010;
inline constexpr int learn = 7011;
inline constexpr int event_suggestion = 7012;
inline constexpr int io_map = 7013;
inline constexpr int receiver = 7014;
inline constexpr int time = 7015;
inline constexpr int value = 7016;
inline constexpr int show_console = 7017;
inline constexpr int apply = 7018;
inline constexpr int open_artnet = 7019;
inline constexpr int connect_artnet = 7020;
inline constexpr int open_citp = 7021;
inline constexpr int citp_library = 7022;
inline constexpr int patch_file = 7023;
inline constexpr int audio_device = 7024;
inline constexpr int audio_input_device = 7025;
inline constexpr int reopen_audio = 7026;
inline constexpr int notebook = 7027;
inline constexpr int osc_page = 20004;
inline constexpr int dmx_page = 20005;
}  // namespace zvr_iodialog_id

// Indices of the device choice.
namespace zvr_iodialog_device {
inline constexpr int dmx = 0;
inline constexpr int midi = 1;
inline constexpr int keyboard = 2;
inline constexpr int wii = 3;  // shown as "---", falls back to DMX
inline constexpr int timer = 4;
inline constexpr int tuio = 5;
inline constexpr int count = 6;
}  // namespace zvr_iodialog_device

// The current line index when no row is focused.
constexpr int32_t iodialog_no_line = -33;

// What the dialog reaches of the main canvas: its key handlers, to which the
// dialog's own key events are handed so that a key typed into the dialog
// becomes a keyboard-device input. An empty entry drops the event. Main thread.
struct t_iodialog_links {
  std::function<void(wxKeyEvent& event)> key_down;
  std::function<void(wxKeyEvent& event)> key_up;
};

// The modal IO settings dialog: a notebook whose first page edits one IO
// device's map lines and whose other pages hold the device, network and audio
// settings. The opener fills the settings controls from the configuration and
// writes them back on OK (io_settings_pages.h); the map editor commits to the
// device on its own, whatever the dialog's result. Main thread only.
class zvr_IOdialog : public wxDialog, public zvr_mutual_exclusive_eventreceiver<zvr_wxkeyevent> {
 public:
  zvr_IOdialog(wxWindow* parent, wxWindowID id, const wxString& title,
               const wxPoint& position = wxDefaultPosition, const wxSize& size = wxDefaultSize,
               const t_iodialog_links& links = t_iodialog_links());
  // Offers uncommitted map changes to the device first.
  ~zvr_IOdialog() override;
  zvr_IOdialog(const zvr_IOdialog&) = delete;
  zvr_IOdialog& operator=(const zvr_IOdialog&) = delete;

  // Hands a copy of the key event to the keyboard device; 0, so no queued
  // receiver behind the dialog sees it.
  int32_t receive(zvr_wxkeyevent& event) override;

  // The 14 action names (translated), the example receivers and the presets
  // of the time and value boxes, in the order the boxes list them.
  static const wxArrayString& action_names();
  static const wxArrayString& time_presets();
  static const wxArrayString& value_presets();

  // ---- map editor (event_map_editor*.cpp) ----
  // Copies the current device's map into the lines: position -33 replaces
  // them, any other inserts there. The number of lines read; 0 without a device.
  int32_t read_device_map(int32_t position);
  // Rebuilds the event list and the device-dependent controls from the lines.
  void refresh_event_list();
  // With a device and changes: asks "Use Event Map Changes?" and on Yes hands
  // the lines to the device; the changes flag is cleared either way.
  void commit_event_map();

  // ---- editor state (map editor, event_map_editor*.cpp and event_map_operations*.cpp) ----
  // The edited copies of the device's lines; row n shows lines[n] and carries
  // its address as item data, so the records never move.
  std::vector<std::unique_ptr<t_eventmap>> lines;
  // Where the deletion of lines stands in the list.
  std::size_t delete_position = 0;
  int32_t current_index = iodialog_no_line;  // the focused row
  zvr_iobase* current_device = nullptr;      // null until a device is chosen
  bool changed = false;                      // the lines differ from what the device was given
  std::set<int32_t> selected_rows;

  // ---- page 1 "DMX/MIDI/Keyboard Events" ----
  wxChoice* device_choice = nullptr;
  wxListCtrl* event_list = nullptr;
  wxButton* button_up = nullptr;
  wxButton* button_down = nullptr;
  wxButton* button_add = nullptr;
  wxButton* button_delete = nullptr;
  wxButton* button_copy = nullptr;
  wxButton* button_reindex = nullptr;
  wxButton* button_clear_all = nullptr;
  wxButton* button_load = nullptr;
  wxButton* button_insert = nullptr;
  wxButton* button_save = nullptr;
  wxButton* button_save_html = nullptr;
  wxButton* button_learn = nullptr;
  wxTextCtrl* key_field = nullptr;
  wxChoice* suggestion_choice = nullptr;
  wxStaticText* io_map_label = nullptr;
  wxChoice* io_map_choice = nullptr;
  wxStaticText* receiver_label = nullptr;
  wxComboBox* receiver_box = nullptr;
  wxStaticText* type_label = nullptr;
  wxComboBox* type_box = nullptr;
  wxStaticText* time_label = nullptr;
  wxComboBox* time_box = nullptr;
  wxStaticText* value_label = nullptr;
  wxComboBox* value_box = nullptr;
  wxRichTextCtrl* script_editor = nullptr;
  wxCheckBox* show_console_check = nullptr;
  wxButton* button_apply = nullptr;
  wxPanel* events_page = nullptr;

  // ---- page 2 "DMX/Art-Net" ----
  wxCheckBox* log_dmx_input_check = nullptr;
  wxStaticText* enttec_label = nullptr;
  wxCheckBox* enttec_check = nullptr;
  wxCheckBox* open_artnet_check = nullptr;
  wxStaticText* network_card_label = nullptr;
  wxChoice* network_card_choice = nullptr;
  wxCheckBox* receive_local_check = nullptr;
  wxStaticText* subnet_label = nullptr;
  wxSpinCtrl* subnet_spin = nullptr;
  wxStaticText* first_universe_label = nullptr;
  wxSpinCtrl* first_universe_spin = nullptr;
  wxStaticText* universe_count_label = nullptr;
  wxSpinCtrl* universe_count_spin = nullptr;
  wxButton* button_connect = nullptr;
  wxStaticText* artnet_names_label = nullptr;
  wxTextCtrl* short_name_field = nullptr;
  wxTextCtrl* long_name_field = nullptr;
  wxCheckBox* open_citp_check = nullptr;
  wxCheckBox* fixture_mode_check = nullptr;
  wxStaticText* citp_library_label = nullptr;
  wxTextCtrl* citp_library_field = nullptr;
  wxButton* button_citp_library = nullptr;
  wxStaticText* citp_name_label = nullptr;
  wxTextCtrl* citp_name_field = nullptr;
  wxStaticText* citp_port_label = nullptr;
  wxSpinCtrl* citp_port_spin = nullptr;
  wxStaticText* layer_count_label = nullptr;
  wxSpinCtrl* layer_count_spin = nullptr;
  wxCheckBox* ultra_mode_check = nullptr;
  wxStaticText* dmx_channels_label = nullptr;
  wxSpinCtrl* dmx_channels_spin = nullptr;
  wxCheckBox* ecue_check = nullptr;
  wxStaticLine* ecue_line = nullptr;
  wxStaticText* patch_file_label = nullptr;
  wxTextCtrl* patch_file_field = nullptr;
  wxButton* button_patch_file = nullptr;
  wxPanel* dmx_page = nullptr;

  // ---- page 3 "OSC" ----
  wxCheckBox* osc_receive_check = nullptr;
  wxStaticText* listen_port_label = nullptr;
  wxSpinCtrl* listen_port_spin = nullptr;
  wxCheckBox* log_received_check = nullptr;
  wxCheckBox* rs232_connect_check = nullptr;
  wxStaticText* com_port_label = nullptr;
  wxSpinCtrl* com_port_spin = nullptr;
  wxCheckBox* translate_int_check = nullptr;
  wxCheckBox* osc_send_check = nullptr;
  wxStaticText* send_port_label = nullptr;
  wxSpinCtrl* send_port_spin = nullptr;
  wxStaticText* send_host_label = nullptr;
  wxComboBox* send_host_box = nullptr;
  wxStaticText* filter_label = nullptr;
  wxTextCtrl* filter_field = nullptr;
  wxCheckBox* timesync_check = nullptr;
  wxStaticText* broadcast_host_label = nullptr;
  wxComboBox* broadcast_box = nullptr;
  wxCheckBox* forward_io_check = nullptr;
  wxCheckBox* send_replies_check = nullptr;
  wxStaticText* reply_host_label = nullptr;
  wxComboBox* reply_host_box = nullptr;
  wxStaticText* reply_port_label = nullptr;
  wxSpinCtrl* reply_port_spin = nullptr;
  wxScrolledWindow* osc_page = nullptr;

  // ---- page 4 "MIDI/Generators" ----
  wxListBox* midi_device_list = nullptr;
  wxStaticLine* midi_line = nullptr;
  wxCheckBox* translate_note_check = nullptr;
  wxCheckBox* motor_fader_check = nullptr;
  wxCheckBox* sync_mtc_check = nullptr;
  wxCheckBox* timecode_playlist_check = nullptr;
  wxCheckBox* audio_analyzer_check = nullptr;
  wxStaticText* analyzer_channels_label = nullptr;
  wxSpinCtrl* analyzer_channels_spin = nullptr;
  wxCheckBox* show_beat_loop_check = nullptr;
  wxRadioBox* beat_detection_radio = nullptr;
  wxPanel* midi_page = nullptr;

  // ---- page 5 "Audio Devices" ----
  wxStaticText* open_audio_label = nullptr;
  wxCheckBox* audio_clock_check = nullptr;
  wxStaticText* output_device_label = nullptr;
  wxChoice* output_device_choice = nullptr;
  wxStaticText* input_device_label = nullptr;
  wxChoice* input_device_choice = nullptr;
  wxStaticText* samplerate_label = nullptr;
  wxChoice* samplerate_choice = nullptr;
  wxStaticText* latency_label = nullptr;
  wxSlider* latency_slider = nullptr;
  wxButton* button_reopen = nullptr;
  wxStaticText* fade_label = nullptr;
  wxCheckBox* cascading_fade_check = nullptr;
  wxCheckBox* silent_clips_check = nullptr;
  wxPanel* audio_page = nullptr;

  // ---- page 6 "Wii" ----
  wxCheckBox* open_wii_check = nullptr;
  wxPanel* wii_page = nullptr;

  wxNotebook* notebook = nullptr;
  wxButton* button_ok = nullptr;
  wxButton* button_cancel = nullptr;

  // ---- event handlers ----
  // io_settings_dialog.cpp
  void on_page_changed(wxBookCtrlEvent& event);
  // Offers a modified map to the device, then lets the page change.
  void on_page_changing(wxBookCtrlEvent& event);
  // The dialog window's own key events go to the main canvas's handlers.
  void on_key_down(wxKeyEvent& event);
  void on_key_up(wxKeyEvent& event);

  // map editor (event_map_editor*.cpp)
  void on_choose_device(wxCommandEvent& event);
  void on_row_label_edit_ended(wxListEvent& event);
  void on_row_label_edit_begins(wxListEvent& event);
  void on_row_selected(wxListEvent& event);
  void on_row_deselected(wxListEvent& event);
  void on_row_focused(wxListEvent& event);
  void on_learn(wxCommandEvent& event);
  void on_action_field_changed(wxCommandEvent& event);
  void on_show_script_console(wxCommandEvent& event);
  void on_apply_line(wxCommandEvent& event);
  void on_event_suggestion(wxCommandEvent& event);
  void on_io_map_chosen(wxCommandEvent& event);

  // map operations (event_map_operations*.cpp)
  void on_copy_line(wxCommandEvent& event);
  void on_clear_all(wxCommandEvent& event);
  void on_line_up(wxCommandEvent& event);
  void on_line_down(wxCommandEvent& event);
  void on_add_line(wxCommandEvent& event);
  void on_delete_lines(wxCommandEvent& event);
  void on_load_map(wxCommandEvent& event);
  void on_save_map(wxCommandEvent& event);
  void on_save_map_html(wxCommandEvent& event);
  void on_reindex(wxCommandEvent& event);
  void on_insert_map(wxCommandEvent& event);

  // settings handlers (io_settings_handlers*.cpp)
  void on_browse_citp_library(wxCommandEvent& event);
  void on_open_citp(wxCommandEvent& event);
  void on_browse_patch_file(wxCommandEvent& event);
  void on_audio_device_chosen(wxCommandEvent& event);
  void on_latency_moved(wxScrollEvent& event);
  void on_reopen_audio(wxCommandEvent& event);
  void on_connect_artnet(wxCommandEvent& event);
  void on_open_artnet(wxCommandEvent& event);
  // Fills the output, input and sample-rate choices from the audio manager
  // (the constructor's step before the action boxes are filled). They list
  // the devices found even while no stream is open, showing the operator's
  // last try (or the settings), so that a failed opening can be mended here.
  void fill_audio_choices();

 private:
  // What "Reopen" last tried: list positions, rate in Hz, latency in seconds.
  struct t_audio_choice {
    int output = -1;
    int input = -1;
    double rate = 0.0;
    double latency_s = 0.0;
  };
  std::optional<t_audio_choice> tried_audio_;
  // Builds the controls of each page (io_settings_dialog.cpp for page 1,
  // io_settings_pages*.cpp for pages 2 to 6).
  void create_events_page();
  void create_settings_pages();
  void layout_events_page();
  void layout_settings_pages();
  // Tooltips, minimum sizes, first selections and the OSC page's scroll steps.
  void init_settings_pages();
  // The network-card choice and "Open Art-Net" from its key, its handler run once.
  void init_network_settings();
  // What this program does not offer yet is shown but cannot be changed.
  void disable_unavailable_settings();
  // Every key event of the dialog's windows, to the canvas's key-down and
  // key-up handlers; the focused control still gets the key.
  void on_char_hook(wxKeyEvent& event);

  t_iodialog_links links_;

  wxDECLARE_EVENT_TABLE();
};
