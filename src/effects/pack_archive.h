#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <wx/string.h>

class wxFFileInputStream;
class wxZipEntry;
class wxZipInputStream;

// How much an effect pack may unpack to. Real shaders are a few kB and pack
// textures a few MB; the bounds lie far above both, and far below what
// would take the machine.
struct t_pack_limits {
  uint64_t shader_bytes = 1024 * 1024;         // the shader source
  uint64_t member_bytes = 64 * 1024 * 1024;    // any one texture
  uint64_t total_bytes = 256 * 1024 * 1024;    // all members unpacked together
  uint64_t entries = 4096;                     // entries of the directory
};

// One member of a pack as its directory describes it.
struct t_pack_member {
  wxString name;         // the full name inside the archive, "/" separated
  uint64_t claimed = 0;  // what the directory says it unpacks to
  bool folder = false;
  std::shared_ptr<wxZipEntry> entry;
};

// An effect pack's zip archive, read through its directory: what a member
// unpacks to is judged from its claim before anything is inflated, and
// inflation stops as soon as a member gives more than it claimed. Errors are
// coded texts ending in the pack's path; a missing or damaged archive reads
// as one without members. Main thread only.
class zvr_pack_archive {
 public:
  zvr_pack_archive();
  ~zvr_pack_archive();
  zvr_pack_archive(const zvr_pack_archive&) = delete;
  zvr_pack_archive& operator=(const zvr_pack_archive&) = delete;

  // False (with FX006 in `error`) when the directory holds more entries
  // than the limits allow; reads no member.
  bool open(const wxString& path, const t_pack_limits& limits, wxString& error);
  const std::vector<t_pack_member>& members() const { return members_; }

  // The member's bytes: at most its claim, which the caller has judged.
  // False (FX006 in `error`) when it inflates past that, or when it cannot
  // be read (no text).
  bool read(const t_pack_member& member, std::string& bytes, wxString& error);
  // The member into a new file of this user only, by the same rule; a file
  // cut short is removed.
  bool extract(const t_pack_member& member, const wxString& file, wxString& error);

 private:
  template <class Sink>
  bool inflate(const t_pack_member& member, wxString& error, Sink&& sink);
  wxString path_;
  std::unique_ptr<wxFFileInputStream> file_;
  std::unique_ptr<wxZipInputStream> zip_;
  std::vector<t_pack_member> members_;
};

// The directory's claims of what a pack will unpack, judged against the
// limits: the shader against its own bound, each texture against the member
// bound, all of them together against the total. "" when within them, else
// the FX006 or FX007 text (without the pack's path).
wxString judge_pack_claims(const t_pack_member* shader, const std::vector<const t_pack_member*>& textures,
                           const t_pack_limits& limits);
