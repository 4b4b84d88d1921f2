#include "io/io_mapline.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <lzf.h>
#include <string>
#include <tinyxml.h>
#include <vector>
#include <wx/base64.h>
#include <wx/intl.h>

#include "core/c_locale_numbers.h"
#include "core/text_codec.h"

namespace {

// LZF spends at least 3 bytes on a back reference of at most 264, so nothing
// real unpacks beyond 128 times its size; doubling stops there, and at an
// absolute ceiling, so corrupt text cannot eat the memory.
constexpr std::size_t max_unpack_factor = 128;
constexpr std::size_t max_unpacked_bytes = 16u << 20;

// "%d": leading blanks and a sign, trailing text ignored. False when no
// number starts the text or it does not fit an int32.
bool parse_int_c(const char* text, int32_t& out) {
  errno = 0;
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (end == text || errno == ERANGE || v < INT32_MIN || v > INT32_MAX) return false;
  out = static_cast<int32_t>(v);
  return true;
}

// An attribute that is missing or does not read keeps its default, as maps
// written by earlier versions expect.
template <class T, class Parse>
void read_number(const TiXmlElement& element, const char* name, T& out, Parse parse) {
  const char* text = element.Attribute(name);
  T v{};
  if (text && parse(text, v)) out = v;
}

}  // namespace

wxString io_action_name(int32_t type) {
  static const char* const names[io_action_count] = {
      "do nothing",
      "pass value",
      "pass opposite value",
      "go to",
      "(reserved)",
      "(reserved)",
      "go for and stop",
      "go for and loop",
      "go for and bounce",
      "go to jittering",
      "randomly move",
      "pass double precision(eg. DMX 16 Bit)",
      "trigger a button on press",
      "trigger a button on release",
  };
  if (type < 0 || type >= io_action_count) return wxString();
  return wxGetTranslation(names[type]);
}

void read_mapline_numbers(const TiXmlElement& element, t_eventmap& line) {
  read_number(element, "keyA", line.keyA, parse_int_c);
  read_number(element, "keyB", line.keyB, parse_int_c);
  read_number(element, "type", line.type, parse_int_c);
  read_number(element, "delta", line.delta, parse_double_c);
  read_number(element, "time", line.time, parse_double_c);
}

bool read_mapline(const TiXmlElement& element, t_eventmap& line, wxString& refusal) {
  line = t_eventmap();
  read_mapline_numbers(element, line);
  // A type dispatch does not know would run as a ramp that forces the
  // receiver to 0; a NaN or infinite delta or time would reach widgets.
  if (line.type < 0 || line.type >= io_action_count) {
    refusal = wxString::Format("type %d is not an action", line.type);
    return false;
  }
  if (!std::isfinite(line.delta) || !std::isfinite(line.time)) {
    refusal = "delta and time must be finite numbers";
    return false;
  }
  if (line.type == io_action_pass || line.type == io_action_pass_opposite ||
      line.type == io_action_pass_double) {
    line.delta = 0.0;
    line.time = 0.0;
  }
  const char* receiver = element.Attribute("receiver");
  line.receiver = receiver ? from_bytes(receiver) : wxString();
  const char* script = element.Attribute("script");
  if (script && *script) {
    line.script = decode_script_text(from_bytes(script));
    if (line.script.empty()) refusal = "its script does not unpack and is left out";
  }
  return true;
}

TiXmlElement* write_mapline(const t_eventmap& line, TiXmlElement& parent) {
  TiXmlElement element("iomapline");
  element.SetAttribute("keyA", line.keyA);
  element.SetAttribute("keyB", line.keyB);
  element.SetAttribute("receiver", to_bytes(line.receiver).c_str());
  if (!line.script.empty()) element.SetAttribute("script", to_bytes(encode_script_text(line.script)).c_str());
  element.SetAttribute("delta", format_double_c(line.delta).c_str());
  element.SetAttribute("time", format_double_c(line.time).c_str());
  element.SetAttribute("type", line.type);
  return parent.InsertEndChild(element)->ToElement();
}

wxString decode_script_text(const wxString& packed) {
  const std::string text = to_bytes(packed);
  wxMemoryBuffer decoded = wxBase64Decode(text.data(), text.size(), wxBase64DecodeMode_Strict);
  if (decoded.GetDataLen() == 0 || decoded.GetDataLen() > max_unpacked_bytes) return wxString();
  const std::size_t in_length = decoded.GetDataLen();
  for (std::size_t factor = 4; factor <= max_unpack_factor; factor *= 2) {
    const std::size_t capacity = in_length * factor;
    if (capacity > max_unpacked_bytes) break;
    std::vector<char> out(capacity, '\0');
    errno = 0;
    const unsigned int n = lzf_decompress(decoded.GetData(), static_cast<unsigned int>(in_length),
                                          out.data(), static_cast<unsigned int>(capacity));
    if (n > 0) {
      std::string bytes(out.data(), n);
      const std::size_t nul = bytes.find('\0');
      if (nul != std::string::npos) bytes.resize(nul);
      return from_bytes(bytes);
    }
    if (errno != E2BIG) break;  // corrupt data, not a small buffer
  }
  return wxString();
}

wxString encode_script_text(const wxString& script) {
  std::string bytes = to_bytes(script);
  bytes.push_back('\0');
  // Data LZF cannot shrink needs a little room: one literal marker per 32 bytes.
  std::vector<char> packed(bytes.size() + bytes.size() / 32 + 16);
  unsigned int n = bytes.size() >= 2 ? lzf_compress(bytes.data(), static_cast<unsigned int>(bytes.size()),
                                                    packed.data(), static_cast<unsigned int>(packed.size()))
                                     : 0;
  if (n == 0) {
    // One NUL (an empty script never gets here) or incompressible: literal runs of at most 32.
    packed.clear();
    for (std::size_t i = 0; i < bytes.size(); i += 32) {
      const std::size_t run = std::min<std::size_t>(32, bytes.size() - i);
      packed.push_back(static_cast<char>(run - 1));
      packed.insert(packed.end(), bytes.begin() + static_cast<std::ptrdiff_t>(i),
                    bytes.begin() + static_cast<std::ptrdiff_t>(i + run));
    }
    n = static_cast<unsigned int>(packed.size());
  }
  return wxBase64Encode(packed.data(), n);
}
