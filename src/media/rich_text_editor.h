#pragma once
#include <cstdint>

#include <wx/colour.h>
#include <wx/frame.h>
#include <wx/scrolwin.h>
#include <wx/textctrl.h>

class wxButton;
class wxRichTextCtrl;
class wxSizer;
class wxTextCtrl;
class zvr_cachedrichtext;

// The window in which the operator writes and styles a rich-text medium's
// document: an "&Edit" and an "F&ormat" menu, a toolbar, a row of picture
// settings (text pixel width, background colour, opacity, two presets), the
// toolkit's rich-text control and "Apply" / "Close". It edits a copy: nothing
// reaches the medium before "Apply". Closing it asks the medium to destroy
// it. Main thread.
class zvr_dialog_richtexteditor : public wxFrame {
 public:
  // Window and command identifiers.
  enum : int {
    id_bold = 100,
    id_italic = 101,
    id_underline = 102,
    id_font = 103,
    id_paragraph = 104,
    id_font_and_paragraph = 105,
    id_align_left = 109,
    id_align_centre = 110,
    id_align_right = 111,
    id_indent_more = 112,
    id_indent_less = 113,
    id_spacing_more = 114,
    id_spacing_less = 115,
    id_line_spacing_one_half = 116,
    id_line_spacing_double = 117,
    id_line_spacing_normal = 118,
    id_text_control = 132,
    id_width_field = 135,
    id_colour = 136,
    id_opacity_field = 137,
    id_black_on_white = 138,
    id_white_on_black = 139,
  };

  zvr_dialog_richtexteditor(wxWindow* parent, const wxString& title, const wxSize& size);
  ~zvr_dialog_richtexteditor() override;

  // The background of the text area (its alpha is the opacity), shown in
  // the opacity field as a percentage.
  void set_background(const wxColour& colour);
  // The text area's visible width in pixels. The window follows it within
  // the screen: widened to show it whole where the screen has room, and
  // narrowed again to its first width when it had been widened for a
  // wider text; a text wider than the window scrolls sideways.
  void set_text_width(int32_t width);
  // The width field's text when it is a new width above 0.
  void apply_width_field();
  // The opacity field's percentage (0 to 100, "%" and blanks ignored).
  void apply_opacity_field();
  // All text in one colour as one undo step, and the background.
  void apply_preset(const wxColour& text_colour, const wxColour& background_colour);

  wxRichTextCtrl* get_text_control() const { return text_control; }
  wxTextCtrl* get_width_field() const { return width_field; }
  wxTextCtrl* get_opacity_field() const { return opacity_field; }
  const wxColour& get_background() const { return background; }
  int32_t get_text_width() const { return text_width; }
  void set_medium(zvr_cachedrichtext* new_medium) { medium = new_medium; }
  zvr_cachedrichtext* get_medium() const { return medium; }

  // Hands command events to the focused descendant first (clipboard and
  // undo are the text control's), then handles them the ordinary way.
  bool ProcessEvent(wxEvent& event) override;

 private:
  void build_menus();
  void build_toolbar();
  void build_layout();

  void on_paint(wxPaintEvent& event);
  void on_close(wxCloseEvent& event);
  void on_bold(wxCommandEvent& event);
  void on_italic(wxCommandEvent& event);
  void on_underline(wxCommandEvent& event);
  void on_align(wxCommandEvent& event);
  void on_update_bold(wxUpdateUIEvent& event);
  void on_update_italic(wxUpdateUIEvent& event);
  void on_update_underline(wxUpdateUIEvent& event);
  void on_update_align(wxUpdateUIEvent& event);
  void on_update_needs_selection(wxUpdateUIEvent& event);
  void on_indent(wxCommandEvent& event);
  void on_paragraph_spacing(wxCommandEvent& event);
  void on_line_spacing(wxCommandEvent& event);
  void on_formatting_dialog(wxCommandEvent& event);
  void on_exit(wxCommandEvent& event);
  void on_colour(wxCommandEvent& event);
  void on_black_on_white(wxCommandEvent& event);
  void on_white_on_black(wxCommandEvent& event);
  void on_width_enter(wxCommandEvent& event);
  void on_opacity_enter(wxCommandEvent& event);
  void on_apply(wxCommandEvent& event);
  void on_close_button(wxCommandEvent& event);
  void on_url(wxTextUrlEvent& event);

  // The room a window may take: the work area of the screen it is on.
  wxRect screen_room() const;

  wxRichTextCtrl* text_control = nullptr;  // owned by the window
  wxScrolledWindow* text_area = nullptr;   // holds the text control; scrolls sideways
  wxSizer* settings_row = nullptr;
  wxButton* apply_button = nullptr;
  wxButton* close_button = nullptr;
  wxTextCtrl* width_field = nullptr;
  wxTextCtrl* opacity_field = nullptr;
  int32_t text_width = 400;
  int first_width = 0;   // the width the window was made with
  int fitted_width = 0;  // the width set_text_width gave the window last; 0 before
  wxColour background{255, 255, 255, 255};
  zvr_cachedrichtext* medium = nullptr;  // not owned; the medium clears it before it goes

  // The command being handed to the focused window, so that it is not handed
  // on again when it climbs back up to this frame.
  bool forwarding = false;
  wxEventType forwarding_type = wxEVT_NULL;
  int forwarding_id = 0;

  wxDECLARE_EVENT_TABLE();
};
