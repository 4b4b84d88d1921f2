/*
 * Tests an address against filter lines of the form sign,pattern, where + includes and - excludes.
 */
#include "net/osc_send_filter.h"

#include <vector>

namespace {

std::vector<std::string> split(const std::string& text, char separator, bool keep_empty) {
  std::vector<std::string> parts;
  std::string::size_type start = 0;
  for (;;) {
    const std::string::size_type end = text.find(separator, start);
    const std::string part = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (keep_empty || !part.empty()) parts.push_back(part);
    if (end == std::string::npos) return parts;
    start = end + 1;
  }
}

}  // namespace

bool osc_send_filter_passes(const std::string& filter, const std::string& address) {
  std::vector<std::string> include, exclude;
  for (const std::string& line : split(filter, '\n', false)) {
    const std::vector<std::string> fields = split(line, ',', true);
    // Empty fields are kept so that positions hold: ",x" has an empty sign and is skipped.
    if (fields.size() < 2 || fields[0].empty() || fields[1].empty()) continue;
    std::string pattern;
    for (const char c : fields[1])
      if (c != '*') pattern += c;
    if (fields[0] == "+") include.push_back(pattern);
    else if (fields[0] == "-") exclude.push_back(pattern);
  }
  // With no include line everything passes at first; a matching exclude then overrides any
  // include.
  bool passes = include.empty();
  for (const std::string& p : include)
    if (address.find(p) != std::string::npos) passes = true;
  for (const std::string& p : exclude)
    if (address.find(p) != std::string::npos) return false;
  return passes;
}
