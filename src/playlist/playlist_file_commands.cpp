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
  zvr_playlist* playlist = find ? find() : nullptr;
  if (!playlist) return;
  try {
    action(*playlist);
  } catch (const std::exception& e) {
    log_error(wxString::Format("%s: %s", command, e.what()));
  }
}

wxSpinCtrl* add_spin(wxWindow* parent, wxSizer* sizer, const char* label) {
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(new wxStaticText(parent, wxID_ANY, wxGetTranslation(label)), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
  auto* spin = new wxSpinCtrl(parent, wxID_ANY, "1", wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS, 1, 100000, 1);
  row->Add(spin, 1, wxALL, 5);
  sizer->Add(row, 0, wxEXPAND);
  return spin;
}

}  // namespace

bool ask_insertion_point(int& column, int& row) {
  column = row = 1;
  int result = wxID_CANCEL;
  if (zvr_modal_answers::take_result(result)) {
    if (result != wxID_OK) return false;
    if (zvr_modal_answers::take_result(column)) zvr_modal_answers::take_result(row);
    return true;
  }
  wxDialog dialog(wxTheApp ? wxTheApp->GetTopWindow() : nullptr, wxID_ANY, wxGetTranslation("Insert Playlist"));
  auto* outer = new wxBoxSizer(wxVERTICAL);
  auto* box = new wxStaticBoxSizer(wxVERTICAL, &dialog, wxGetTranslation("Insertion Point"));
  wxSpinCtrl* column_spin = add_spin(box->GetStaticBox(), box, "Column");
  wxSpinCtrl* row_spin = add_spin(box->GetStaticBox(), box, "Row");
  outer->Add(box, 1, wxEXPAND | wxALL, 5);
  outer->Add(dialog.CreateButtonSizer(wxOK | wxCANCEL), 0, wxALIGN_CENTER | wxALL, 5);
  dialog.SetSizerAndFit(outer);
  if (dialog.ShowModal() != wxID_OK) return false;
  column = column_spin->GetValue();
  row = row_spin->GetValue();
  return true;
}

bool playlist_load_command(zvr_playlist& playlist) {
  const bool loaded = playlist.load();
  if (loaded) playlist.store_undo_checkpoint_if_enabled(respect_lock);
  return loaded;
}

bool playlist_insert_command(zvr_playlist& playlist) {
  // The inserted file does not become the playlist's file: a later "Save
  // Playlist" would write the merged grid over it.
  const wxFileName own_file = playlist.current_file;
  const wxArrayString own_paths = playlist.chosen_paths;
  const bool chosen = playlist.show_file_dialog(true);
  const wxString path = playlist.current_file.GetFullPath();
  playlist.current_file = own_file;
  playlist.chosen_paths = own_paths;
  if (!chosen) return false;
  int column = 1, row = 1;
  if (!ask_insertion_point(column, row)) return false;
  // Counted from 1 in the dialog; anything below lands at the first.
  const bool inserted = playlist.load_file(path, std::max(column, 1) - 1, std::max(row, 1) - 1);
  if (inserted) playlist.store_undo_checkpoint_if_enabled(respect_lock);
  return inserted;
}

void playlist_clear_command(zvr_playlist& playlist) {
  int32_t cols = 3, cues = 20;
  {
    SingletonAccessor<zvr_config> cfg;
    cols = cfg->get_int("/windows/misc/playlistgrid", "cols", 3);
    cues = cfg->get_int("/windows/misc/playlistgrid", "cues", 20);
  }
  {
    const zvr_undo_detail::restore_guard no_checkpoints;
    for (const auto& c : playlist.containers)
      c->resize(static_cast<uint32_t>(std::max(cols, 1)), static_cast<uint32_t>(std::max(cues, 1)));
  }
  playlist.store_undo_checkpoint(zvr_wptr<zvr_widget>(static_cast<zvr_widget*>(&playlist)), respect_lock);
}

void install_playlist_file_commands(wxWindow& frame, const t_playlist_file_menu_ids& ids,
                                    std::function<zvr_playlist*()> playlist) {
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
      [playlist](wxCommandEvent&) {
        on_playlist(playlist, "Insert Playlist", [](zvr_playlist& p) { playlist_insert_command(p); });
      },
      ids.insert_playlist);
  frame.Bind(
      wxEVT_MENU,
      [playlist](wxCommandEvent&) { on_playlist(playlist, "Clear Playlist", [](zvr_playlist& p) { playlist_clear_command(p); }); },
      ids.clear_playlist);
}
