#include "ui/show_file.h"

#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <string>

#include <tinyxml.h>

#include "core/logging.h"
#include "core/replacing_file.h"
#include "core/text_codec.h"
#include "ui/show_archive.h"
#include "ui/show_staging.h"
#include "ui/xml_wellformed.h"

namespace {

const char* const k_config_entry = "config.xml";

bool read_whole(const std::string& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  // In blocks: a member file can hold megabytes.
  bytes.clear();
  char block[1 << 16];
  while (in.read(block, sizeof block) || in.gcount() > 0) bytes.append(block, static_cast<std::size_t>(in.gcount()));
  return !in.bad();
}

// Written and synced: a member file of megabytes left dirty in the page
// cache would be flushed by the next sync of any file on the disk, the
// frame's own saves among them.
bool write_whole_synced(const std::string& path, const std::string& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  const bool ok = done == bytes.size() && ::fdatasync(fd) == 0;
  return ::close(fd) == 0 && ok;
}

// Gives the heap's free pages back to the system: a show's parse frees
// hundreds of megabytes in small blocks the heap would otherwise keep.
void zvr_release_free_memory() { ::malloc_trim(0); }

}  // namespace

bool zvr_save_show_file(const wxString& target, const std::vector<t_show_member>& members,
                        const std::function<bool(std::string& bytes)>& config_copy) {
  if (target.find('#') != wxString::npos) {
    log_error("V004: Filename / filepath contains '#', cannot store to this location.");
    return false;
  }
  const zvr_show_staging staging;
  if (!staging.ok()) {
    log_error("S037: No private folder for the show's files, show not saved: " + target);
    return false;
  }
  // Beside the target from the start: a target that cannot be written fails
  // before any work, and a crash at any moment leaves the target whole.
  zvr_replacing_file out(zvr_show_path_bytes(target));
  if (!out.is_open()) {
    log_error("S030: Show file cannot be written: " + target);
    return false;
  }
  // The partial file goes before the error is told: the box may stay up long.
  const auto fail = [&out](const wxString& message) {
    out.discard();
    log_error(message);
    return false;
  };
  std::vector<t_archive_entry> entries;
  for (const t_show_member& m : members) {
    if (!m.save) continue;
    const wxString file = staging.file(m.entry_name());
    t_archive_entry e;
    e.name = std::string(m.entry_name().utf8_str());
    if (!m.save(file) || !read_whole(to_bytes(file), e.bytes) || e.bytes.empty()) {
      return fail("S031: Show not saved, its " + m.extension + " file could not be written: " + target);
    }
    entries.push_back(std::move(e));
  }
  if (config_copy) {
    t_archive_entry e;
    e.name = k_config_entry;
    if (!config_copy(e.bytes) || e.bytes.empty()) {
      return fail("S031: Show not saved, its copy of the settings could not be made: " + target);
    }
    entries.push_back(std::move(e));
  }

  std::string zip;
  wxString why;
  std::vector<t_archive_entry> check;
  if (!pack_show_archive(entries, zip, why) || !unpack_show_archive(zip, check, why) || check.size() != entries.size()) {
    return fail("S032: Show not saved, the archive could not be made (" + why + "): " + target);
  }
  for (std::size_t i = 0; i < check.size(); ++i)
    if (check[i].name != entries[i].name || check[i].bytes != entries[i].bytes) {
      return fail("S032: Show not saved, the archive does not read back as written: " + target);
    }

  const bool written = std::fwrite(zip.data(), 1, zip.size(), out.stream()) == zip.size() &&
                       std::fflush(out.stream()) == 0 &&
                       std::ftell(out.stream()) == static_cast<long>(zip.size());
  if (!written || !out.commit(out.mode_for_target())) {
    return fail("S032: Show not saved, writing the show file failed (is the disk full?): " + target);
  }
  return true;
}

t_show_read::t_show_read() = default;
t_show_read::~t_show_read() = default;
t_show_read::t_show_read(t_show_read&&) noexcept = default;
t_show_read& t_show_read::operator=(t_show_read&&) noexcept = default;

std::string zvr_show_path_bytes(const wxString& path) {
  const wxString copy(path);  // see to_bytes: the shared string keeps its own conversion
  const wxScopedCharBuffer bytes = copy.fn_str();
  return std::string(bytes.data(), bytes.length());
}

std::vector<wxString> zvr_loading_extensions(const std::vector<t_show_member>& members) {
  std::vector<wxString> extensions;
  for (const t_show_member& m : members)
    if (m.load) extensions.push_back(m.extension);
  return extensions;
}

t_show_read zvr_read_show_file(const std::string& source_bytes, const wxString& source,
                               const std::vector<wxString>& extensions, const std::atomic<bool>* stop) {
  t_show_read read;
  const auto stopped = [stop] { return stop && stop->load(); };
  wxString why;
  // What the directory claims, before anything is read whole.
  if (!check_show_archive_file(source_bytes, why)) {
    struct stat state {};
    const bool there = ::stat(source_bytes.c_str(), &state) == 0;
    read.problem = there && S_ISREG(state.st_mode) && why != "the file cannot be read"
                       ? "S033: Show not loaded, " + source + " is not a show archive: " + why
                       : "S040: Show not loaded, the file cannot be read (" + why + "): " + source;
    return read;
  }
  std::vector<t_archive_entry> entries;
  {
    std::string zip;
    if (!read_whole(source_bytes, zip)) {
      read.problem = "S040: Show not loaded, the file cannot be read: " + source;
      return read;
    }
    if (stopped()) return read;
    if (!unpack_show_archive(zip, entries, why)) {
      read.problem = "S033: Show not loaded, " + source + " is not a show archive: " + why;
      return read;
    }
  }
  // Every member's entry, checked before anything changes. A member whose
  // entry is missing (an older or hand-made show) keeps what it holds.
  std::vector<t_archive_entry*> found(extensions.size(), nullptr);
  std::size_t nodes = 0;
  for (std::size_t i = 0; i < extensions.size(); ++i) {
    const std::string name(("zvr_saved." + extensions[i]).utf8_str());
    for (t_archive_entry& e : entries)
      if (e.name == name) found[i] = &e;
    if (!found[i]) continue;
    if (stopped()) return read;
    std::size_t member_nodes = 0;
    const wxString problem = wxString::FromUTF8(xml_wellformed_problem(found[i]->bytes, &member_nodes).c_str());
    if (!problem.empty()) {
      read.problem = "S035: Show not loaded, zvr_saved." + extensions[i] + " in " + source +
                     " is not readable XML: " + problem;
      return read;
    }
    nodes += member_nodes;
  }
  // What the parses keep is counted by their nodes, not their bytes: a
  // member of empty elements parses to fifty times its size.
  if (nodes > max_show_xml_nodes) {
    read.problem = wxString::Format("S044: Show not loaded, its members hold %zu elements, attributes and texts, "
                                    "more than a show may (at most %zu): ",
                                    nodes, max_show_xml_nodes) +
                   source;
    return read;
  }
  // Only the members' entries are kept (config.xml is a record, not read).
  for (t_archive_entry& e : entries)
    if (std::find(found.begin(), found.end(), &e) == found.end()) std::string().swap(e.bytes);
  // A zip archive with no part of a show in it is some other file.
  if (std::find_if(found.begin(), found.end(), [](const t_archive_entry* e) { return e != nullptr; }) == found.end()) {
    read.problem = "S034: Show not loaded, " + source + " holds no part of a show";
    return read;
  }
  read.staging = std::make_unique<zvr_show_staging>();
  if (!read.staging->ok()) {
    read.problem = "S037: No private folder for the show's files, show not loaded: " + source;
    return read;
  }
  for (std::size_t i = 0; i < extensions.size(); ++i) {
    if (!found[i]) continue;
    if (stopped()) return t_show_read();
    const std::string file = to_bytes(read.staging->file("zvr_saved." + extensions[i]));
    if (!write_whole_synced(file, found[i]->bytes)) {
      read.problem = "S037: Show not loaded, its " + extensions[i] + " file could not be unpacked: " + source;
      return read;
    }
    // Parsed here, off the frame: the member takes the document as it loads.
    zvr_parsed_xml_files::t_parsed parsed;
    parsed.document = std::make_unique<TiXmlDocument>();
    parsed.parsed = zvr_parse_xml_file_bytes(*parsed.document, found[i]->bytes, file);
    std::string().swap(found[i]->bytes);
    read.documents[file] = std::move(parsed);
    read.found.push_back(extensions[i]);
  }
  // The archive and the entries went back to the heap: back to the system
  // too, or a load leaves the process as large as its peak.
  entries.clear();
  zvr_release_free_memory();
  return read;
}

bool zvr_apply_show_file(t_show_read& read, const wxString& source, const std::vector<t_show_member>& members,
                         const std::function<void(bool new_show)>& switch_to) {
  if (!read.problem.empty() || !read.staging) {
    log_error(read.problem.empty() ? "S040: Show not loaded, the file cannot be read: " + source : read.problem);
    return false;
  }
  const zvr_show_staging& staging = *read.staging;
  // The members' messages name the show, not its private copies.
  const zvr_log_path_scope names_show(staging.folder() + "/", source + ": ");
  const zvr_log_path_scope names_kept(staging.folder() + "/kept.", "the show before " + source + ", its ");
  std::vector<bool> found(members.size(), false);
  for (std::size_t i = 0; i < members.size(); ++i)
    found[i] = members[i].load &&
               std::find(read.found.begin(), read.found.end(), members[i].extension) != read.found.end();
  // What the members hold now, to come back to: private copies of this
  // load, never synced to the disk.
  std::vector<wxString> kept(members.size());
  for (std::size_t i = 0; i < members.size(); ++i) {
    if (!found[i] || !members[i].save) continue;
    kept[i] = staging.file("kept." + members[i].extension);
    bool saved = false;
    {
      const zvr_scratch_writes_scope scratch;
      saved = members[i].save(kept[i]);
    }
    if (!saved) {
      log_error("S037: Show not loaded, the present " + members[i].extension + " could not be kept: " + source);
      return false;
    }
  }
  if (switch_to) switch_to(true);
  // Whatever the end, the parses' memory goes back to the system.
  struct t_release {
    ~t_release() { zvr_release_free_memory(); }
  } const release;
  {
    const zvr_parsed_xml_files parsed(std::move(read.documents));
    for (std::size_t i = 0; i < members.size(); ++i) {
      if (!found[i]) continue;
      if (members[i].load(staging.file(members[i].entry_name()))) continue;
      if (switch_to) switch_to(false);
      for (std::size_t j = 0; j <= i; ++j)
        if (!kept[j].empty()) members[j].load(kept[j]);
      log_error("S036: Show not loaded, its " + members[i].extension + " file was refused; the show is as it was: " +
                source);
      return false;
    }
  }
  return true;
}

bool zvr_load_show_file(const wxString& source, const std::vector<t_show_member>& members,
                        const std::function<void(bool new_show)>& switch_to) {
  t_show_read read = zvr_read_show_file(zvr_show_path_bytes(source), source, zvr_loading_extensions(members));
  return zvr_apply_show_file(read, source, members, switch_to);
}
