// Copying the selected cells of a container into its buffer and pasting
// the buffer with its top-left corner on the edited cell.
#include <tinyxml.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

#include "core/undoable.h"
#include "playlist/playlist_container.h"
#include "playlist/playlist_item.h"

namespace {

// A saved position as the cell reads it: a leading integer, 0 when missing.
int64_t saved_position(const TiXmlElement& e, const char* name) {
  const char* text = e.Attribute(name);
  if (!text) return 0;
  const long long v = std::strtoll(text, nullptr, 10);
  return std::clamp<long long>(v, INT_MIN, INT_MAX);
}

}  // namespace

void zvr_playlistcontainer::copy_selection() {
  copy_origin[0] = column_count();
  copy_origin[1] = cue_count();
  std::vector<zvr_wptr<zvr_playlistitem>> cells(selection.begin(), selection.end());
  for (const zvr_wptr<zvr_playlistitem>& cell : cells) {
    const zvr_playlistitem& c = *cell;
    copy_origin[0] = std::min(copy_origin[0], c.column);
    copy_origin[1] = std::min(copy_origin[1], c.cue);
  }
  copy_items_to_xml(*copy_element, cells, false);
}

bool zvr_playlistcontainer::paste_selection() {
  const zvr_playlistitem* target = edited_cell.get();
  if (!target) return false;
  int32_t landed = 0;
  {
    // One paste is one undo step, however many cells it fills: the
    // selection toggles of each cell store nothing of their own.
    const zvr_undo_detail::restore_guard one_step;
    landed = paste_items_from_xml(*copy_element, *this, target->column - copy_origin[0], target->cue - copy_origin[1]);
  }
  if (landed > 0) checkpoint_if_enabled();
  return true;
}

void zvr_playlistcontainer::copy_items_to_xml(TiXmlElement& element, const std::vector<zvr_wptr<zvr_playlistitem>>& cells,
                                              bool cut) {
  element.Clear();
  for (const zvr_wptr<zvr_playlistitem>& cell : cells) {
    zvr_playlistitem& c = *cell;
    c.save_xml(&element);
    if (cut) c.reset();
  }
}

int32_t zvr_playlistcontainer::paste_items_from_xml(const TiXmlElement& element, zvr_playlistcontainer& target,
                                                    int32_t column_offset, int32_t cue_offset) {
  int32_t landed = 0;
  for (const TiXmlElement* e = element.FirstChildElement(); e; e = e->NextSiblingElement()) {
    const int64_t column = saved_position(*e, "PreviousPosCol") + column_offset;
    const int64_t cue = saved_position(*e, "PreviousPosCue") + cue_offset;
    if (column < 0 || cue < 0 || column >= target.column_count() || cue >= target.cue_count()) continue;
    const zvr_wptr<zvr_playlistitem> cell = target.get_item(static_cast<int32_t>(column), static_cast<int32_t>(cue));
    if (!cell) continue;
    cell->load(e, 0);
    target.toggle_selection(cell);
    ++landed;
  }
  return landed;
}
