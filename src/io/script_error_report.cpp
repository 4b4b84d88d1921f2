#include "io/script_error_report.h"

#include <algorithm>
#include <string>

#include "core/text_codec.h"
#include "io/script_engine.h"

namespace {

constexpr std::size_t header_bytes = 1024;  // with the terminating NUL
constexpr uint32_t marker_width = 80;

// Cuts bytes to at most `limit` without splitting a UTF-8 sequence.
std::string cut_utf8(std::string bytes, std::size_t limit) {
  if (bytes.size() <= limit) return bytes;
  std::size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(bytes[end]) & 0xC0) == 0x80) --end;
  bytes.resize(end);
  return bytes;
}

}  // namespace

wxString format_script_error(const wxString& script_name, uint32_t line, const wxString& message,
                             const wxString& source_line, uint32_t column) {
  const std::string header = "Javascript error in (" + to_bytes(script_name) + ") Line " + std::to_string(line) +
                             ":\n" + to_bytes(message);
  wxString text = from_bytes(cut_utf8(header, header_bytes - 1));
  text += "\n";
  // The engine keeps no line end with the source line: the marker goes below it.
  if (!source_line.empty()) text += source_line + "\n";
  if (column > 0) {
    const uint32_t k = std::min(column, marker_width);
    text += wxString('-', k - 1) + "^" + wxString('-', marker_width - k);
  } else {
    text += wxString('-', marker_width);
  }
  text += "\n";
  return text;
}

void show_script_error(const wxString& report) {
  show_jsconsole();
  set_jsconsole_shown(true);
  append_jsconsole(report);
}
