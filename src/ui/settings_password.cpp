#include "ui/settings_password.h"
#include "ui/settings_password_check.h"

#include <crypt.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include <wx/filename.h>
#include <wx/stdpaths.h>

namespace {

std::string bytes(const wxString& text) { return std::string(text.utf8_str()); }

// The hash of password under setting (a fresh salt, or the stored line).
std::string hash_with(const std::string& password, const std::string& setting) {
  auto data = std::make_unique<crypt_data>();
  std::memset(data.get(), 0, sizeof(crypt_data));
  const char* hashed = crypt_rn(password.c_str(), setting.c_str(), data.get(), sizeof(crypt_data));
  // Failures give null or a text starting with '*'.
  if (!hashed || hashed[0] == '*') return {};
  return hashed;
}

}  // namespace

wxString password_file_path() {
  return wxStandardPaths::Get().GetUserLocalDataDir() + wxFileName::GetPathSeparator() + "password.txt";
}

bool password_place_taken() {
  struct stat state {};
  return ::lstat(bytes(password_file_path()).c_str(), &state) == 0 && !S_ISREG(state.st_mode);
}

t_password_result store_settings_password(const wxString& password) {
  // Renamed over, a pipe would vanish while a folder refuses: neither is touched.
  if (password_place_taken()) return t_password_result::not_a_file;
  // yescrypt with the library's default cost and a fresh random salt.
  char salt[CRYPT_GENSALT_OUTPUT_SIZE];
  if (!crypt_gensalt_rn("$y$", 0, nullptr, 0, salt, sizeof salt)) return t_password_result::hash_failed;
  const std::string line = hash_with(bytes(password), salt);
  if (line.empty()) return t_password_result::hash_failed;

  const std::string folder = bytes(wxStandardPaths::Get().GetUserLocalDataDir());
  struct stat folder_state {};
  if ((::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) || ::stat(folder.c_str(), &folder_state) != 0 ||
      !S_ISDIR(folder_state.st_mode))
    return t_password_result::folder_failed;
  // Written beside and renamed over, so a failed write leaves the old password.
  const std::string path = bytes(password_file_path());
  const std::string temp = path + ".new";
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return t_password_result::write_failed;
  const std::string text = line + "\n";
  const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  const bool closed = ::close(fd) == 0;
  if (!written || !closed || ::rename(temp.c_str(), path.c_str()) != 0) {
    ::unlink(temp.c_str());
    return t_password_result::write_failed;
  }
  return t_password_result::stored;
}

t_password_result remove_settings_password() {
  if (password_place_taken()) return t_password_result::not_a_file;
  const std::string path = bytes(password_file_path());
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) return t_password_result::remove_failed;
  return t_password_result::removed;
}

wxString password_result_message(t_password_result result) {
  switch (result) {
    case t_password_result::stored:
      return "S050: Settings password set";
    case t_password_result::removed:
      return "S051: Settings password removed, the settings are not protected";
    case t_password_result::folder_failed:
      return "S052: Cannot create the folder of the password file, no password is set";
    case t_password_result::write_failed:
      return "S053: Cannot write the password file, no password is set";
    case t_password_result::remove_failed:
      return "S054: Cannot delete the password file, the protection stays";
    case t_password_result::hash_failed:
      return "S055: Cannot hash the password, no password is set";
    case t_password_result::not_a_file:
      return not_a_password_file_message(password_file_path());
  }
  return {};
}

bool settings_password_matches(const wxString& text) {
  const std::string path = bytes(password_file_path());
  if (::access(path.c_str(), F_OK) != 0) return true;
  std::string line;
  // Only the hashed form is compared; a plain password in the file refuses.
  if (read_password_file(path, line) != t_password_file::hashed) return false;
  const std::string hashed = hash_with(bytes(text), line);
  return !hashed.empty() && constant_time_equal(hashed, line);
}
