/*
 * Holds a zip effect pack to its limits in stages: open lists the directory and caps its number of
 * entries, judge_pack_claims compares the claimed sizes with the limits, and inflate keeps a
 * member to its claim while unpacking it. read and extract both go through inflate and differ in
 * the sink they hand it, one filling a string, the other writing a file. The zip stream and the
 * member list belong to the latest open, which therefore has to come before any read or extract.
 */
#include "effects/pack_archive.h"

#include <wx/file.h>
#include <wx/log.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include "core/text_codec.h"

namespace {

wxString count_text(uint64_t n) { return wxString::Format("%llu", static_cast<unsigned long long>(n)); }

wxString too_large(const wxString& member, uint64_t claimed, uint64_t bound) {
  return "FX006: Effect pack refused, its member " + member + " unpacks to " + count_text(claimed) +
         " bytes, more than the " + count_text(bound) + " a member may: ";
}

}  // namespace

// A null shader adds nothing to the total. The limits themselves still pass: with the defaults,
// four textures of 67108864 bytes make exactly 268435456 and are accepted, while one more byte in
// a shader beside them is refused. The shader is judged first, so its FX007 text comes before any
// complaint about a texture.
wxString judge_pack_claims(const t_pack_member* shader, const std::vector<const t_pack_member*>& textures,
                           const t_pack_limits& limits) {
  uint64_t total = 0;
  if (shader) {
    if (shader->claimed > limits.shader_bytes)
      return "FX007: Shader source too long, " + shader->name + " unpacks to " + count_text(shader->claimed) +
             " bytes, more than the " + count_text(limits.shader_bytes) + " a shader may: ";
    total += shader->claimed;
  }
  for (const t_pack_member* texture : textures) {
    if (texture->claimed > limits.member_bytes) return too_large(texture->name, texture->claimed, limits.member_bytes);
    total += texture->claimed;  // each is bounded: no overflow
  }
  if (total > limits.total_bytes)
    return "FX006: Effect pack refused, its members unpack to " + count_text(total) + " bytes, more than the " +
           count_text(limits.total_bytes) + " a pack may: ";
  return wxString();
}

zvr_pack_archive::zvr_pack_archive() = default;
zvr_pack_archive::~zvr_pack_archive() = default;

bool zvr_pack_archive::open(const wxString& path, const t_pack_limits& limits, wxString& error) {
  wxLogNull quiet;  // a missing or damaged archive reads as one without members
  path_ = path;
  members_.clear();
  // The zip stream reads through a reference to *file_, so it has to go before file_ is replaced
  // below.
  zip_.reset();
  file_ = std::make_unique<wxFFileInputStream>(path);
  // Leaves zip_ null and the list empty; inflate tests for the null stream and returns false.
  if (!file_->IsOk()) return true;
  // Seekable: the entries come from the central directory, with their sizes.
  zip_ = std::make_unique<wxZipInputStream>(*file_, wxConvUTF8);
  const int claimed_entries = zip_->GetTotalEntries();
  if (claimed_entries < 0) return true;  // no directory to read
  if (static_cast<uint64_t>(claimed_entries) > limits.entries) {
    error += "FX006: Effect pack refused, its directory holds " + count_text(static_cast<uint64_t>(claimed_entries)) +
             " entries, more than the " + count_text(limits.entries) + " a pack may: ";
    return false;
  }
  while (true) {
    // GetNextEntry hands over ownership of the entry; sharing it lets t_pack_member be copied.
    std::shared_ptr<wxZipEntry> entry(zip_->GetNextEntry());
    if (!entry) break;
    // A directory that goes on past its own count of entries is refused too.
    if (members_.size() >= limits.entries) {
      error += "FX006: Effect pack refused, its directory holds more than the " + count_text(limits.entries) +
               " entries a pack may: ";
      members_.clear();
      return false;
    }
    t_pack_member member;
    member.name = entry->GetInternalName();
    const wxFileOffset size = entry->GetSize();
    // A negative size, meaning unknown, becomes a claim of 0, so inflate refuses such a member at
    // its first byte.
    member.claimed = size < 0 ? 0 : static_cast<uint64_t>(size);
    member.folder = entry->IsDir();
    member.entry = std::move(entry);
    members_.push_back(std::move(member));
  }
  return true;
}

template <class Sink>
bool zvr_pack_archive::inflate(const t_pack_member& member, wxString& error, Sink&& sink) {
  wxLogNull quiet;
  // These cases fail without adding to the error text, unlike a broken claim.
  if (!zip_ || !member.entry || member.folder || !zip_->OpenEntry(*member.entry)) return false;
  char buffer[16384];
  uint64_t total = 0;
  while (true) {
    // One byte past the claim is enough to know the claim is false.
    const uint64_t left = member.claimed - total + 1;
    // For a claim of 20000 the first read asks for 16384 bytes and, if filled, the second for
    // 3617, one more than the 3616 still due. total never exceeds the claim here, so the
    // subtraction cannot wrap.
    const size_t want = left < sizeof buffer ? static_cast<size_t>(left) : sizeof buffer;
    zip_->Read(buffer, want);
    const size_t got = zip_->LastRead();
    if (got == 0) break;
    total += got;
    if (total > member.claimed) {
      error += "FX006: Effect pack refused, its member " + member.name + " unpacks to more than the " +
               count_text(member.claimed) + " bytes its directory claims: ";
      zip_->CloseEntry();
      return false;
    }
    // Comes after the check of the claim, so the block that breaks it never reaches the sink.
    if (!sink(buffer, got)) return false;
  }
  zip_->CloseEntry();
  return true;
}

bool zvr_pack_archive::read(const t_pack_member& member, std::string& bytes, wxString& error) {
  bytes.clear();
  // The caller judged the claim; the reservation is bounded all the same.
  constexpr uint64_t k_reserve_at_most = 1024 * 1024;
  bytes.reserve(static_cast<size_t>(member.claimed < k_reserve_at_most ? member.claimed : k_reserve_at_most));
  return inflate(member, error, [&bytes](const char* data, size_t n) {
    bytes.append(data, n);
    return true;
  });
}

bool zvr_pack_archive::extract(const t_pack_member& member, const wxString& file, wxString& error) {
  wxLogNull quiet;
  bool written = false;
  {
    // The inner block closes the file before a failed one is removed by name. When Create fails
    // the method returns at once and removes nothing.
    wxFile out;
    if (!out.Create(file, true, wxS_IRUSR | wxS_IWUSR)) return false;
    written = inflate(member, error, [&out](const char* data, size_t n) { return out.Write(data, n) == n; });
  }
  if (!written) wxRemoveFile(file);
  return written;
}
