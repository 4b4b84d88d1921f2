// Show files (".zvr"), the zip archives operators save, receive and open:
// each input is the file's bytes, unpacked as a load unpacks them.
//   Nothing undefined happens whatever the bytes are;
//   an archive that unpacks holds only plain, distinct entry names within
//   the size (each entry's and all together) and entry count limits, and
//   packing those entries again unpacks to the same;
//   neither packing nor unpacking logs through the toolkit (its records
//   would open the toolkit's own box): the reason comes back as `why`.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include <wx/log.h>

#include "fuzz_check.h"
#include "fuzz_environment.h"
#include "ui/show_archive.h"

namespace {

// Counts the toolkit's records while it is the active target.
class t_record_count : public wxLog {
 public:
  t_record_count() : previous_(wxLog::SetActiveTarget(this)) {}
  ~t_record_count() override { wxLog::SetActiveTarget(previous_); }
  t_record_count(const t_record_count&) = delete;
  t_record_count& operator=(const t_record_count&) = delete;
  std::size_t count = 0;

 protected:
  void DoLogRecord(wxLogLevel, const wxString&, const wxLogRecordInfo&) override { ++count; }

 private:
  wxLog* previous_;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  zvr_fuzz::start_environment("show_archive", zvr_fuzz::t_toolkit::base);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::vector<t_archive_entry> entries;
  wxString why;
  t_record_count records;
  const bool unpacked = unpack_show_archive(bytes, entries, why);
  ZVR_FUZZ_CHECK(records.count == 0);
  if (!unpacked) {
    ZVR_FUZZ_CHECK(!why.empty());
    return 0;
  }
  std::set<std::string> names;
  std::size_t total = 0;
  for (const t_archive_entry& e : entries) {
    ZVR_FUZZ_CHECK(!e.name.empty() && e.name.find('/') == std::string::npos && e.name != "..");
    ZVR_FUZZ_CHECK(names.insert(e.name).second);
    ZVR_FUZZ_CHECK(e.bytes.size() <= max_show_entry_bytes);
    total += e.bytes.size();
  }
  ZVR_FUZZ_CHECK(total <= max_show_unpacked_bytes);
  ZVR_FUZZ_CHECK(entries.size() <= max_show_archive_entries);
  std::string again;
  ZVR_FUZZ_CHECK(pack_show_archive(entries, again, why));
  std::vector<t_archive_entry> back;
  ZVR_FUZZ_CHECK(unpack_show_archive(again, back, why));
  ZVR_FUZZ_CHECK(records.count == 0);
  ZVR_FUZZ_CHECK(back.size() == entries.size());
  for (std::size_t i = 0; i < back.size(); ++i)
    ZVR_FUZZ_CHECK(back[i].name == entries[i].name && back[i].bytes == entries[i].bytes);
  return 0;
}
