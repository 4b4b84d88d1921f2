/*
 * Packs a show's entries into a zip in memory, unpacks such a zip, and checks what a zip claims
 * about itself before any entry is inflated. One directory check serves both a file on disk and an
 * archive in memory: the caller hands it a size and a reader function. It finds the end record,
 * follows it to the central directory and adds up the sizes claimed there. Unpacking runs that
 * check first, then counts the bytes that really come out, since a claim may be untrue. Nothing is
 * kept between calls; a failure returns false with the reason in why.
 */
#include "ui/show_archive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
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
  // The test comes before the decrement, so the body sees size - 22 first and lowest last, and the
  // unsigned index never goes below zero there.
  for (std::size_t at = zip.size() - 22 + 1; at-- > lowest;)
    if (zip.compare(at, 4, signature, 4) == 0) return true;
  return false;
}

// Little-endian fields of a zip record.
uint32_t field(const std::string& bytes, std::size_t at, int width) {
  // Built from the highest byte down: 34 12 (hex) gives 0x1234. The cast keeps bytes above 0x7F
  // from being sign-extended over the others. The caller makes sure that at + width lies inside
  // bytes.
  uint32_t v = 0;
  for (int i = width - 1; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
  return v;
}

// A show's directory lists a handful of short names: more than this is no show's.
constexpr std::size_t max_directory_bytes = std::size_t(4) << 20;

bool plain_name(const wxString& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == wxString::npos &&
         name.find('\\') == wxString::npos && name.find(wxUniChar(0)) == wxString::npos;
}

}  // namespace

bool check_show_archive_directory(std::uint64_t size,
                                  const std::function<bool(std::uint64_t offset, std::size_t count, std::string& bytes)>& read,
                                  wxString& why) {
  constexpr std::size_t end_record = 22;
  if (size > max_show_archive_bytes) {
    why = "the file is too large for a show";
    return false;
  }
  // Also keeps the subtraction of end_record from the tail's size below from wrapping.
  if (size < end_record) {
    why = "not a zip archive, or a truncated one";
    return false;
  }
  // The end record lies in the last 22 + 65535 bytes (its comment at most 65535).
  const std::size_t tail_size = static_cast<std::size_t>(std::min<std::uint64_t>(size, end_record + 65535));
  // A file of 1000000 bytes is read from 934443 on, its last 65557 bytes; one of 100 bytes is read
  // whole, from 0.
  const std::uint64_t tail_at = size - tail_size;
  std::string tail;
  if (!read(tail_at, tail_size, tail) || tail.size() != tail_size) {
    why = "the file cannot be read";
    return false;
  }
  static const char signature[] = {'P', 'K', 5, 6};
  std::size_t at = tail.size() - end_record + 1;
  bool found = false;
  while (at-- > 0) {
    // Searched from the back, so the last fitting record wins. The comment length at offset 20
    // must fit in what follows, which passes over a chance signature whose length field runs past
    // the end.
    if (tail.compare(at, 4, signature, 4) == 0 && at + end_record + field(tail, at + 20, 2) <= tail.size()) {
      found = true;
      break;
    }
  }
  if (!found) {
    why = "not a zip archive, or a truncated one";
    return false;
  }
  // Offsets inside the end record: the total of entries at 10, the directory's size in bytes at
  // 12, its start in the archive at 16.
  const uint32_t count = field(tail, at + 10, 2);
  const uint32_t directory_size = field(tail, at + 12, 4);
  const uint32_t directory_at = field(tail, at + 16, 4);
  // The zip64 form marks its fields so; a show never needs it.
  if (count == 0xFFFFu || directory_size == 0xFFFFFFFFu || directory_at == 0xFFFFFFFFu) {
    why = "the archive claims more than a show may hold";
    return false;
  }
  if (count > max_show_archive_entries) {
    why = wxString::Format("more than %d entries", static_cast<int>(max_show_archive_entries));
    return false;
  }
  // The sum is taken in 64 bits: in 32 bits, 0xFFFFFFF0 + 0x20 would wrap to 0x10 and pass. The
  // directory has to end at or before the end record, and its size is bounded before the read
  // below allocates that much.
  if (directory_size > max_directory_bytes ||
      std::uint64_t(directory_at) + directory_size > tail_at + at) {
    why = "the archive's directory is damaged";
    return false;
  }
  std::string directory;
  if (!read(directory_at, directory_size, directory) || directory.size() != directory_size) {
    why = "the file cannot be read";
    return false;
  }
  constexpr std::size_t header = 46;
  std::size_t p = 0;
  std::uint64_t claimed = 0;
  for (uint32_t i = 0; i < count; ++i) {
    // p never passes the directory's end, because each record is checked for fit before p moves
    // over it, so this subtraction cannot wrap.
    if (directory.size() - p < header || directory.compare(p, 4, "PK\1\2", 4) != 0) {
      why = "the archive's directory is damaged";
      return false;
    }
    const uint32_t packed = field(directory, p + 20, 4);
    const uint32_t unpacked = field(directory, p + 24, 4);
    const std::size_t name_size = field(directory, p + 28, 2);
    // The fixed header is followed by the name, the extra field and the comment, each with its own
    // length: 46 + 10 + 28 + 0 puts the next record 84 bytes on.
    const std::size_t record = header + name_size + field(directory, p + 30, 2) + field(directory, p + 32, 2);
    if (packed == 0xFFFFFFFFu || unpacked == 0xFFFFFFFFu) {
      why = "the archive claims more than a show may hold";
      return false;
    }
    if (directory.size() - p < record) {
      why = "the archive's directory is damaged";
      return false;
    }
    // Comes after the fit check, since the message reads the name out of the record.
    if (unpacked > max_show_entry_bytes) {
      // The name as stored, for the operator to know which member it is.
      why = wxString::Format("the entry %s is too large for a show (%u MB unpacked, at most %u MB)",
                             wxString::From8BitData(directory.data() + p + header, std::min<std::size_t>(name_size, 64)),
                             static_cast<unsigned>((std::uint64_t(unpacked) + (1u << 20) - 1) >> 20), static_cast<unsigned>(max_show_entry_bytes >> 20));
      return false;
    }
    // Summed in 64 bits: 4096 entries of 64 MB each come to 2^38 bytes, more than 32 bits hold.
    claimed += unpacked;
    p += record;
  }
  if (claimed > max_show_unpacked_bytes) {
    // Megabytes are rounded up, so a total one byte over the bound is told as 97 MB against 96,
    // not as 96 against 96.
    why = wxString::Format("the entries are too large for a show (%u MB unpacked in all, at most %u MB)",
                           static_cast<unsigned>((claimed + (1u << 20) - 1) >> 20),
                           static_cast<unsigned>(max_show_unpacked_bytes >> 20));
    return false;
  }
  return true;
}

bool check_show_archive_file(const std::string& path, wxString& why) {
  // Not blocking on a pipe: the open returns at once, and only a regular file is read.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    why = errno == ENOENT ? wxString("the file does not exist") : wxString("the file cannot be read");
    return false;
  }
  // Closes the descriptor on every return below. It outlives the read lambda's last use, as the
  // directory check runs inside the return statement.
  const std::unique_ptr<int, void (*)(int*)> closing(new int(fd), [](int* f) {
    ::close(*f);
    delete f;
  });
  struct stat state {};
  // Asks the open descriptor, not the path, so the type and size belong to the very file that is
  // read, even if the path is renamed meanwhile.
  if (::fstat(fd, &state) != 0) {
    why = "the file cannot be read";
    return false;
  }
  if (!S_ISREG(state.st_mode)) {
    why = S_ISDIR(state.st_mode) ? wxString("it is a folder, not a file") : wxString("it is not a regular file");
    return false;
  }
  auto read = [fd](std::uint64_t offset, std::size_t count, std::string& bytes) {
    bytes.assign(count, '\0');
    std::size_t got = 0;
    while (got < count) {
      const ssize_t n = ::pread(fd, &bytes[got], count - got, static_cast<off_t>(offset + got));
      if (n < 0 && errno == EINTR) continue;
      // Zero means the file ends before count bytes, as when it was shortened after fstat; that is
      // a failure here, not a short result.
      if (n <= 0) return false;
      got += static_cast<std::size_t>(n);
    }
    return true;
  };
  return check_show_archive_directory(static_cast<std::uint64_t>(state.st_size), read, why);
}

bool pack_show_archive(const std::vector<t_archive_entry>& entries, std::string& zip, wxString& why) {
  // The zip streams log their own failures straight to the toolkit, which
  // would open its own box even for a remote action: `why` tells instead.
  const wxLogNull quiet;
  wxMemoryOutputStream memory;
  {
    // The inner scope ends the zip writer before the memory stream it writes to is read.
    wxZipOutputStream out(memory);
    for (const t_archive_entry& e : entries) {
      if (!out.PutNextEntry(wxString(e.name.c_str(), wxConvLocal), wxDateTime::Now())) {
        why = "cannot begin the entry " + wxString::FromUTF8(e.name.c_str());
        return false;
      }
      // An entry without bytes still gets its header, so it is listed in the archive.
      if (!e.bytes.empty()) out.Write(e.bytes.data(), e.bytes.size());
      if (!out.IsOk()) {
        why = "cannot write the entry " + wxString::FromUTF8(e.name.c_str());
        return false;
      }
    }
    // Close writes the central directory, without which the archive cannot be read back. Called
    // here because its result has to be tested.
    if (!out.Close()) {
      why = "cannot finish the archive";
      return false;
    }
  }
  const wxStreamBuffer* buffer = memory.GetOutputStreamBuffer();
  // The caller's string is assigned only now, so a failure above leaves it as it was.
  zip.assign(static_cast<const char*>(buffer->GetBufferStart()), static_cast<std::size_t>(memory.GetSize()));
  return true;
}

bool unpack_show_archive(const std::string& zip, std::vector<t_archive_entry>& entries, wxString& why) {
  // After a failure further down, entries may hold those unpacked before it: use them only when
  // the result is true.
  entries.clear();
  const auto read = [&zip](std::uint64_t offset, std::size_t count, std::string& bytes) {
    // Written as a subtraction because offset + count could wrap; the first test keeps the
    // subtraction itself from wrapping.
    if (offset > zip.size() || zip.size() - offset < count) return false;
    bytes.assign(zip, static_cast<std::size_t>(offset), count);
    return true;
  };
  if (!check_show_archive_directory(zip.size(), read, why)) return false;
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
    // The size the entry claims (the directory held it within the bound) is
    // all it may give: an entry that inflates past it stops one byte over.
    const wxFileOffset claimed = entry->GetSize();
    // A negative size means the entry does not tell it; the general bound for one entry then
    // applies.
    const std::size_t limit = claimed >= 0 && static_cast<std::uint64_t>(claimed) < max_show_entry_bytes
                                  ? static_cast<std::size_t>(claimed)
                                  : max_show_entry_bytes;
    if (claimed > 0) e.bytes.reserve(limit);  // read in place, not regrown
    for (;;) {
      // Asks for one byte more than is still allowed. With a claim of 100 the first read asks for
      // 101: an honest entry gives 100 and then nothing, while a longer one gives 101 and is
      // refused before its bytes are appended.
      in.Read(chunk.data(), std::min(chunk.size(), limit - e.bytes.size() + 1));
      const std::size_t got = in.LastRead();
      if (got == 0) break;
      if (got > limit - e.bytes.size()) {
        why = "the entry " + name + " unpacks to more than it claims";
        return false;
      }
      total += got;
      if (total > max_show_unpacked_bytes) {
        why = "the entries unpack to more than a show may hold";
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
  // GetNextEntry gives null both at the end and on an error, and only the stream's state tells
  // them apart. An archive whose directory lists no entries passes the directory check and is
  // refused here.
  if (in.GetLastError() != wxSTREAM_EOF || entries.empty()) {
    why = entries.empty() ? wxString("no entries") : wxString("the archive's directory is damaged");
    return false;
  }
  return true;
}
