#pragma once
#include <cstdint>
#include <functional>

#include <wx/arrstr.h>
#include <wx/dialog.h>
#include <wx/string.h>

class wxButton;
class wxCheckBox;
class wxChoice;
class wxCommandEvent;
class wxRadioBox;
class wxSpinCtrl;
class wxStaticText;
class wxTextCtrl;
class wxWindow;
class zvr_filedroptarget;

// One trigger cue as the wizard sets it up. The fields carry the names of
// the cue's XML attributes.
struct t_playlist_wizard_cue {
  int32_t preload_index = -33;       // "PreloadIndex": place number from 1, -33 none
  wxString trigger_text_or_media;    // "PreloadTriggerTextOrMedia": "media" or "text"
  bool sets_title = false;           // text cues only; preload cues keep their title
  wxString title_text;               // "PreloadTitleTextString"
  int32_t clear_on_end = 1;          // "ClearOnEnd"
  int32_t start_delay_ms = 0;        // "StartDelay"
  int32_t fade_in_ms = 0;            // "FadeInTime"
  int32_t fade_out_ms = 0;           // "FadeOutTime"
  wxString clip_play_mode;           // "ClipPlayMode": "loop" or "oneshot"
  wxString clip_trigger_mode;        // "ClipTriggerMode": "default", "auto", "manual", "manual, end clip"
};

// What the wizard needs of the playlist; the playlist implements it for its
// current container. Main thread.
class zvr_playlist_wizard_target {
 public:
  virtual ~zvr_playlist_wizard_target() = default;
  // Raises and lowers the program-wide undo-suspension counter.
  virtual void suspend_undo() = 0;
  virtual void resume_undo() = 0;
  // zvr_playlistcontainer::resize of the current container (empties every cell).
  virtual void resize_current_container(int32_t columns, int32_t cues) = 0;
  // The cell at (column, cue) of the current container made a trigger cue
  // (set_type 1) with these fields; false, and nothing done, outside the grid.
  virtual bool set_trigger_cue(int32_t column, int32_t cue, const t_playlist_wizard_cue& settings) = 0;
  virtual void store_undo_checkpoint() = 0;
  virtual void rewind() = 0;
};

// The playlist's target while a playlist exists; null otherwise.
void set_playlist_wizard_target(zvr_playlist_wizard_target* target);
zvr_playlist_wizard_target* playlist_wizard_target();

// What the operator chose in the wizard.
struct t_playlist_wizard_choices {
  int32_t kind = 0;  // 0 "Preload to Playlist", 1 "Text to Playlist"
  wxArrayString text_lines;  // the text control's lines (text kind)
  bool clear_playlist = true;
  int32_t column = 1;  // from 1
  int32_t start = 1;   // place number from 1
  int32_t amount = 20;
  int32_t start_delay_ms = 0;
  int32_t fade_in_ms = 1000;
  int32_t fade_out_ms = 1000;
  wxString loop_mode;  // the shown entry: "Onestop" or "Loop" (translated)
  int32_t fade_mode = 2;  // 0 no fade, 1 auto, 2 manual, 3 manual, end loop
};

// "Playlist Creation Wizard": one column of trigger cues from the preload
// places or from the lines of a text. Modal, main thread.
class zvr_dialog_preload2playlist : public wxDialog {
 public:
  zvr_dialog_preload2playlist(wxWindow* parent, const wxString& title);
  ~zvr_dialog_preload2playlist() override;

  // A queued modal answer is returned without showing the dialog.
  int ShowModal() override;

  void on_wizard_type(wxCommandEvent& event);
  void on_load_text_file(wxCommandEvent& event);
  void on_files_dropped(wxCommandEvent& event);
  // Replaces the text with the file's lines; a file that does not open changes nothing.
  void load_text_file(const wxString& path);
  // The controls as they stand; fills text_lines.
  t_playlist_wizard_choices read_choices();

  wxStaticText* type_label = nullptr;
  wxRadioBox* type_choice = nullptr;  // id 7000
  wxStaticText* caption = nullptr;
  wxTextCtrl* text = nullptr;
  wxButton* load_button = nullptr;  // id 7003
  wxStaticText* clear_label = nullptr;
  wxCheckBox* clear = nullptr;
  wxSpinCtrl* column = nullptr;
  wxSpinCtrl* start = nullptr;
  wxSpinCtrl* amount = nullptr;
  wxSpinCtrl* delay = nullptr;
  wxSpinCtrl* fade_in = nullptr;
  wxSpinCtrl* fade_out = nullptr;
  wxChoice* loop_mode = nullptr;
  wxRadioBox* fade_mode = nullptr;
  wxButton* create = nullptr;
  wxButton* cancel = nullptr;
  zvr_filedroptarget* drop_target = nullptr;  // owned by the text control
  wxArrayString text_lines;

 private:
  wxDECLARE_EVENT_TABLE();
};

// The lines of a text, without the empty line after a final line break.
wxArrayString playlist_wizard_lines(const wxString& text);

// Steps 7 to 9 of the creation: the target column filled from the choices
// (cols and cues from "/windows/misc/playlistgrid"). False when the column
// lies outside an uncleared playlist (after telling the operator).
bool create_playlist_cues(t_playlist_wizard_choices& choices, zvr_playlist_wizard_target& target);

// The "Wizard .." command: asks with the dialog (preset from the bank's
// places; `prepare` sees the dialog before it is shown) and fills the
// target's current container. True when cues were made.
bool run_playlist_wizard(wxWindow* parent, zvr_playlist_wizard_target& target,
                         const std::function<void(zvr_dialog_preload2playlist&)>& prepare = {});
