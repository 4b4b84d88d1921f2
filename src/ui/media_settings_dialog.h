#pragma once
#include <functional>

#include <wx/colour.h>
#include <wx/font.h>

#include "ui/settings_bindings.h"
#include "ui/settings_dialog.h"

class wxButton;
class wxCheckBox;
class wxChoice;
class wxListCtrl;
class wxListEvent;
class wxNotebook;
class wxPanel;
class wxRadioBox;
class wxRichTextCtrl;
class wxSlider;
class wxSpinCtrl;
class wxStaticText;
class wxTextCtrl;

// "Media Settings": which media kinds open and how, the live devices, the
// virtual camera, the bridges and the supertitle text. Eight check and radio
// boxes and the font and colour buttons store at once; the rest on OK.
// Main thread.
class zvr_dialogmedia : public zvr_settings_dialog {
 public:
  zvr_dialogmedia(wxWindow* parent, const wxString& title);

  virtual void on_choose_font(wxCommandEvent& event);
  virtual void on_choose_background_colour(wxCommandEvent& event);
  virtual void on_choose_text_colour(wxCommandEvent& event);
  void on_imagesequence_shrink(wxCommandEvent& event);
  void on_image_shrink(wxCommandEvent& event);
  void on_virtual_open(wxCommandEvent& event);
  void on_live_device_activated(wxListEvent& event);
  // Runs the live device dialog for the row of the list.
  void edit_live_device(long row);
  void update_text_sample();

  // The choosers, replaced by tests: true and the choice, or false (cancelled).
  static std::function<bool(wxFont&)>& font_chooser();
  static std::function<bool(wxColour&)>& colour_chooser();

  // Avi / Qt
  wxCheckBox* avi_open = nullptr;
  wxCheckBox* avi_prefer_external = nullptr;
  wxCheckBox* quicktime_open = nullptr;
  wxCheckBox* quicktime_prefer_external = nullptr;
  wxSpinCtrl* preloaded_decoders = nullptr;
  wxCheckBox* hardware_acceleration = nullptr;
  // Flash Movies
  wxCheckBox* swf_open = nullptr;
  wxRadioBox* swf_handler = nullptr;
  wxSlider* swf_script_limit = nullptr;
  // Image Sequence
  wxCheckBox* sequence_open = nullptr;
  wxRadioBox* sequence_shrink = nullptr;
  wxSpinCtrl* sequence_max_edge = nullptr;
  wxStaticText* sequence_max_edge_label = nullptr;
  // Images
  wxCheckBox* images_open = nullptr;
  wxCheckBox* images_glcompress = nullptr;
  wxRadioBox* images_shrink = nullptr;
  wxStaticText* images_max_edge_label = nullptr;
  wxSpinCtrl* images_max_edge = nullptr;
  // Live Devices
  wxCheckBox* live_open = nullptr;
  wxListCtrl* live_list = nullptr;
  wxCheckBox* live_ignore_unknown = nullptr;
  wxCheckBox* live_fast_redraw = nullptr;
  wxCheckBox* live_direct_gma = nullptr;
  // Virtual Camera
  wxCheckBox* virtual_open = nullptr;
  wxSpinCtrl* capture_width = nullptr;
  wxSpinCtrl* capture_height = nullptr;
  wxStaticText* capture_note = nullptr;
  wxCheckBox* strict_feedback = nullptr;
  wxCheckBox* syphon_server = nullptr;
  wxTextCtrl* syphon_name = nullptr;
  // Jitter / PD
  wxStaticText* bridge_heading = nullptr;  // the bridge page's bold title
  wxSpinCtrl* bridge_count = nullptr;
  // Supertitle Text
  wxRichTextCtrl* text_sample = nullptr;
  wxButton* font_button = nullptr;
  wxButton* text_colour_button = nullptr;
  wxButton* background_colour_button = nullptr;
  wxSlider* text_alpha = nullptr;
  wxSpinCtrl* text_standard_time = nullptr;
  wxSpinCtrl* text_offset_vertical = nullptr;
  wxSpinCtrl* text_offset_horizontal = nullptr;
  wxRadioBox* text_alignment_vertical = nullptr;
  wxRadioBox* text_alignment_horizontal = nullptr;
  wxSpinCtrl* text_layer_position = nullptr;
  wxSpinCtrl* text_track_position = nullptr;

  wxNotebook* notebook = nullptr;
  wxButton* ok_button = nullptr;
  wxButton* cancel_button = nullptr;

  // The rows stored on OK, in their order (the command loads them too).
  zvr_settings_table on_ok;
};

// "Live Devices": a device's state, capture size and rate. Main thread.
class zvr_dialog_livedevice_settings : public wxDialog {
 public:
  explicit zvr_dialog_livedevice_settings(wxWindow* parent);
  // "fail" cannot be chosen: it turns into "unknown".
  virtual void on_state_choice(wxCommandEvent& event);
  int ShowModal() override;
  static std::function<void(zvr_dialog_livedevice_settings&)>& form_hook();

  wxStaticText* device_label = nullptr;
  wxChoice* state_choice = nullptr;
  wxSpinCtrl* width_spin = nullptr;
  wxSpinCtrl* height_spin = nullptr;
  wxSpinCtrl* fps_spin = nullptr;
};

// The menu command: the frame work pauses while the dialog is open; on OK
// the position, the rows of `on_ok` and every device's state are stored.
int run_media_settings(wxWindow* parent);
