#pragma once
// The script console: a small dialog showing what map-line scripts print and
// the engine's error reports. One per run, made on first use, kept until
// the main window goes. Main thread only.
#include <cstddef>
#include <functional>

#include <wx/dialog.h>
#include <wx/string.h>

class wxButton;
class wxCommandEvent;
class wxTextCtrl;

// The console keeps at most this many characters: scripts that print every
// frame would otherwise grow it without end. The oldest whole lines go first.
constexpr std::size_t jsconsole_max_chars = 200000;

// The console's text, apart from any window so that it is kept (and bounded)
// also where no display is.
class zvr_jsconsole_text {
 public:
  // Appends; returns how many characters were dropped from the front.
  std::size_t append(const wxString& text);
  void clear() { text_.clear(); }
  const wxString& text() const { return text_; }

 private:
  wxString text_;
};

class zvr_jsconsole : public wxDialog {
 public:
  explicit zvr_jsconsole(wxWindow* parent);
  // Appends to the control, dropping `dropped` characters from its front first.
  void append(const wxString& text, std::size_t dropped);
  wxTextCtrl* text_control() const { return text_; }
  wxButton* clear_button() const { return clear_; }

 private:
  void on_clear(wxCommandEvent& event);

  wxTextCtrl* text_ = nullptr;
  wxButton* close_ = nullptr;
  wxButton* clear_ = nullptr;

  wxDECLARE_EVENT_TABLE();
};

// The console's "Clear" button.
constexpr int jsconsole_clear_id = 7028;

// Binds the main window's menu command "Open Javascript Console" (menu_id):
// shows the console and gives the keyboard focus back to the main window.
// gate: the settings password check, asked first; empty lets it through.
void install_jsconsole_menu_command(wxWindow& frame, int menu_id, std::function<bool()> gate = {});
