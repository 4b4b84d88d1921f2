#include "ui/settings_password_check.h"

#include <crypt.h>

#include <fstream>
#include <iterator>

t_password_file read_password_file(const std::string& path, std::string& first_line) {
  first_line.clear();
  std::ifstream in(path, std::ios::binary);
  if (!in) return t_password_file::unreadable;
  // A hash line is short: more than this is not read.
  constexpr size_t longest = 4096;
  std::string text;
  char c = 0;
  while (text.size() < longest && in.get(c)) {
    if (c == '\n' || c == '\r') break;
    text.push_back(c);
  }
  if (in.bad()) return t_password_file::unreadable;
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
  first_line = text;
  return classify_password_line(first_line);
}

namespace {

bool crypt_alphabet(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '/' ||
         c == '$' || c == ',' || c == '=';
}

}  // namespace

t_password_file classify_password_line(const std::string& line) {
  if (line.empty()) return t_password_file::empty;
  if (line[0] != '$') return t_password_file::plain;
  for (char c : line)
    if (!crypt_alphabet(c)) return t_password_file::plain;
  // "$method$...$salt$digest": at least four fields after the leading "$".
  size_t fields = 0;
  size_t start = 1;
  while (start <= line.size()) {
    const size_t end = line.find('$', start);
    const size_t stop = end == std::string::npos ? line.size() : end;
    if (stop == start) return t_password_file::plain;  // an empty field
    ++fields;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  if (fields < 3) return t_password_file::plain;
  if (crypt_checksalt(line.c_str()) != CRYPT_SALT_OK) return t_password_file::plain;
  return t_password_file::hashed;
}

bool constant_time_equal(const std::string& a, const std::string& b) {
  // Every byte of the longer text is visited whatever differs.
  const size_t n = a.size() > b.size() ? a.size() : b.size();
  unsigned char diff = a.size() == b.size() ? 0 : 1;
  for (size_t i = 0; i < n; ++i) {
    const unsigned char x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
    const unsigned char y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
    diff |= static_cast<unsigned char>(x ^ y);
  }
  return diff == 0;
}

wxString plain_password_message(const wxString& path) {
  return "S080: The settings password file " + path +
         " holds a password in plain text, which is not accepted: delete the file, then set the password again "
         "with Settings > Stability - Performance > Set password (it is stored as a salted hash)";
}
