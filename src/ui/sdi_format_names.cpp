#include "ui/sdi_format_names.h"

namespace {

wxArrayString listed(std::initializer_list<const char*> entries) {
  wxArrayString out;
  for (const char* e : entries) out.Add(e);
  return out;
}

}  // namespace

wxArrayString sdi_signal_format_names() {
  return listed({"487i    59.94Hz  (SMPTE259) NTSC", "576i    50.00Hz  (SMPTE259) PAL",
                 "720p    59.94Hz  (SMPTE296)",      "720p    60.00Hz  (SMPTE296)",
                 "1035i   59.94Hz  (SMPTE260)",      "1035i   60.00Hz  (SMPTE260)",
                 "1080i   50.00Hz  (SMPTE295)",      "1080i   50.00Hz  (SMPTE274)",
                 "1080i   59.94Hz  (SMPTE274)",      "1080i   60.00Hz  (SMPTE274)",
                 "1080PsF 23.976Hz (SMPTE274)",      "1080PsF 24.00Hz  (SMPTE274)",
                 "1080PsF 25.00Hz  (SMPTE274)",      "1080PsF 30.00Hz  (SMPTE274)",
                 "1080p   23.976Hz (SMPTE274)",      "1080p   24.00Hz  (SMPTE274)",
                 "1080p   25.00Hz  (SMPTE274)",      "1080p   29.97Hz  (SMPTE274)",
                 "1080p   30.00Hz  (SMPTE274)",      "1080PsF 29.97Hz  (SMPTE274)",
                 "720p    50.00Hz  (SMPTE296)",      "720p    30.00Hz  (SMPTE296)",
                 "720p    29.97Hz  (SMPTE296)",      "720p    25.00Hz  (SMPTE296)",
                 "720p    24.00Hz  (SMPTE296)",      "720p    23.98Hz  (SMPTE296)",
                 "1080i   48.00Hz  (SMPTE296)",      "1080i   47.96Hz  (SMPTE296)",
                 "1080PsF 23.98Hz  (SMPTE296)"});
}

wxArrayString sdi_data_format_names() {
  return listed({"R8:G8:B8 => YCrCb  (4:4:4)",
                 "R8:G8:B8:A8  => YCrCbA (4:4:4:4)",
                 "R8:G8:B8:Z10 => YCrCbZ (4:4:4:4)",
                 "R8:G8:B8 => YCrCb  (4:2:2)",
                 "R8:G8:B8:A8 => YCrCbA (4:2:2:4)",
                 "R8:G8:B8:Z10 => YCrCbZ (4:2:2:4)",
                 "R8:G8:B8 => RGB    (4:4:4)",
                 "R8:G8:B8:A8 => RGBA   (4:4:4:4)",
                 "R8:G8:B8:Z10 => RGBZ   (4:4:4:4)",
                 "Y10:CR10:CB10 => YCrCb  (4:4:4)",
                 "Y10:CR8:CB8 => YCrCb  (4:4:4)",
                 "Y10:CR8:CB8:A10 => YCrCbA (4:4:4:4)",
                 "Y10:CR8:CB8:Z10 => YCrCbZ (4:4:4:4)",
                 "R8:G8:B8 + R8:G8:B8  => YCrCb  (4:2:2 + 4:2:2)",
                 "Y8:CR8:CB8 + Y8:CR8:CB8 => YCrCb  (4:2:2 + 4:2:2)"});
}
