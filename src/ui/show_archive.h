#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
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
// Most one entry may unpack to: a member's XML is kilobytes to a few
// megabytes, and it is unpacked, checked and parsed whole.
constexpr std::size_t max_show_entry_bytes = std::size_t(64) << 20;
// Most all entries together may unpack to: the members are unpacked, checked
// and parsed at once, each parse several times its bytes, so a show of many
// members near their own bound would take gigabytes.
constexpr std::size_t max_show_unpacked_bytes = std::size_t(96) << 20;

// What the archive's central directory claims, checked before any entry is
// read: `read` gives `count` bytes at `offset` of the archive (false when
// they are not there), which is `size` bytes long. False and the reason for
// an archive larger than max_show_archive_bytes, no end record, a directory
// that is damaged or lies outside the archive, more than
// max_show_archive_entries entries, an entry that claims more than
// max_show_entry_bytes, or entries that claim more than
// max_show_unpacked_bytes in all (or need the zip64 form, which is more).
bool check_show_archive_directory(std::uint64_t size,
                                  const std::function<bool(std::uint64_t offset, std::size_t count, std::string& bytes)>& read,
                                  wxString& why);
// The same for the file at path (file-system bytes): only its size, its
// tail and its directory are read. Something other than a regular file
// (a folder, a pipe) is refused unread.
bool check_show_archive_file(const std::string& path, wxString& why);

// Packs the entries at the zip writer's default level, each dated now.
// False and the reason when the zip writer fails.
bool pack_show_archive(const std::vector<t_archive_entry>& entries, std::string& zip, wxString& why);

// Unpacks every entry of a zip, checking each one's checksum, after its
// directory (check_show_archive_directory). False and the reason for
// anything that is not a whole zip archive: no end record, a
// damaged or truncated entry, a name with a folder or "..", a name twice,
// more than max_show_archive_entries entries, an entry that unpacks to more
// than it claims (inflating stops there) or more than max_show_unpacked_bytes
// in all.
bool unpack_show_archive(const std::string& zip, std::vector<t_archive_entry>& entries, wxString& why);
