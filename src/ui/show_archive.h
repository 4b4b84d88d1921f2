#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include <wx/string.h>

// The zip container of a show file, in memory: entries at the root, in the
// order given. Neither function touches a file; any thread.
struct t_archive_entry {
  std::string name;   // a plain file name, no folder
  std::string bytes;  // the whole content
};

// Largest archive and entry a show may have: a show holds XML, never media.
constexpr std::size_t max_show_archive_bytes = std::size_t(512) << 20;
// Most entries a show may have: a handful of members and their effects and media lists.
constexpr std::size_t max_show_archive_entries = 4096;

// Packs the entries at the zip writer's default level, each dated now.
// False and the reason when the zip writer fails.
bool pack_show_archive(const std::vector<t_archive_entry>& entries, std::string& zip, wxString& why);

// Unpacks every entry of a zip, checking each one's checksum. False and the
// reason for anything that is not a whole zip archive: no end record, a
// damaged or truncated entry, a name with a folder or "..", a name twice,
// more than max_show_archive_entries entries or more than
// max_show_archive_bytes in all.
bool unpack_show_archive(const std::string& zip, std::vector<t_archive_entry>& entries, wxString& why);
