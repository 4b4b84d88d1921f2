#include "core/xml_file_reading.h"

#include <cstdio>
#include <memory>

#include <tinyxml.h>

#include "core/logging.h"
#include "core/text_codec.h"
#include "core/xml_nesting.h"

namespace {

std::string with_line_feeds(const std::string& bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != '\r') {
      text += bytes[i];
    } else {
      text += '\n';
      if (i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    }
  }
  return text;
}

bool parse_text(TiXmlDocument& document, const std::string& bytes, const std::string& source) {
  std::string text = with_line_feeds(bytes);
  document.Clear();
  const bool legacy = !is_utf8(text);
  // TinyXML skips a byte order mark only when it reads as UTF-8.
  if (legacy && text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
  if (xml_nesting_depth(text.c_str(), legacy, max_xml_nesting) > max_xml_nesting) {
    // Information only: the caller reports its failed load, and an error
    // report reads the settings, which may be what is being parsed.
    const std::string where = source.empty() ? std::string() : ": " + source;
    log_info_text(from_bytes("LS007: XML not read, its elements nest deeper than " +
                             std::to_string(max_xml_nesting) + " levels" + where));
    document.SetError(TiXmlBase::TIXML_ERROR_PARSING_ELEMENT, nullptr, nullptr, TIXML_ENCODING_UNKNOWN);
    return false;
  }
  // A text that is UTF-8 is parsed as UTF-8 whatever its declaration says:
  // left to guess, TinyXML writes a character reference as its low byte.
  document.Parse(text.c_str(), nullptr, legacy ? TIXML_ENCODING_LEGACY : TIXML_ENCODING_UTF8);
  return !document.Error();
}

// The innermost scope of this thread; only this thread reads or writes it.
thread_local zvr_parsed_xml_files* t_parsed_files = nullptr;

}  // namespace

bool zvr_parse_xml(TiXmlDocument& document, const std::string& bytes) { return parse_text(document, bytes, ""); }

bool zvr_load_xml_file(TiXmlDocument& document, const std::string& path) {
  document.Clear();
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
  std::string bytes;
  bool readable = file != nullptr;
  if (readable) {
    char buffer[65536];
    std::size_t n = 0;
    do {
      n = std::fread(buffer, 1, sizeof buffer, file.get());
      bytes.append(buffer, n);
    } while (n == sizeof buffer);
    readable = !std::ferror(file.get());  // a folder opens, but does not read
  }
  if (!readable) {
    document.SetError(TiXmlBase::TIXML_ERROR_OPENING_FILE, nullptr, nullptr, TIXML_ENCODING_UNKNOWN);
    return false;
  }
  return zvr_parse_xml_file_bytes(document, bytes, path);
}

bool zvr_parse_xml_file_bytes(TiXmlDocument& document, const std::string& bytes, const std::string& path) {
  const bool parsed = parse_text(document, bytes, path);
  document.SetValue(path.c_str());
  return parsed;
}

std::unique_ptr<TiXmlDocument> zvr_read_xml_file(const std::string& path, bool& parsed) {
  if (zvr_parsed_xml_files* scope = zvr_parsed_xml_files::current()) {
    zvr_parsed_xml_files::t_parsed ready = scope->take(path);
    if (ready.document) {
      parsed = ready.parsed;
      return std::move(ready.document);
    }
  }
  auto document = std::make_unique<TiXmlDocument>();
  parsed = zvr_load_xml_file(*document, path);
  return document;
}

zvr_parsed_xml_files::zvr_parsed_xml_files(std::map<std::string, t_parsed> documents)
    : documents_(std::move(documents)), outer_(t_parsed_files) {
  t_parsed_files = this;
}

zvr_parsed_xml_files::~zvr_parsed_xml_files() { t_parsed_files = outer_; }

zvr_parsed_xml_files::t_parsed zvr_parsed_xml_files::take(const std::string& path) {
  const auto it = documents_.find(path);
  if (it != documents_.end()) {
    t_parsed found = std::move(it->second);
    documents_.erase(it);
    return found;
  }
  return outer_ ? outer_->take(path) : t_parsed{};
}

zvr_parsed_xml_files* zvr_parsed_xml_files::current() { return t_parsed_files; }
