// The answer to GETh: one EThn per requested element, the file browser's
// thumbnail (or a drawn placeholder) rescaled to the requested size as JPEG.
// The request is read and checked against the footage model here; the
// thumbnail thread loads and encodes, and the frame sends what it finished.
#include <algorithm>
#include <utility>
#include <vector>

#include <wx/filename.h>
#include <wx/intl.h>

#include "core/logging.h"
#include "io/io_dmx_citp_mediaserver.h"

namespace {

// GETh, read where the console put it.
constexpr std::size_t k_width_at = 30;
constexpr std::size_t k_height_at = 32;
constexpr std::size_t k_library_type_at = 35;
constexpr std::size_t k_library_at = 36;
constexpr std::size_t k_count_at = 37;
constexpr std::size_t k_elements_at = 38;

wxString placeholder_label(bool live, int32_t element, const wxString& path) {
  if (live) return wxString::Format("Live / %d", element);
  if (element == 0) return wxGetTranslation("No\nMedia");
  return wxFileName(path).GetExt().Upper() + wxString::Format("/%d", element);
}

}  // namespace

std::pair<int32_t, int32_t> zvr_citp::fit_thumbnail_size(int32_t width, int32_t height, int32_t largest) {
  const int32_t longer = std::max(width, height);
  if (longer <= largest) return {width, height};
  const auto scaled = [&](int32_t side) {
    const int64_t v = (static_cast<int64_t>(side) * largest + longer / 2) / longer;
    return static_cast<int32_t>(std::clamp<int64_t>(v, 1, largest));
  };
  return {scaled(width), scaled(height)};
}

void zvr_iodmx_citp_mediaserver::On_Get_Element_Thumbnail_Message(const citp_message& message) {
  const std::vector<uint8_t> requested = message.bytes(k_elements_at, message.u8(k_count_at));
  if (requested.empty()) return;

  t_citp_thumbnail_job job;
  job.width = message.u16(k_width_at);
  job.height = message.u16(k_height_at);
  if (job.width <= 0 || job.height <= 0) {
    log_info_text(wxString::Format("CITP: thumbnail of %d x %d refused", job.width, job.height));
    return;
  }
  if (job.width > max_thumbnail_side || job.height > max_thumbnail_side) {
    // The console still wants a picture: the largest we make, in its proportions.
    const auto [width, height] = zvr_citp::fit_thumbnail_size(job.width, job.height, max_thumbnail_side);
    log_info_text(wxString::Format("CITP: thumbnail of %d x %d asked, answered at %d x %d", job.width, job.height,
                                   width, height));
    job.width = width;
    job.height = height;
  }
  job.library_type = message.u8(k_library_type_at);
  job.library_number = message.u8(k_library_at);
  const int32_t library = job.library_number;
  {
    std::lock_guard<std::recursive_mutex> lock(library_mutex);
    const auto lib = footage_libraries.find(library);
    const bool live = is_live_library(library);
    for (const uint8_t n : requested) {
      t_citp_thumbnail_entry entry;
      entry.element = n;
      if (lib == footage_libraries.end()) {
        entry.update_flags = 8;
      } else if (const auto found = lib->second.find(n); found == lib->second.end()) {
        entry.update_flags = 6;
      } else {
        if (!live) entry.path = found->second;
        entry.label = placeholder_label(live, n, found->second);
      }
      const bool last = entry.update_flags != 0;
      job.entries.push_back(std::move(entry));
      if (last) break;
    }
  }
  if (!thumbnails_.submit(std::move(job)))
    log_info_text(wxString::Format("CITP: thumbnail request for library %d dropped, %u still waiting", library,
                                   static_cast<unsigned>(zvr_citp_thumbnail_worker::max_waiting_jobs)));
}
