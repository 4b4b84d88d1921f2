#include "ui/show_staging.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

zvr_show_staging::zvr_show_staging() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/zvr-show-XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (::mkdtemp(buffer.data())) folder_ = wxString::FromUTF8(buffer.data());
}

zvr_show_staging::~zvr_show_staging() {
  if (folder_.empty()) return;
  const std::string folder(folder_.utf8_str());
  // Only files lie in it: the members write one file each.
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (const dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name == "." || name == "..") continue;
      ::unlink((folder + "/" + name).c_str());
    }
    ::closedir(dir);
  }
  ::rmdir(folder.c_str());
}

wxString zvr_show_staging::file(const wxString& name) const { return folder_ + "/" + name; }
