#pragma once
#include <functional>
#include <vector>

#include <wx/gdicmn.h>

#include "ui/settings_bindings.h"
#include "ui/settings_dialog.h"

class wxButton;
class wxCheckBox;
class wxChoice;
class wxComboBox;
class wxNotebook;
class wxRadioBox;
class wxRadioButton;
class wxRichTextCtrl;
class wxSlider;
class wxSpinCtrl;
class wxTextCtrl;

// "Windows Startup Misc": where the main and the output window open, the
// render size, the start-up action, the wheel target, the sun-time place and
// the defaults of layers, patches, tracks, the preload bank and the playlist.
// Main thread.
class zvr_dialogwindows : public zvr_settings_dialog {
 public:
  // `move_output` places the output window at once ("do!"); `displays` are
  // the monitors' rectangles for the automatic output set-up, `scales` their
  // scale factors (1 where none is given).
  zvr_dialogwindows(wxWindow* parent, const wxString& caption, std::function<void(wxPoint, wxSize)> move_output,
                    std::vector<wxRect> displays, std::vector<double> scales = {});

  // The monitor checkbox of display i has this identifier + i.
  static constexpr int first_monitor_id = 7999;

  void on_window_mode(wxCommandEvent& event);
  void on_render_size(wxCommandEvent& event);
  void on_move_output(wxCommandEvent& event);
  void on_choose_showfile(wxCommandEvent& event);
  void on_choose_default_clip(wxCommandEvent& event);
  void on_display_marked(wxCommandEvent& event);

  // Window UI
  wxRadioButton* remember_position = nullptr;
  wxRadioButton* specify_position = nullptr;
  wxSpinCtrl* main_x = nullptr;
  wxSpinCtrl* main_y = nullptr;
  wxSpinCtrl* main_width = nullptr;
  wxSpinCtrl* main_height = nullptr;
  wxCheckBox* lock_window = nullptr;
  // Window Output
  wxCheckBox* open_output = nullptr;
  wxCheckBox* remove_decoration = nullptr;
  wxSpinCtrl* output_width = nullptr;
  wxSpinCtrl* output_height = nullptr;
  wxSpinCtrl* output_x = nullptr;
  wxSpinCtrl* output_y = nullptr;
  wxButton* move_button = nullptr;
  wxCheckBox* different_render_size = nullptr;
  wxSpinCtrl* render_width = nullptr;
  wxSpinCtrl* render_height = nullptr;
  wxCheckBox* amd_fix = nullptr;
  std::vector<wxCheckBox*> display_marks;
  // Startup Action
  wxTextCtrl* showfile_field = nullptr;
  wxButton* showfile_button = nullptr;
  wxCheckBox* show_mode = nullptr;
  wxTextCtrl* startup_command = nullptr;
  // Misc
  wxTextCtrl* default_clip_field = nullptr;
  wxButton* default_clip_button = nullptr;
  wxComboBox* wheel_target = nullptr;
  wxSlider* wheel_sensitivity = nullptr;
  wxTextCtrl* latitude = nullptr;
  wxTextCtrl* longitude = nullptr;
  wxSpinCtrl* night_delay = nullptr;
  wxTextCtrl* daily_trigger = nullptr;
  wxCheckBox* show_splash = nullptr;
  wxCheckBox* tiny_cursor = nullptr;
  wxCheckBox* prompt_replacement = nullptr;
  wxCheckBox* use_translation = nullptr;
  wxCheckBox* reverse_wheel = nullptr;
  // Layers
  wxRadioBox* scale_mode = nullptr;
  wxRadioBox* repeat_mode = nullptr;
  wxChoice* blit_mode = nullptr;
  wxRichTextCtrl* predefined_positions = nullptr;
  wxSpinCtrl* layer_fade_in = nullptr;
  wxSlider* layer_opacity = nullptr;
  wxCheckBox* layer_affects_preload = nullptr;
  wxCheckBox* excluding_opacity = nullptr;
  wxCheckBox* clip_affects_preload = nullptr;
  // Set
  wxSpinCtrl* patch_fade_in = nullptr;
  // Track
  wxCheckBox* crossfade_on_start = nullptr;
  wxSpinCtrl* track_count = nullptr;
  wxSpinCtrl* layers_per_track = nullptr;
  wxSpinCtrl* visible_layers = nullptr;
  // Preload/Playlist
  wxSpinCtrl* preload_cols = nullptr;
  wxSpinCtrl* preload_rows = nullptr;
  wxChoice* io_library_mode = nullptr;
  wxSpinCtrl* playlist_cols = nullptr;
  wxSpinCtrl* playlist_rows = nullptr;
  wxSpinCtrl* max_fade_time = nullptr;
  wxCheckBox* enable_undo = nullptr;
  // SDI Output (disabled)
  wxCheckBox* sdi_open = nullptr;
  wxChoice* sdi_signal_format = nullptr;
  wxChoice* sdi_data_format = nullptr;
  wxChoice* sdi_sync_source = nullptr;
  wxChoice* sdi_sync_type = nullptr;
  wxChoice* sdi_safe_area = nullptr;
  // domeprojection
  wxCheckBox* dome_correction = nullptr;
  static constexpr int dome_wizard_id = 7020;
  wxButton* dome_wizard_button = nullptr;

  wxNotebook* notebook = nullptr;
  // Set when OK changed a setting marked "(r)", read only at the next start;
  // the command then offers to close the program.
  bool restart_needed = false;

 private:
  std::function<void(wxPoint, wxSize)> move_output_;
  std::vector<wxRect> displays_;
  std::vector<double> scales_;
};

// The menu command: fill every control, run modally (the frame work
// paused), on OK store the position and every row. The modal result.
int run_windows_settings(wxWindow* parent, std::function<void(wxPoint, wxSize)> move_output);
