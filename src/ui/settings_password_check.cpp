/*
 * Reads the first line of a file and sorts what it finds into one t_password_file value, and
 * compares two texts in a time that does not show where they differ. read_password_file settles
 * what kind of file it has on the open descriptor, collects a bounded line, then hands it to
 * classify_password_line, which can also be called alone. Errors come back as enum values, and two
 * message builders word the refusals.
 */
#include "ui/settings_password_check.h"

#include <crypt.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

t_password_file read_password_file(const std::string& path, std::string& first_line) {
  first_line.clear();
  // Opened without waiting (a pipe would wait for a writer), then read only
  // when it is a regular file.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return t_password_file::none;
    // A device or socket may refuse the open itself.
    struct stat state {};
    // stat follows the path again because there is no descriptor to ask. If it fails too, the
    // answer is unreadable.
    return ::stat(path.c_str(), &state) == 0 && !S_ISREG(state.st_mode) ? t_password_file::not_a_file
                                                                         : t_password_file::unreadable;
  }
  struct stat state {};
  // Asked of the descriptor, not of the path, so the answer holds for the very file that is read
  // below. A folder opens for reading without an error and is caught here.
  const bool stated = ::fstat(fd, &state) == 0;
  if (!stated || !S_ISREG(state.st_mode)) {
    ::close(fd);
    return stated ? t_password_file::not_a_file : t_password_file::unreadable;
  }
  // A hash line is short: more than this is not read.
  constexpr size_t longest = 4096;
  std::string text;
  char block[512];
  bool line_end = false;
  // A line of 5000 bytes is cut to its first 4096 and classified as cut.
  while (!line_end && text.size() < longest) {
    const ssize_t got = ::read(fd, block, sizeof block);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      ::close(fd);
      return t_password_file::unreadable;
    }
    // The file may end without a line end: what was collected so far is the line.
    if (got == 0) break;
    for (ssize_t i = 0; i < got && text.size() < longest; ++i) {
      if (block[i] == '\n' || block[i] == '\r') {
        line_end = true;
        break;
      }
      text.push_back(block[i]);
    }
  }
  ::close(fd);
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
  // One character outside the alphabet, such as a space or "!", is enough to make the line plain.
  for (char c : line)
    if (!crypt_alphabet(c)) return t_password_file::plain;
  // "$method$...$salt$digest": at least four fields after the leading "$".
  size_t fields = 0;
  size_t start = 1;
  // "<=" lets a trailing "$" be seen: in "$6$salt$" start reaches 8, the line's size, and the
  // empty last field makes the line plain. "$6$salt$digest" counts three fields.
  while (start <= line.size()) {
    const size_t end = line.find('$', start);
    const size_t stop = end == std::string::npos ? line.size() : end;
    if (stop == start) return t_password_file::plain;  // an empty field
    ++fields;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  if (fields < 3) return t_password_file::plain;
  // Any answer but CRYPT_SALT_OK is refused, so a method the library reports as legacy or too
  // cheap counts as plain as well.
  if (crypt_checksalt(line.c_str()) != CRYPT_SALT_OK) return t_password_file::plain;
  return t_password_file::hashed;
}

bool constant_time_equal(const std::string& a, const std::string& b) {
  // Every byte of the longer text is visited whatever differs.
  const size_t n = a.size() > b.size() ? a.size() : b.size();
  // Unequal sizes must be recorded here: the loop pads the shorter text with zeros, so "a" and "a"
  // followed by a zero byte would otherwise match.
  unsigned char diff = a.size() == b.size() ? 0 : 1;
  for (size_t i = 0; i < n; ++i) {
    const unsigned char x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
    const unsigned char y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
    diff |= static_cast<unsigned char>(x ^ y);
  }
  return diff == 0;
}

wxString not_a_password_file_message(const wxString& path) {
  return "S083: The settings password file " + path +
         " is not a regular file (a folder, a pipe or a device): it is not read, and the protected commands are "
         "refused; remove it, then set the password again with Settings > Stability - Performance > Set password";
}

wxString plain_password_message(const wxString& path) {
  return "S080: The settings password file " + path +
         " holds a password in plain text, which is not accepted: delete the file, then set the password again "
         "with Settings > Stability - Performance > Set password (it is stored as a salted hash)";
}
