/*
 * Keeps script output in a bounded text and mirrors it in a dialog when there is a GUI. The text
 * and the window pointer are statics shared by the free functions and the dialog. An append
 * updates the text first and then tells the window how much fell off the front, which decides
 * between adding to the control and reloading it.
 */
#include "io/script_console.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include "core/process_state.h"
#include "io/script_engine.h"

namespace {

// Main thread. The window is owned by its parent (or destroyed by
// destroy_jsconsole); the text outlives it.
zvr_jsconsole_text& console_text() {
  static zvr_jsconsole_text text;
  return text;
}
zvr_jsconsole*& console_window() {
  static zvr_jsconsole* window = nullptr;
  return window;
}

bool have_gui() { return wxTheApp && wxTheApp->IsGUI(); }

}  // namespace

std::size_t zvr_jsconsole_text::append(const wxString& text) {
  text_ += text;
  if (text_.length() <= jsconsole_max_chars) return 0;
  // Cut at a line start when one is near enough, else mid-line.
  std::size_t cut = text_.length() - jsconsole_max_chars;
  // With 200050 characters the cut starts at 50; a newline at 59 moves it to 60 and 199990 stay. A
  // newline that ends the text is not used, as cutting after it would leave nothing.
  const std::size_t newline = text_.find('\n', cut);
  if (newline != wxString::npos && newline + 1 < text_.length()) cut = newline + 1;
  text_.erase(0, cut);
  return cut;
}

wxBEGIN_EVENT_TABLE(zvr_jsconsole, wxDialog)
  EVT_BUTTON(jsconsole_clear_id, zvr_jsconsole::on_clear)
wxEND_EVENT_TABLE()

zvr_jsconsole::zvr_jsconsole(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Javascript Console", wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE) {
  SetSize(ConvertDialogToPixels(wxSize(500, 300)));
  text_ = new wxTextCtrl(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, wxTE_MULTILINE);
  // With wxID_OK the dialog's default handling hides a modeless window instead of deleting it, so
  // the shared pointer stays valid.
  close_ = new wxButton(this, wxID_OK, "Close");
  clear_ = new wxButton(this, jsconsole_clear_id, "Clear");
  auto* column = new wxBoxSizer(wxVERTICAL);
  column->Add(text_, 1, wxEXPAND | wxALL, 2);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->Add(close_, 0, wxALL, 2);
  buttons->Add(clear_, 0, wxALL, 2);
  column->Add(buttons, 0, wxALIGN_RIGHT);
  SetSizer(column);
  Layout();
  close_->SetFocus();
}

void zvr_jsconsole::append(const wxString& text, std::size_t dropped) {
  // A cut front is rare (the bound was reached): the whole kept text then.
  if (dropped > 0)
    text_->SetValue(console_text().text());
  else
    text_->AppendText(text);
}

void zvr_jsconsole::on_clear(wxCommandEvent&) {
  // Both copies are emptied; otherwise the next reload from the shared text would bring the
  // cleared lines back.
  console_text().clear();
  text_->Clear();
}

void show_jsconsole() {
  if (console_window() || !have_gui()) return;
  auto* window = new zvr_jsconsole(zvr_main_window());
  window->text_control()->SetValue(console_text().text());
  console_window() = window;
}

void append_jsconsole(const wxString& text) {
  // Before the text grows: a new window loads the whole text, so making it afterwards would show
  // this piece twice.
  show_jsconsole();
  const std::size_t dropped = console_text().append(text);
  if (zvr_jsconsole* window = console_window()) window->append(text, dropped);
}

wxDialog* jsconsole_window() { return console_window(); }

void set_jsconsole_shown(bool shown) {
  show_jsconsole();
  zvr_jsconsole* window = console_window();
  if (!window) return;
  if (!shown) {
    window->Hide();
    return;
  }
  window->Show();
  if (wxWindow* main = zvr_main_window()) main->SetFocus();
}

wxString jsconsole_text() { return console_text().text(); }

void destroy_jsconsole() {
  if (zvr_jsconsole* window = console_window()) {
    // Forgotten before Destroy, which may delete the dialog later, so that no call in between
    // reaches a dying window.
    console_window() = nullptr;
    window->Destroy();
  }
  console_text().clear();
}

void install_jsconsole_menu_command(wxWindow& frame, int menu_id, std::function<bool()> gate) {
  frame.Bind(
      wxEVT_MENU,
      [gate](wxCommandEvent&) {
        if (gate && !gate()) return;
        set_jsconsole_shown(true);
      },
      menu_id);
}
