#pragma once
#include <functional>
#include <string>
#include <vector>

#include <wx/string.h>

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
