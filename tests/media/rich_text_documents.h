#pragma once
// Rich-text documents made with the toolkit's own buffer, and what tests
// read from the pictures of rich-text media.
#include <GL/glew.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include <wx/colour.h>
#include <wx/richtext/richtextbuffer.h>
#include <wx/richtext/richtextxml.h>
#include <wx/sstream.h>
#include <wx/string.h>

namespace zvr_rttest {

// A document of one paragraph per line, in that colour, face and size.
inline wxString document(const std::vector<wxString>& lines, const wxColour& colour = *wxBLACK,
                         const wxString& face = wxString(), int points = 20) {
  if (!wxRichTextBuffer::FindHandler(wxRICHTEXT_TYPE_XML))
    wxRichTextBuffer::AddHandler(new wxRichTextXMLHandler("XML", "xml", wxRICHTEXT_TYPE_XML));
  wxRichTextBuffer buffer;
  wxRichTextAttr style;
  style.SetTextColour(colour);
  style.SetFontSize(points);
  if (!face.empty()) style.SetFontFaceName(face);
  buffer.SetBasicStyle(style);
  for (const wxString& line : lines) buffer.AddParagraph(line, &style);
  wxString xml;
  wxStringOutputStream out(&xml, wxConvUTF8);
  buffer.SaveFile(out, wxRICHTEXT_TYPE_XML);
  return xml;
}

// The texture's level 0 as tightly packed RGB rows, bottom row first.
inline std::vector<uint8_t> read_rgb(uint32_t texture, int width, int height) {
  std::vector<uint8_t> out(static_cast<std::size_t>(width) * height * 3);
  glBindTexture(GL_TEXTURE_2D, texture);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, out.data());
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glBindTexture(GL_TEXTURE_2D, 0);
  return out;
}

// Pixels of an RGB picture darker than mid grey.
inline std::size_t dark_pixels(const std::vector<uint8_t>& rgb) {
  std::size_t count = 0;
  for (std::size_t i = 0; i + 2 < rgb.size(); i += 3)
    if (rgb[i] + rgb[i + 1] + rgb[i + 2] < 3 * 128) ++count;
  return count;
}

}  // namespace zvr_rttest
