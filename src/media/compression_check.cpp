#include "media/compression_check.h"

#include <vector>

#include <wx/datetime.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/thread.h>

#include "core/progress_lines.h"
#include "core/text_codec.h"
#include "media/cache_writer.h"
#include "media/cached_media.h"
#include "media/chunk_file.h"
#include "media/picture_folder.h"
#include "media/media_kinds.h"

namespace {

// Whether the chunk file starting at the frame is there, up to date and
// holds every frame its header claims (a chunk cut short is rebuilt).
bool chunk_is_current(zvr_cached_media& medium, int32_t first_frame) {
  wxFileName chunk = medium.cache_folder;
  make_cache_chunk_name(chunk, first_frame);
  if (!chunk.FileExists()) return false;
  {
    const wxLogNull quiet;  // an unreadable time counts as out of date
    const wxDateTime modified = chunk.GetModificationTime();
    if (!modified.IsValid()) return false;
    if (static_cast<int64_t>(modified.GetTicks()) < medium.get_chunk_time(first_frame)) return false;
  }
  return cache_chunk_file_whole(to_bytes(chunk.GetFullPath()), first_frame, static_cast<int32_t>(medium.frame_count));
}

}  // namespace

void ask_compression_settings(zvr_cached_media* medium, bool& ok, int32_t mode) {
  ok = true;
  if (!medium) return;
  std::vector<int32_t> missing;
  const bool main_thread = wxThread::IsMain();
  for (int64_t first = 0; first < static_cast<int64_t>(medium->frame_count); first += k_chunk_frames) {
    if (!chunk_is_current(*medium, static_cast<int32_t>(first))) missing.push_back(static_cast<int32_t>(first));
    // Every eighth chunk the open load-progress window shows how far the
    // check is and names the chunk checked.
    if (main_thread && first % 400 == 0) {
      set_progress_fraction(static_cast<double>(first + 400) / static_cast<double>(medium->frame_count));
      wxFileName chunk = medium->cache_folder;
      make_cache_chunk_name(chunk, static_cast<int32_t>(first));
      set_progress_line2(_("Check Cache: ") + chunk.GetFullName());
    }
  }
  medium->set_cache_complete(missing.empty());
  if (missing.empty() || mode == 1) return;
  if (!media_kind::uses_cache_chunks(medium->get_type())) return;
  if (main_thread && compression_dialog_link() && !compression_dialog_link()(*medium)) {
    ok = false;
    return;
  }
  if (zvr_compressthread* writer = cache_writer()) writer->queue_frames(medium, missing);
}

std::function<bool(zvr_cached_media& medium)>& compression_dialog_link() {
  static std::function<bool(zvr_cached_media& medium)> link;
  return link;
}

void install_compression_check() { compression_settings_asker() = ask_compression_settings; }
