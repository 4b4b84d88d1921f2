#include "standalone_encoder/job_time_estimate.h"

#include <limits>

#include <wx/datetime.h>

int32_t zvrse_estimate_ms(const zvrse_videoinfo& info, int32_t quality) {
  if (quality < 0 || quality >= 5) return 0;
  if (info.width <= 0 || info.height <= 0 || info.length <= 0) return 0;
  // 64-bit throughout: width x height x frames of a long 4K movie already
  // leaves 32 bits, and the seconds are truncated before the milliseconds.
  const int64_t pixels = int64_t{info.width} * info.height * info.length;
  const int64_t seconds = pixels / zvrse_encoding_rates[quality];
  const int64_t ms = seconds * 1000;
  constexpr int64_t largest = std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(ms > largest ? largest : ms);
}

wxString zvrse_format_time_span(int64_t ms) {
  return wxTimeSpan::Milliseconds(wxLongLong(ms)).Format("%D:%H:%M:%S");
}
