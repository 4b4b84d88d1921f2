// The fonts a rich-text document names and this system lacks.
#include "media/rich_text_media.h"

#include <algorithm>
#include <iterator>

#include <tinyxml.h>
#include <wx/fontenum.h>

#include "core/messagebox.h"
#include "core/text_codec.h"
#include "core/xml_file_reading.h"

namespace {

// Works out which font faces a document names that are not installed, and shows them in a modal
// box. The document's text becomes bytes, is parsed, and is walked recursively for fontface
// attributes; the installed faces are then subtracted from the set found. No state is kept between
// calls.
void collect_faces(const TiXmlElement* element, std::set<wxString>& faces) {
  for (; element; element = element->NextSiblingElement()) {
    for (const TiXmlAttribute* attribute = element->FirstAttribute(); attribute; attribute = attribute->Next())
      if (std::string(attribute->Name()) == "fontface") faces.insert(from_bytes(attribute->Value()));
    collect_faces(element->FirstChildElement(), faces);
  }
}

}  // namespace

std::set<wxString> zvr_cachedrichtext::collect_font_faces(const std::string& document_bytes) {
  std::set<wxString> faces;
  TiXmlDocument document;
  zvr_parse_xml(document, document_bytes);
  // With no root element this passes null: the walk ends at once and the set stays empty.
  collect_faces(document.FirstChildElement(), faces);
  return faces;
}

std::set<wxString> zvr_cachedrichtext::missing_font_faces(const wxString& document) {
  const wxArrayString names = wxFontEnumerator::GetFacenames();
  // set_difference needs both ranges sorted by the same order, which two sets give. The match is
  // exact: used {Arial, Foo} against available {Arial} leaves {Foo}.
  const std::set<wxString> available(names.begin(), names.end());
  const std::set<wxString> used = collect_font_faces(to_bytes(document));
  std::set<wxString> missing;
  std::set_difference(used.begin(), used.end(), available.begin(), available.end(),
                      std::inserter(missing, missing.end()));
  return missing;
}

wxString zvr_cachedrichtext::missing_fonts_message(const std::set<wxString>& missing) {
  wxString message = "ME004 Fonts for Rich Text missing\n";
  for (const wxString& face : missing) message += "\n" + face;
  return message;
}

void zvr_cachedrichtext::check_fonts() const {
  const std::set<wxString> missing = missing_font_faces(rich_text);
  if (missing.empty()) return;
  zvr_messagebox box(nullptr, missing_fonts_message(missing), "Error", wxOK);
  box.ShowModal();
}
