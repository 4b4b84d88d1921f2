/*
 * Joins the parts of a record that hold a usable value into one text line, so a record with none
 * of them gives an empty string.
 */
#include "filebrowser/media_line.h"

#include <wx/datetime.h>

wxString fileinfo_media_line(const zvr_fileinfo& record) {
  wxString line;
  if (record.width != 0 && record.height != 0)
    line << wxString::Format("%llux%llu", static_cast<unsigned long long>(record.width),
                             static_cast<unsigned long long>(record.height));
  if (record.fps >= 2) {
    line << wxString::Format(" / %llu fps", static_cast<unsigned long long>(record.fps));
    if (record.frames >= 2) {
      // Whole seconds, rounded down: 2250 frames at 25 fps give 90, shown as 01:30; 90000 frames
      // give 3600, which is 60 minutes and takes the longer format.
      const unsigned long long seconds = record.frames / record.fps;
      const wxTimeSpan span = wxTimeSpan::Milliseconds(static_cast<wxLongLong_t>(seconds) * 1000);
      line << " / " << (seconds * 1000 / 60000 < 60 ? span.Format("%M:%S") : span.Format());
    }
  }
  if (!record.format.empty()) line << " / " << record.format;
  if (!record.audio_format.empty()) line << "/" << record.audio_format;
  return line;
}
