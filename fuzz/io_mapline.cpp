// Map lines as mappings files, presets and the configuration keep them:
// every "iomapline" element of the document read as the devices read it,
// and an accepted line written and read back.
//   Nothing undefined happens whatever the attributes hold (numbers out of
//   range, packed scripts that do not unpack, huge texts); an accepted line
//   has a known action and finite numbers, and once written it writes again
//   the same.
#include <tinyxml.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "fuzz_check.h"
#include "fuzz_environment.h"
#include "io/io_mapline.h"
#include "xml_input.h"

namespace {

void check_line(const TiXmlElement& element) {
  t_eventmap line;
  wxString refusal;
  if (!read_mapline(element, line, refusal)) {
    if (refusal.empty()) zvr_fuzz::fail("a refused line says nothing of why");
    return;
  }
  if (line.type < 0 || line.type >= io_action_count) zvr_fuzz::fail("an accepted line has an unknown action");
  if (!std::isfinite(line.delta) || !std::isfinite(line.time)) zvr_fuzz::fail("an accepted line has a number that is not finite");
  TiXmlElement parent("map");
  const TiXmlElement* written = write_mapline(line, parent);
  if (!written) zvr_fuzz::fail("an accepted line writes nothing");
  // Numbers are stored with six significant digits: what was written once
  // writes again the same.
  t_eventmap again;
  if (!read_mapline(*written, again, refusal)) zvr_fuzz::fail("a written line is refused: " + std::string(refusal.utf8_str()));
  TiXmlElement second("map");
  const TiXmlElement* rewritten = write_mapline(again, second);
  if (!rewritten || zvr_fuzz::printed(*rewritten) != zvr_fuzz::printed(*written))
    zvr_fuzz::fail("a written line reads back otherwise: " + zvr_fuzz::printed(*written));
}

void walk(const TiXmlElement& element, int depth) {
  if (element.ValueStr() == "iomapline") check_line(element);
  if (depth >= 8) return;
  for (const TiXmlElement* child = element.FirstChildElement(); child; child = child->NextSiblingElement())
    walk(*child, depth + 1);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  zvr_fuzz::start_environment("io_mapline", zvr_fuzz::t_toolkit::base);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const auto doc = zvr_fuzz::parse_xml(data, size);
  if (const TiXmlElement* root = doc->RootElement()) walk(*root, 0);
  return 0;
}
