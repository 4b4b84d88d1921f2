#include "app/config_copies.h"

#include <unistd.h>

#include <cstdio>
#include <string>

#include "app/crash_marker.h"
#include "core/config.h"
#include "core/replacing_file.h"
#include "core/text_codec.h"

namespace {

std::string config_file_path(const wxString& name) { return to_bytes(config_directory_path() + name); }

}  // namespace

void zvr_copy_config_file(const wxString& source_name, const wxString& target_name) {
  // Only a file that reads as settings is copied: a damaged or unreadable one
  // must never replace a good copy.
  std::string bytes;
  if (zvr_read_settings_file(config_file_path(source_name), bytes) != t_settings_file::readable) return;
  zvr_replacing_file target(config_file_path(target_name));
  if (!target.is_open()) return;
  if (std::fwrite(bytes.data(), 1, bytes.size(), target.stream()) != bytes.size()) return;
  target.commit(0644);
}

void zvr_on_process_exit() noexcept {
  zvr_remove_crash_marker();
  zvr_copy_config_file("config_startup_copy.xml", "config-last-known-good-startup.xml");
  ::unlink(config_file_path("config_startup_copy.xml").c_str());
  zvr_copy_config_file("config.xml", "config-last-known-good-shutdown.xml");
}
