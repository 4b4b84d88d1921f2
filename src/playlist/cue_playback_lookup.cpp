// Finding cues by their row comments and the titles the displays show.
#include <cstdint>

#include <wx/intl.h>

#include "controls/text_buttons.h"
#include "playlist/playlist_container.h"
#include "playlist/playlist_item.h"

int32_t zvr_playlistcontainer::find_cue_by_comment(const wxString& text) const {
  for (std::size_t q = 0; q < row_comments.size(); ++q)
    if (row_comments[q]->text.StartsWith(text)) return static_cast<int32_t>(q);
  return -1;
}

wxString zvr_playlistcontainer::cue_title(int32_t cue) const {
  if (cue < 0 || cue >= cue_count()) return wxGetTranslation("-");
  wxString title = row_comments.at(static_cast<std::size_t>(cue))->text;
  // A default comment ("1", "2", ...) says little: the cue's first trigger names it.
  if (!title.IsNumber()) return title;
  for (const zvr_playlistcolumn& column : columns) {
    const zvr_playlistitem& cell = *column.at(static_cast<std::size_t>(cue));
    if (cell.Type == playlistitem_trigger) return cell.text;
  }
  return title;
}
