// "kioskmode.xml" as the kiosk mode dialog reads it.
//   Nothing undefined happens whatever the document holds; an entry stands
//   for a child element of the first element, no more entries than the
//   document has elements, and a document that does not parse gives none.
#include <tinyxml.h>

#include <cstdint>
#include <memory>
#include <string>

#include "core/xml_file_reading.h"
#include "fuzz_check.h"
#include "fuzz_environment.h"
#include "ui/kiosk_mode_file.h"
#include "xml_input.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  zvr_fuzz::start_environment("kiosk_mode_file", zvr_fuzz::t_toolkit::base);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  // As the file is read: the text up to its first NUL.
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string xml = text.substr(0, text.find('\0'));
  const auto entries = parse_kiosk_mode_entries(xml);
  // Parsed as every outside text is: UTF-8 text as UTF-8, other text byte
  // for byte after its byte order mark, nothing nested too deep.
  const auto doc = std::make_unique<TiXmlDocument>();
  if (!zvr_parse_xml(*doc, xml)) {
    if (!entries.empty()) zvr_fuzz::fail("a document that does not parse gave entries");
    return 0;
  }
  if (entries.size() > zvr_fuzz::element_count(*doc)) zvr_fuzz::fail("more entries than elements");
  return 0;
}
