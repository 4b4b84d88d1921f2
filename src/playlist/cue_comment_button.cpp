#include "playlist/cue_comment_button.h"

#include <algorithm>
#include <exception>

#include <wx/intl.h>
#include <wx/menu.h>

#include "core/context_menu.h"
#include "core/logging.h"
#include "core/undoable.h"
#include "playlist/playlist_container.h"

wxBEGIN_EVENT_TABLE(zvr_playlistcuecomment, wxEvtHandler)
  EVT_MENU(zvr_playlistcuecomment::id_reindex_cues, zvr_playlistcuecomment::on_reindex_cues)
wxEND_EVENT_TABLE()

zvr_playlistcuecomment::zvr_playlistcuecomment(zvr_playlistcontainer* owner) : container(owner) {
  font_size = 18;
  text = wxString();
  // The same edges a cell has: the right one may be dragged, a marker line along the top.
  resize_flags |= 2;
  marker_sides = 8;
}

zvr_playlistcuecomment::~zvr_playlistcuecomment() = default;

void zvr_playlistcuecomment::on_mouse(const t_widget_mouse_event& event) {
  zvr_editabletextbutton::on_mouse(event);
  if (event.kind == 7) {
    const std::unique_ptr<wxMenu> menu = build_context_menu();
    popup_context_menu(this, menu.get());
  }
}

void zvr_playlistcuecomment::on_box_changed(float x1, float, float x2, float) {
  if (container) container->sync_column_widths(-1, std::max(1.0, static_cast<double>(x2 - x1)));
}

std::unique_ptr<wxMenu> zvr_playlistcuecomment::build_context_menu() {
  auto menu = std::make_unique<wxMenu>();
  menu->Append(id_reindex_cues, wxGetTranslation("Re-Index Cues"), wxGetTranslation("Re-Index Cues"));
  return menu;
}

bool is_cue_number_comment(const wxString& text) {
  wxString digits = text;
  digits.Replace(".", "");
  long number = 0;
  // ToLong takes leading blanks and a sign and refuses anything after the digits.
  return digits.ToLong(&number, 10);
}

void zvr_playlistcuecomment::reindex_cues() {
  if (!container) return;
  {
    // One undo step for the whole renumbering, even when a dead comment ends it early.
    zvr_undo_detail::restore_guard no_checkpoints;
    for (std::size_t r = 0; r < container->row_comments.size(); ++r) {
      zvr_editabletextbutton& comment = *container->row_comments[r];
      if (is_cue_number_comment(comment.text)) comment.text = wxString::Format("%u", static_cast<unsigned>(r + 1));
    }
  }
  container->checkpoint_if_enabled();
}

void zvr_playlistcuecomment::on_reindex_cues(wxCommandEvent&) {
  // A menu command must not let an error into the toolkit's event loop.
  try {
    reindex_cues();
  } catch (const std::exception& e) {
    log_error(wxString("Re-Index Cues: ") + e.what());
  }
}
