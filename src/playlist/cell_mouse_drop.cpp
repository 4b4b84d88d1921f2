// Media files dropped onto a cell: each file goes into a free place of the
// preload bank, and the cells from the dropped one down become trigger
// cells of those places.
#include <wx/string.h>

#include "preload/preload_bank.h"
#include "preload/preload_clip.h"
#include "core/logging.h"
#include "core/undoable.h"
#include "playlist/playlist_container.h"
#include "playlist/playlist_item.h"

namespace {

// The first place that holds no medium and waits for no load; the bank
// grows by one place when every place is taken.
int32_t free_place(zvr_preloadbank& bank) {
  for (int32_t i = 0; i < bank.place_count(); ++i) {
    const zvr_wptr<zvr_preloadclip> clip = bank.get_clip(i);
    if (clip && !clip->media && bank.load_queue.count(i) == 0) return i;
  }
  bank.add_place();
  bank.update_grid_size();
  return bank.place_count() - 1;
}

}  // namespace

bool zvr_playlistitem::drop_files(const std::set<wxString>& files) {
  zvr_preloadbank* bank = zvr_preloadbank::instance;
  // Without a bank there is nowhere to put the files: refused.
  if (files.empty() || !bank || !container) return false;
  int32_t next_cue = cue;
  bool landed = false;
  {
    const zvr_undo_detail::restore_guard one_step;
    // A set is in name order already.
    for (const wxString& file : files) {
      const zvr_wptr<zvr_playlistitem> cell = container->get_item(column, next_cue);
      if (!cell) break;  // past the last cue: the rest have no cell to trigger them
      const int32_t place = free_place(*bank);
      const zvr_wptr<zvr_preloadclip> clip = bank->get_clip(place);
      if (!clip) break;
      clip->open_media(file, preload_reset);
      // A file that opens as nothing would leave a cell triggering an empty
      // place. The cache has told the operator why: the log only.
      if (!clip->media) {
        log_info_text(wxString("Cannot open dropped media: ") + file);
        continue;
      }
      cell->set_type(playlistitem_trigger);
      cell->set_preload_index(place + 1);
      ++next_cue;
      landed = true;
    }
  }
  if (landed) container->checkpoint_if_enabled();
  return landed;
}
