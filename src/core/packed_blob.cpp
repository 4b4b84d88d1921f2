#include "core/packed_blob.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <lzf.h>
#include <string>
#include <tinyxml.h>
#include <vector>
#include <wx/base64.h>

#include "core/logging.h"
#include "core/text_codec.h"

namespace {

// LZF's literal run: one control byte 0..31 followed by control + 1 bytes.
constexpr size_t k_max_literal_run = 32;
// The scratch margin the format has always used for the packed form.
constexpr size_t k_pack_margin = 4096;
// lzf's lengths are unsigned int; stay well inside them, stored form included.
constexpr size_t k_max_blob = UINT_MAX / 2;

std::vector<unsigned char> store_as_literals(const unsigned char* data, size_t length) {
  std::vector<unsigned char> out;
  out.reserve(length + (length + k_max_literal_run - 1) / k_max_literal_run);
  for (size_t at = 0; at < length; at += k_max_literal_run) {
    const size_t run = std::min(k_max_literal_run, length - at);
    out.push_back(static_cast<unsigned char>(run - 1));
    out.insert(out.end(), data + at, data + at + run);
  }
  return out;
}

void report_unreadable(const wxString& name, const char* why) {
  log_error("LS005: Cannot read packed data attribute \"" + to_bytes(name) + "\" (" + why +
            "). Possibly corrupted file.");
}

}  // namespace

void write_packed_blob_attribute(const void* data, size_t length, const wxString& name,
                                 TiXmlElement* element) {
  if (!element || (!data && length > 0) || length > k_max_blob) {
    log_error("S018: Cannot store packed data attribute \"" + to_bytes(name) + "\"");
    return;
  }
  const auto* bytes = static_cast<const unsigned char*>(data);
  std::vector<unsigned char> packed(length + k_pack_margin, 0);
  // lzf_compress reads two bytes even of a one-byte input: those are stored as a literal.
  const unsigned int n =
      length >= 2 ? lzf_compress(bytes, static_cast<unsigned int>(length), packed.data(),
                                 static_cast<unsigned int>(packed.size()))
                  : 0;
  wxString text;
  if (n > 0) {
    text = wxBase64Encode(packed.data(), n);
  } else if (length > 0) {
    // Too short for LZF, or did not shrink into the margin: keep every byte
    // rather than store nothing.
    const std::vector<unsigned char> stored = store_as_literals(bytes, length);
    text = wxBase64Encode(stored.data(), stored.size());
  }
  element->SetAttribute(to_bytes(name), to_bytes(text));
}

bool read_packed_blob_attribute(void* buffer, size_t capacity, const wxString& name,
                                const TiXmlElement* element) {
  const std::string key = to_bytes(name);
  const char* text = element ? element->Attribute(key.c_str()) : nullptr;
  if (!text) {
    report_unreadable(name, "missing");
    return false;
  }
  if (!buffer && capacity > 0) {
    report_unreadable(name, "no buffer");
    return false;
  }
  const size_t text_length = std::strlen(text);
  std::vector<unsigned char> packed(wxBase64DecodedSize(text_length));
  const size_t packed_length =
      text_length == 0 ? 0
                       : wxBase64Decode(packed.data(), packed.size(), text, text_length,
                                        wxBase64DecodeMode_Strict);
  if (packed_length == wxCONV_FAILED || packed_length > k_max_blob) {
    report_unreadable(name, "not Base64");
    return false;
  }
  if (packed_length == 0 && capacity == 0) return true;
  if (capacity > k_max_blob) {
    report_unreadable(name, "too large");
    return false;
  }

  // LZF makes at least one byte of any data: none fits into no room (and an
  // empty buffer has no address to give lzf_decompress).
  if (capacity == 0) {
    report_unreadable(name, "longer than expected");
    return false;
  }

  // Unpacked aside first: the caller's buffer is either filled whole or untouched.
  std::vector<unsigned char> unpacked(capacity);
  errno = 0;
  const unsigned int got =
      packed_length == 0 ? 0
                         : lzf_decompress(packed.data(), static_cast<unsigned int>(packed_length),
                                          unpacked.data(), static_cast<unsigned int>(capacity));
  if (got == 0 && packed_length > 0) {
    report_unreadable(name, errno == E2BIG ? "longer than expected" : "damaged");
    return false;
  }
  if (got != capacity) {
    report_unreadable(name, "shorter than expected");
    return false;
  }
  if (capacity > 0) std::memcpy(buffer, unpacked.data(), capacity);
  return true;
}
