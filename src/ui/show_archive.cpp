#include "ui/show_archive.h"

#include <memory>
#include <unordered_set>

#include <wx/datetime.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/zipstrm.h>

namespace {

// The end-of-central-directory record lies in the last 22 + 65535 bytes.
bool has_end_record(const std::string& zip) {
  static const char signature[] = {'P', 'K', 5, 6};
  if (zip.size() < 22) return false;
  const std::size_t lowest = zip.size() > 22 + 65535 ? zip.size() - (22 + 65535) : 0;
  for (std::size_t at = zip.size() - 22 + 1; at-- > lowest;)
    if (zip.compare(at, 4, signature, 4) == 0) return true;
  return false;
}

bool plain_name(const wxString& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == wxString::npos &&
         name.find('\\') == wxString::npos && name.find(wxUniChar(0)) == wxString::npos;
}

}  // namespace

bool pack_show_archive(const std::vector<t_archive_entry>& entries, std::string& zip, wxString& why) {
  // The zip streams log their own failures straight to the toolkit, which
  // would open its own box even for a remote action: `why` tells instead.
  const wxLogNull quiet;
  wxMemoryOutputStream memory;
  {
    wxZipOutputStream out(memory);
    for (const t_archive_entry& e : entries) {
      if (!out.PutNextEntry(wxString(e.name.c_str(), wxConvLocal), wxDateTime::Now())) {
        why = "cannot begin the entry " + wxString::FromUTF8(e.name.c_str());
        return false;
      }
      if (!e.bytes.empty()) out.Write(e.bytes.data(), e.bytes.size());
      if (!out.IsOk()) {
        why = "cannot write the entry " + wxString::FromUTF8(e.name.c_str());
        return false;
      }
    }
    if (!out.Close()) {
      why = "cannot finish the archive";
      return false;
    }
  }
  const wxStreamBuffer* buffer = memory.GetOutputStreamBuffer();
  zip.assign(static_cast<const char*>(buffer->GetBufferStart()), static_cast<std::size_t>(memory.GetSize()));
  return true;
}

bool unpack_show_archive(const std::string& zip, std::vector<t_archive_entry>& entries, wxString& why) {
  entries.clear();
  if (zip.size() > max_show_archive_bytes) {
    why = "the file is too large for a show";
    return false;
  }
  if (!has_end_record(zip)) {
    why = "not a zip archive, or a truncated one";
    return false;
  }
  const wxLogNull quiet;  // as in packing: the caller's coded message tells
  wxMemoryInputStream memory(zip.data(), zip.size());
  wxZipInputStream in(memory);
  std::size_t total = 0;
  std::vector<char> chunk(1 << 16);
  std::unordered_set<std::string> names;
  for (std::unique_ptr<wxZipEntry> entry(in.GetNextEntry()); entry; entry.reset(in.GetNextEntry())) {
    const wxString name = entry->GetName(wxPATH_UNIX);
    if (entry->IsDir() || !plain_name(name)) {
      why = "an entry with a folder in its name: " + name;
      return false;
    }
    t_archive_entry e;
    e.name = std::string(name.mb_str(wxConvLocal));
    // A name the local encoding cannot give back whole is no member's name.
    if (e.name.empty() || e.name.find('/') != std::string::npos || e.name == "." || e.name == ".." ||
        wxString(e.name.c_str(), wxConvLocal) != name) {
      why = "an entry whose name cannot be read";
      return false;
    }
    if (!names.insert(e.name).second) {
      why = "the entry " + name + " is there twice";
      return false;
    }
    if (entries.size() == max_show_archive_entries) {
      why = wxString::Format("more than %d entries", static_cast<int>(max_show_archive_entries));
      return false;
    }
    // The size the entry claims, within the limit: read in place, not regrown.
    const wxFileOffset claimed = entry->GetSize();
    if (claimed > 0 && static_cast<std::size_t>(claimed) <= max_show_archive_bytes - total)
      e.bytes.reserve(static_cast<std::size_t>(claimed));
    for (;;) {
      in.Read(chunk.data(), chunk.size());
      const std::size_t got = in.LastRead();
      if (got == 0) break;
      total += got;
      if (total > max_show_archive_bytes) {
        why = "the entries are too large for a show";
        return false;
      }
      e.bytes.append(chunk.data(), got);
    }
    // A checksum or size that does not match leaves a read error, not the end.
    if (in.GetLastError() != wxSTREAM_EOF) {
      why = "the entry " + name + " is damaged";
      return false;
    }
    entries.push_back(std::move(e));
  }
  if (in.GetLastError() != wxSTREAM_EOF || entries.empty()) {
    why = entries.empty() ? wxString("no entries") : wxString("the archive's directory is damaged");
    return false;
  }
  return true;
}
