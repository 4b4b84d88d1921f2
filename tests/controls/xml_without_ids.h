#pragma once
#include <string>

namespace zvr_ctest {

// A printed element without its widget ids, which the registry hands out
// anew to every widget it registers (a loaded one included).
inline std::string without_ids(std::string xml) {
  for (std::size_t at = xml.find(" id=\""); at != std::string::npos; at = xml.find(" id=\"", at))
    xml.erase(at, xml.find('"', at + 5) + 1 - at);
  return xml;
}

}  // namespace zvr_ctest
