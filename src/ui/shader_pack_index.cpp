/*
 * Turns the text of a pack list into entries of name and optional checksum. parse_pack_index cuts
 * the text into lines, splits each at its first blank, and passes the parts to parse_sha256 and
 * plain_pack_name. A line that fails either is left out without a report, and the order of the
 * rest is kept.
 */
#include "ui/shader_pack_index.h"

#include <cctype>

namespace {

bool ends_with(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

bool plain_pack_name(const std::string& name) {
  // ".fxpack" alone is 7 characters long: a name needs at least one more before it.
  if (!ends_with(name, ".fxpack") || name.size() == 7) return false;
  if (name[0] == '_' || name[0] == '.') return false;
  if (name.find("sys") != std::string::npos) return false;
  for (const char c : name)
    if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
  return true;
}

bool parse_sha256(const std::string& text, std::string& out) {
  if (text.size() != 64) return false;
  out.clear();
  for (const char c : text) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    out.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  }
  return true;
}

}  // namespace

std::vector<t_pack_index_entry> parse_pack_index(const std::string& text) {
  std::vector<t_pack_index_entry> entries;
  std::size_t at = 0;
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) at = 3;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // A line holding only "\r" is empty by now and ends the list too. One of blanks only does not:
    // its name is empty and it is skipped.
    if (line.empty()) break;  // the end of the list

    // The name runs to the first blank: names with blanks are read as the
    // older lists wrote them only when nothing follows.
    std::string name = line, checksum;
    // "a.fxpack" followed by 64 hex digits splits into name and checksum. In "my pack.fxpack" the
    // tail "pack.fxpack" is not 64 long, so the whole line is the name.
    const std::size_t blank = line.find_first_of(" \t");
    if (blank != std::string::npos) {
      std::size_t rest = blank;
      while (rest < line.size() && is_blank(line[rest])) ++rest;
      std::string tail = line.substr(rest);
      while (!tail.empty() && is_blank(tail.back())) tail.pop_back();
      if (tail.empty()) {
        name = line.substr(0, blank);
      } else if (tail.find_first_of(" \t") == std::string::npos && tail.size() == 64) {
        name = line.substr(0, blank);
        // Skipped, not kept with an empty checksum: fetch_pack would then install the pack without
        // comparing anything.
        if (!parse_sha256(tail, checksum)) continue;
      } else {
        name = line;  // an older list's name with blanks in it
        while (!name.empty() && is_blank(name.back())) name.pop_back();
      }
    }
    if (!plain_pack_name(name)) continue;
    entries.push_back({name, checksum});
  }
  return entries;
}
