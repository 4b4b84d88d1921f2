#include "core/c_locale_numbers.h"

#include <charconv>
#include <cstring>
#include <system_error>

std::string format_double_c(double value) {
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof(buf), value, std::chars_format::general, 6);
  return std::string(buf, res.ptr);
}

bool parse_double_c(const char* text, double& value) {
  if (!text) return false;
  while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r' || *text == '\f' ||
         *text == '\v')
    ++text;
  bool negative = false;
  if (*text == '+' || *text == '-') {
    negative = *text == '-';
    ++text;
  }
  // from_chars takes no sign of its own other than '-', so the sign is applied here.
  if (*text == '-' || *text == '+') return false;
  const char* end = text + std::strlen(text);
  double v = 0.0;
  const auto res = std::from_chars(text, end, v, std::chars_format::general);
  // A number beyond double's range counts as unreadable.
  if (res.ptr == text || res.ec != std::errc()) return false;
  value = negative ? -v : v;
  return true;
}
