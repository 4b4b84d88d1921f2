#include "ui/show_file.h"

#include <cstdio>
#include <fstream>
#include <string>

#include "core/logging.h"
#include "core/replacing_file.h"
#include "ui/show_archive.h"
#include "ui/show_staging.h"
#include "ui/xml_wellformed.h"

namespace {

const char* const k_config_entry = "config.xml";

bool read_whole(const wxString& path, std::string& bytes) {
  std::ifstream in(std::string(path.utf8_str()), std::ios::binary);
  if (!in) return false;
  // In blocks: a member file can hold megabytes.
  bytes.clear();
  char block[1 << 16];
  while (in.read(block, sizeof block) || in.gcount() > 0) bytes.append(block, static_cast<std::size_t>(in.gcount()));
  return !in.bad();
}

bool write_whole(const wxString& path, const std::string& bytes) {
  std::ofstream out(std::string(path.utf8_str()), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  return !out.fail();
}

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
  zvr_replacing_file out(std::string(target.utf8_str()));
  if (!out.is_open()) {
    log_error("S030: Show file cannot be written: " + target);
    return false;
  }
  std::vector<t_archive_entry> entries;
  for (const t_show_member& m : members) {
    if (!m.save) continue;
    const wxString file = staging.file(m.entry_name());
    t_archive_entry e;
    e.name = std::string(m.entry_name().utf8_str());
    if (!m.save(file) || !read_whole(file, e.bytes) || e.bytes.empty()) {
      log_error("S031: Show not saved, its " + m.extension + " file could not be written: " + target);
      return false;
    }
    entries.push_back(std::move(e));
  }
  if (config_copy) {
    t_archive_entry e;
    e.name = k_config_entry;
    if (!config_copy(e.bytes) || e.bytes.empty()) {
      log_error("S031: Show not saved, its copy of the settings could not be made: " + target);
      return false;
    }
    entries.push_back(std::move(e));
  }

  std::string zip;
  wxString why;
  std::vector<t_archive_entry> check;
  if (!pack_show_archive(entries, zip, why) || !unpack_show_archive(zip, check, why) || check.size() != entries.size()) {
    log_error("S032: Show not saved, the archive could not be made (" + why + "): " + target);
    return false;
  }
  for (std::size_t i = 0; i < check.size(); ++i)
    if (check[i].name != entries[i].name || check[i].bytes != entries[i].bytes) {
      log_error("S032: Show not saved, the archive does not read back as written: " + target);
      return false;
    }

  const bool written = std::fwrite(zip.data(), 1, zip.size(), out.stream()) == zip.size() &&
                       std::fflush(out.stream()) == 0 &&
                       std::ftell(out.stream()) == static_cast<long>(zip.size());
  if (!written || !out.commit(out.mode_for_target())) {
    out.discard();
    log_error("S032: Show not saved, writing the show file failed (is the disk full?): " + target);
    return false;
  }
  return true;
}

bool zvr_load_show_file(const wxString& source, const std::vector<t_show_member>& members,
                        const std::function<void(bool new_show)>& switch_to) {
  std::string zip;
  if (!read_whole(source, zip)) {
    log_error("S040: Show not loaded, the file cannot be read: " + source);
    return false;
  }
  std::vector<t_archive_entry> entries;
  wxString why;
  if (!unpack_show_archive(zip, entries, why)) {
    log_error("S033: Show not loaded, " + source + " is not a show archive: " + why);
    return false;
  }
  // Every member's entry, checked before anything changes. A member whose
  // entry is missing (an older or hand-made show) keeps what it holds.
  std::vector<const t_archive_entry*> found(members.size(), nullptr);
  bool any = false;
  for (std::size_t i = 0; i < members.size(); ++i) {
    const std::string name(members[i].entry_name().utf8_str());
    for (const t_archive_entry& e : entries)
      if (e.name == name) found[i] = &e;
    if (!members[i].load || !found[i]) continue;
    any = true;
    const wxString problem = wxString::FromUTF8(xml_wellformed_problem(found[i]->bytes).c_str());
    if (!problem.empty()) {
      log_error("S035: Show not loaded, " + members[i].entry_name() + " in " + source + " is not readable XML: " + problem);
      return false;
    }
  }

  // A zip archive with no part of a show in it is some other file.
  if (!any) {
    log_error("S034: Show not loaded, " + source + " holds no part of a show");
    return false;
  }

  const zvr_show_staging staging;
  if (!staging.ok()) {
    log_error("S037: No private folder for the show's files, show not loaded: " + source);
    return false;
  }
  // What the members hold now, to come back to.
  std::vector<wxString> kept(members.size());
  for (std::size_t i = 0; i < members.size(); ++i) {
    if (!found[i] || !members[i].load || !members[i].save) continue;
    kept[i] = staging.file("kept." + members[i].extension);
    if (!members[i].save(kept[i])) {
      log_error("S037: Show not loaded, the present " + members[i].extension + " could not be kept: " + source);
      return false;
    }
  }
  if (switch_to) switch_to(true);
  for (std::size_t i = 0; i < members.size(); ++i) {
    if (!found[i] || !members[i].load) continue;
    const wxString file = staging.file(members[i].entry_name());
    if (write_whole(file, found[i]->bytes) && members[i].load(file)) continue;
    if (switch_to) switch_to(false);
    for (std::size_t j = 0; j <= i; ++j)
      if (!kept[j].empty()) members[j].load(kept[j]);
    log_error("S036: Show not loaded, its " + members[i].extension + " file was refused; the show is as it was: " + source);
    return false;
  }
  return true;
}
