// The menu's edits through dialogs (the cell colour, the cell text) and its
// Copy and Paste, which work as the main window's commands do.
#include <algorithm>
#include <vector>

#include <wx/colordlg.h>
#include <wx/intl.h>
#include <wx/textdlg.h>

#include "core/modal_answers.h"
#include "core/process_state.h"
#include "playlist/playlist_container.h"
#include "playlist/playlist_item.h"
#include "widgets/widget_registry.h"

namespace {

// The colour the operator confirmed; false for a cancel. A queued answer is
// the colour as 0xRRGGBB, a negative one cancels.
bool ask_colour(const t_color4f& start, wxColour& chosen) {
  int answer = 0;
  if (zvr_modal_answers::take_result(answer, -1, wxGetTranslation("Colour"), "Cancel")) {
    if (answer < 0) return false;
    chosen = wxColour((answer >> 16) & 0xff, (answer >> 8) & 0xff, answer & 0xff);
    return true;
  }
  const auto byte = [](float v) { return static_cast<unsigned char>(static_cast<int>(v * 255.0f) & 0xff); };
  chosen = wxGetColourFromUser(zvr_main_window(), wxColour(byte(start.r), byte(start.g), byte(start.b), 255), "");
  return chosen.IsOk();
}

// The text the operator confirmed; false for a cancel. A queued answer is
// the button, the text its file answer.
bool ask_text(const wxString& start, wxString& entered) {
  int result = wxID_CANCEL;
  if (zvr_modal_answers::take_result(result, wxID_CANCEL, wxGetTranslation("Change Text"))) {
    if (result == wxID_OK && !zvr_modal_answers::take_file(entered)) entered = start;
    return result == wxID_OK;
  }
  wxTextEntryDialog dialog(nullptr, wxGetTranslation("Change Text"), wxGetTranslation("Enter text"), start,
                           wxOK | wxCANCEL | wxCENTRE);
  result = dialog.ShowModal();
  entered = dialog.GetValue();
  return result == wxID_OK;
}

std::vector<zvr_wptr<zvr_playlistitem>> others_selected(const zvr_playlistitem& cell) {
  std::vector<zvr_wptr<zvr_playlistitem>> out;
  if (!cell.container) return out;
  // A cell outside the selection changes alone.
  const bool in_selection = std::any_of(cell.container->selection.begin(), cell.container->selection.end(),
                                        [&cell](const zvr_wptr<zvr_playlistitem>& c) { return c.get() == &cell; });
  if (!in_selection) return out;
  for (const zvr_wptr<zvr_playlistitem>& c : cell.container->selection)
    if (c.get() != &cell) out.push_back(c);
  return out;
}

}  // namespace

void zvr_playlistitem::on_menu_color() {
  wxColour chosen;
  if (ask_colour(CellColor, chosen)) {
    const t_color4f colour{chosen.Red() / 255.0f, chosen.Green() / 255.0f, chosen.Blue() / 255.0f, 1.0f};
    CellColor = colour;
    for (const zvr_wptr<zvr_playlistitem>& c : others_selected(*this)) c->CellColor = colour;
  }
  // Also after a cancel, as the menu's other edits do.
  if (container) container->checkpoint_if_enabled();
}

void zvr_playlistitem::on_menu_change_text() {
  wxString entered;
  if (ask_text(text, entered)) {
    CellText = entered;
    for (const zvr_wptr<zvr_playlistitem>& c : others_selected(*this)) c->CellText = entered;
  }
  if (container) container->checkpoint_if_enabled();
}

bool zvr_playlistitem::notify_hook() {
  if (container) container->copy_selection();
  return true;
}

bool zvr_playlistitem::take_dragged_value() {
  if (!accepts_dragged() || !container) return false;
  return container->paste_selection();
}

void zvr_playlistitem::copy_through_pressed_widget() {
  if (!g_widgetregistry) return;
  const zvr_wptr<zvr_widget> pressed = g_widgetregistry->pressed_widget;
  g_widgetregistry->copy_source = pressed;
  if (zvr_widget* w = pressed.get()) w->notify_hook();
}

void zvr_playlistitem::paste_through_pressed_widget() {
  if (!g_widgetregistry) return;
  const zvr_wptr<zvr_widget> pressed = g_widgetregistry->pressed_widget;
  if (zvr_widget* w = pressed.get()) w->take_dragged_value();
}
