/*
 * Saves an XML document by streaming it into a zvr_replacing_file and committing that only after
 * the whole save succeeded; the two public forms differ just in where the mode comes from.
 */
#include "core/xml_file_writing.h"

#include <tinyxml.h>

#include "core/replacing_file.h"

namespace {

bool write_to(const TiXmlDocument& document, zvr_replacing_file& file, mode_t mode) {
  if (!file.is_open()) return false;
  if (!document.SaveFile(file.stream())) {
    // Without the discard, a half-written stream could still reach commit.
    file.discard();
    return false;
  }
  return file.commit(mode);
}

}  // namespace

bool write_xml_replacing(const TiXmlDocument& document, const std::string& target) {
  if (target.empty()) return false;
  zvr_replacing_file file(target);
  return write_to(document, file, file.mode_for_target());
}

bool write_xml_replacing(const TiXmlDocument& document, const std::string& target, mode_t mode) {
  if (target.empty()) return false;
  zvr_replacing_file file(target);
  return write_to(document, file, mode);
}
