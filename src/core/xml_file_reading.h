#pragma once
#include <map>
#include <memory>
#include <string>

class TiXmlDocument;

// TinyXML's UTF-8 reading takes a lead byte's length on trust and runs past
// the end of a text cut inside a character. Every outside text goes through
// these: text that is no UTF-8 is read byte for byte, and line ends become
// line feeds, as TinyXML's own file loading makes them. Elements nested
// deeper than max_xml_nesting (core/xml_nesting.h) are not parsed at all:
// noted (LS007, information), the document's error is
// TIXML_ERROR_PARSING_ELEMENT.
// They return whether the document parsed; on failure its error says why
// (TIXML_ERROR_OPENING_FILE for a file that cannot be read).
bool zvr_parse_xml(TiXmlDocument& document, const std::string& bytes);
bool zvr_load_xml_file(TiXmlDocument& document, const std::string& path);

// The file's bytes, already read, parsed as zvr_load_xml_file parses the
// file at path (the document is named by the path). Any thread.
bool zvr_parse_xml_file_bytes(TiXmlDocument& document, const std::string& bytes, const std::string& path);

// As zvr_load_xml_file, into a document of its own (never null). Inside a
// zvr_parsed_xml_files scope of this thread, the document it holds for the
// path is taken instead: parsed beforehand on another thread, once.
std::unique_ptr<TiXmlDocument> zvr_read_xml_file(const std::string& path, bool& parsed);

// Documents parsed off the frame for the files at their paths (their bytes
// are what the files hold), handed to zvr_read_xml_file of the thread that
// made the scope while the scope lives; each is taken once. Nests.
class zvr_parsed_xml_files {
 public:
  struct t_parsed {
    std::unique_ptr<TiXmlDocument> document;
    bool parsed = false;
  };
  explicit zvr_parsed_xml_files(std::map<std::string, t_parsed> documents);
  ~zvr_parsed_xml_files();
  zvr_parsed_xml_files(const zvr_parsed_xml_files&) = delete;
  zvr_parsed_xml_files& operator=(const zvr_parsed_xml_files&) = delete;

  // The document for path, removed from the scope; empty when there is none.
  t_parsed take(const std::string& path);
  static zvr_parsed_xml_files* current();

 private:
  std::map<std::string, t_parsed> documents_;
  zvr_parsed_xml_files* outer_;
};
