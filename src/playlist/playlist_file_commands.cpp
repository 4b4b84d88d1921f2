// The Playlist menu's file commands: load, save, insert at a point, clear.
#include "playlist/playlist_file_commands.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <utility>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "core/config.h"
#include "core/logging.h"
#include "core/modal_answers.h"
#include "core/singleton.h"
#include "core/undoable.h"
#include "playlist/playlist.h"

namespace {

// Runs one command; an error is reported, never thrown into the toolkit.
template <class F>
void on_playlist(const std::function<zvr_playlist*()>& find, const char* command, F&& action) {
  // The playlist is looked up at each command rather than once at binding, so it may appear or go
  // away while the menu stays bound. An empty function counts as no playlist.
  zvr_playlist* playlist = find ? find() : nullptr;
  if (!playlist) return;
  try {
    action(*playlist);
  } catch (const std::exception& e) {
    log_error(wxString::Format("%s: %s", command, e.what()));
  }
}

// The spin control starts at 1 and holds 1 to last, so its value needs no further check. The
// parent window owns both controls.
wxSpinCtrl* add_spin(wxWindow* parent, wxSizer* grid, const char* label, int last) {
  grid->Add(new wxStaticText(parent, wxID_ANY, wxGetTranslation(label)), 0, wxALIGN_CENTER_VERTICAL);
  auto* spin = new wxSpinCtrl(parent, wxID_ANY, "1", wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS, 1, last, 1);
  grid->Add(spin, 1, wxEXPAND);
  return spin;
}

}  // namespace

// The smallest counts are taken because an insertion uses the same point in each container.
// Containers of 3 columns by 20 cues and 5 by 10 give a last column of 4 and a last row of 11.
void insertion_ranges(const zvr_playlist& playlist, int& last_column, int& last_row) {
  // Just past the end of the smallest container: no container, no place.
  int columns = -1, rows = -1;
  for (const auto& c : playlist.containers) {
    const int n = c->column_count();
    const int m = c->columns.empty() ? 0 : static_cast<int>(c->columns[0].size());
    columns = columns < 0 ? n : std::min(columns, n);
    rows = rows < 0 ? m : std::min(rows, m);
  }
  // The -1 start value keeps "no container" apart from an empty one: the first gives 0, which
  // ask_insertion_point refuses, the second gives 1.
  last_column = columns < 0 ? 0 : columns + 1;
  last_row = rows < 0 ? 0 : rows + 1;
}

bool ask_insertion_point(int& column, int& row, int last_column, int last_row) {
  column = row = 1;
  // This check also protects the clamps below, since std::clamp is undefined when the upper bound
  // is under the lower one.
  if (last_column < 1 || last_row < 1) return false;
  int result = wxID_CANCEL;
  if (zvr_modal_answers::take_result(result, wxID_CANCEL, wxGetTranslation("Insert Playlist"))) {
    if (result != wxID_OK) return false;
    // The row's answer is taken only if there was one for the column, which keeps the queue in
    // order.
    if (zvr_modal_answers::take_result(column)) zvr_modal_answers::take_result(row);
    // As the spin controls would have held them.
    column = std::clamp(column, 1, last_column);
    row = std::clamp(row, 1, last_row);
    return true;
  }
  wxDialog dialog(wxTheApp ? wxTheApp->GetTopWindow() : nullptr, wxID_ANY, wxGetTranslation("Insert Playlist"));
  auto* outer = new wxStaticBoxSizer(wxVERTICAL, &dialog, wxGetTranslation("Insertion Point"));
  // wxWidgets wants the controls inside a static box sizer to be children of the box, not of the
  // dialog.
  wxWindow* box = outer->GetStaticBox();
  auto* grid = new wxFlexGridSizer(2, 2, 5, 5);
  wxSpinCtrl* column_spin = add_spin(box, grid, "Column", last_column);
  wxSpinCtrl* row_spin = add_spin(box, grid, "Row", last_row);
  outer->Add(grid, 0, wxALL, 5);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  // Button events travel up from the box to the dialog, where the standard identifiers end
  // ShowModal with the matching result.
  auto* ok = new wxButton(box, wxID_OK);
  buttons->Add(ok, 0, wxALL, 5);
  buttons->Add(new wxButton(box, wxID_CANCEL), 0, wxALL, 5);
  outer->Add(buttons, 0, wxALIGN_CENTER);
  ok->SetDefault();
  ok->SetFocus();
  dialog.SetSizerAndFit(outer);
  dialog.Centre();
  // On cancel, column and row keep the 1 set at the start.
  if (dialog.ShowModal() != wxID_OK) return false;
  column = column_spin->GetValue();
  row = row_spin->GetValue();
  return true;
}

bool playlist_load_command(zvr_playlist& playlist) {
  const bool loaded = playlist.load();
  // The rebuild itself runs with checkpoints held back, so the whole load becomes one undo step
  // here, and a failed load adds none.
  if (loaded) playlist.store_undo_checkpoint_if_enabled(respect_lock);
  return loaded;
}

bool playlist_insert_command(zvr_playlist& playlist) {
  // The inserted file does not become the playlist's file: a later "Save
  // Playlist" would write the merged grid over it.
  const wxFileName own_file = playlist.current_file;
  // The file dialog leaves its choice in the playlist's own members. The path must be read before
  // they are put back, and they are put back before the cancel check so that a cancelled dialog
  // changes nothing either.
  const wxArrayString own_paths = playlist.chosen_paths;
  const bool chosen = playlist.show_file_dialog(true);
  const wxString path = playlist.current_file.GetFullPath();
  playlist.current_file = own_file;
  playlist.chosen_paths = own_paths;
  if (!chosen) return false;
  // The dialog counts from 1 and load_file from 0. With one container of 3 columns by 20 cues the
  // last choice, 4 and 21, becomes 3 and 20, the first place past the end. The column never falls
  // below 0, which would replace the grid instead.
  int column = 1, row = 1, last_column = 0, last_row = 0;
  insertion_ranges(playlist, last_column, last_row);
  if (!ask_insertion_point(column, row, last_column, last_row)) return false;
  // Counted from 1 in the dialog; anything below lands at the first.
  const bool inserted = playlist.load_file(path, std::max(column, 1) - 1, std::max(row, 1) - 1);
  if (inserted) playlist.store_undo_checkpoint_if_enabled(respect_lock);
  return inserted;
}

void playlist_clear_command(zvr_playlist& playlist) {
  // These sizes are also the fallbacks given to the configuration. A configured value below 1 is
  // raised to 1 before the cast, as a negative one would turn into a huge unsigned size.
  int32_t cols = 3, cues = 20;
  {
    SingletonAccessor<zvr_config> cfg;
    cols = cfg->get_int("/windows/misc/playlistgrid", "cols", 3);
    cues = cfg->get_int("/windows/misc/playlistgrid", "cues", 20);
  }
  {
    // The guard covers the resizing of all containers and ends with this block, so that the one
    // checkpoint below can be stored.
    const zvr_undo_detail::restore_guard no_checkpoints;
    for (const auto& c : playlist.containers)
      c->resize(static_cast<uint32_t>(std::max(cols, 1)), static_cast<uint32_t>(std::max(cues, 1)));
  }
  // The cues the displays named are gone with the old grid.
  playlist.update_cue_displays();
  playlist.store_undo_checkpoint(zvr_wptr<zvr_widget>(static_cast<zvr_widget*>(&playlist)), respect_lock);
}

void install_playlist_file_commands(wxWindow& frame, const t_playlist_file_menu_ids& ids,
                                    std::function<zvr_playlist*()> playlist, std::function<bool()> gate) {
  // The handlers outlive this call, so each one captures its own copy of the function that finds
  // the playlist.
  frame.Bind(
      wxEVT_MENU,
      [playlist](wxCommandEvent&) { on_playlist(playlist, "Load Playlist", [](zvr_playlist& p) { playlist_load_command(p); }); },
      ids.load_playlist);
  frame.Bind(
      wxEVT_MENU, [playlist](wxCommandEvent&) { on_playlist(playlist, "Save Playlist", [](zvr_playlist& p) { p.save(); }); },
      ids.save_playlist);
  frame.Bind(
      wxEVT_MENU,
      [playlist](wxCommandEvent&) { on_playlist(playlist, "Save Playlist as..", [](zvr_playlist& p) { p.save_as(); }); },
      ids.save_playlist_as);
  frame.Bind(
      wxEVT_MENU,
      [playlist, gate](wxCommandEvent&) {
        // The gate is asked before the playlist is looked up and before a dialog opens; a refusal
        // ends the command without a message from here.
        if (gate && !gate()) return;
        on_playlist(playlist, "Insert Playlist", [](zvr_playlist& p) { playlist_insert_command(p); });
      },
      ids.insert_playlist);
  frame.Bind(
      wxEVT_MENU,
      [playlist](wxCommandEvent&) { on_playlist(playlist, "Clear Playlist", [](zvr_playlist& p) { playlist_clear_command(p); }); },
      ids.clear_playlist);
}
