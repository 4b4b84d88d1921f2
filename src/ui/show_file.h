#pragma once
#include <atomic>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <wx/string.h>

#include "core/xml_file_reading.h"

class zvr_show_staging;

// One object of the show that writes and reads a file of its own; the show
// file holds that file as the entry "zvr_saved." + extension.
struct t_show_member {
  wxString extension;  // "zvs", "zvrpreload", ...
  std::function<bool(const wxString& path)> save;
  std::function<bool(const wxString& path)> load;

  wxString entry_name() const { return "zvr_saved." + extension; }
};

// Writes the members' files and a copy of the configuration (its bytes from
// `config_copy`, which reports its own trouble; null leaves it out) into a
// show archive that replaces `target` whole or not at all: packed and
// checked in memory, written to a partial file beside the target, synced,
// then renamed over it. False with a coded message (V004, S030 to S032,
// S037) when anything fails; `target` is then as it was. Main thread.
bool zvr_save_show_file(const wxString& target, const std::vector<t_show_member>& members,
                        const std::function<bool(std::string& bytes)>& config_copy);

// Reads and checks the whole archive (each member's entry XML; a member
// without an entry keeps what it holds, an archive with none of them is
// refused) before any member is touched, keeps the members' present files,
// then loads the members in order. A member that refuses its file brings
// every member back to the kept files. `switch_to(true)` runs after the
// members are kept and before the new files load, `switch_to(false)` before
// the kept files come back (the media paths' base folder follows it). False
// with a coded message (S033 to S037, S040) when the show was not loaded.
// Main thread.
bool zvr_load_show_file(const wxString& source, const std::vector<t_show_member>& members,
                        const std::function<void(bool new_show)>& switch_to = nullptr);

// Most nodes (elements, attributes, texts) the members' documents of one
// show may hold in all: each costs its parse a few hundred bytes, so this
// keeps a parsed show within a few hundred megabytes.
constexpr std::size_t max_show_xml_nodes = 2000000;

// The first half of a load, which touches no member: the archive's
// directory checked against the bounds before the file is read whole, then
// unpacked, each member's entry checked, written to a private folder and
// parsed. Any thread.
struct t_show_read {
  t_show_read();
  ~t_show_read();
  t_show_read(t_show_read&&) noexcept;
  t_show_read& operator=(t_show_read&&) noexcept;

  wxString problem;                    // the coded message when the show cannot load; empty otherwise
  std::unique_ptr<zvr_show_staging> staging;
  std::vector<wxString> found;         // the extensions of the members whose entry is there
  // Each staged member file's document, by the file's path (its bytes).
  std::map<std::string, zvr_parsed_xml_files::t_parsed> documents;
};
// `source_bytes` is the path as the file system has it, `source` as it is
// shown; `extensions` those of the members that load. A true `stop`
// (written by another thread) ends the read early with an empty result.
t_show_read zvr_read_show_file(const std::string& source_bytes, const wxString& source,
                               const std::vector<wxString>& extensions, const std::atomic<bool>* stop = nullptr);
// The second half, on the main thread: the members kept, then loaded from
// what was read (their documents already parsed), as zvr_load_show_file.
bool zvr_apply_show_file(t_show_read& read, const wxString& source, const std::vector<t_show_member>& members,
                         const std::function<void(bool new_show)>& switch_to = nullptr);
// The extensions of the members that load.
std::vector<wxString> zvr_loading_extensions(const std::vector<t_show_member>& members);
// The path of a show file as the file system takes it.
std::string zvr_show_path_bytes(const wxString& path);
