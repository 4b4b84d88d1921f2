#pragma once
#include <cstdint>
#include <memory>

#include <wx/event.h>

#include "controls/text_buttons.h"

class wxMenu;
class zvr_playlistcontainer;

// The comment that heads one cue row of a container: a word or a number such
// as 3 or 12.1, edited with a double click. Resizing it sets the width of
// the comment column; its context menu renumbers the numeric comments of the
// container. Reports to the container as child 100 + row. Main thread only.
class zvr_playlistcuecomment : public zvr_editabletextbutton, public wxEvtHandler {
 public:
  static constexpr int id_reindex_cues = 20000;

  explicit zvr_playlistcuecomment(zvr_playlistcontainer* owner);
  ~zvr_playlistcuecomment() override;

  // The text button's handling; a right release opens the context menu.
  void on_mouse(const t_widget_mouse_event& event) override;
  // Passes the new width (at least 1) to the container as the comment column's.
  void on_box_changed(float x1, float y1, float x2, float y2) override;

  // The menu a right release shows: the single entry "Re-Index Cues".
  static std::unique_ptr<wxMenu> build_context_menu();
  // Numeric comments of the container become their row + 1; one undo step.
  void reindex_cues();

  zvr_playlistcontainer* const container;

 private:
  void on_reindex_cues(wxCommandEvent& event);
  wxDECLARE_EVENT_TABLE();
};

// Whether a comment counts as a cue number: without its dots, a whole decimal
// number (leading blanks and a sign allowed, nothing after the digits).
bool is_cue_number_comment(const wxString& text);
