/*
 * Walks one cursor over the text and reports the first problem it meets. run() handles what stands
 * outside the root element and hands the root to element(), which reads the tags inside it through
 * start_tag() and name(). These methods share the cursor at_ and the node count. A step that
 * returns an empty problem has left the cursor just past what it read, and any other result ends
 * the scan and becomes the answer.
 */
#include "ui/xml_wellformed.h"

#include <cstring>
#include <string_view>
#include <vector>

#include "core/xml_nesting.h"

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Bytes from 0x80 up count as name letters, so multi-byte UTF-8 characters pass without being
// decoded. The parameter is unsigned because a plain char may be signed, and such a byte would
// then compare as negative.
bool name_start(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' || c >= 0x80; }

bool name_char(unsigned char c) { return name_start(c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }

class scanner {
 public:
  // The view does not own the text: the string behind it must outlive the scanner and the names
  // taken from it.
  explicit scanner(std::string_view text) : s_(text) {}

  std::string run() {
    static const char bom[] = "\xEF\xBB\xBF";
    if (s_.substr(0, 3) == bom) at_ = 3;
    bool root_seen = false;
    while (true) {
      skip_space();
      if (at_ >= s_.size()) break;
      if (s_[at_] != '<') return root_seen ? "text after the root element" : "text before the root element";
      std::string problem;
      // A comment also begins with "<!", so its test has to come before the one for the document
      // type.
      if (starts("<?")) {
        problem = skip_past(2, "?>", "an unterminated processing instruction");
      } else if (starts("<!--")) {
        problem = skip_past(4, "-->", "an unterminated comment");
      } else if (starts("<!")) {
        if (root_seen) return "a document type after the root element";
        problem = skip_doctype();
      } else {
        if (root_seen) return "a second root element";
        root_seen = true;
        problem = element();
      }
      if (!problem.empty()) return problem;
    }
    return root_seen ? std::string() : "no root element";
  }

 private:
  // at_ must not lie past the end of the text, where compare() throws. Close to the end it
  // compares the few characters left and gives false.
  bool starts(const char* token) const { return s_.compare(at_, std::strlen(token), token) == 0; }

  void skip_space() {
    while (at_ < s_.size() && is_space(s_[at_])) ++at_;
  }

  // From the opening token of `opened` characters past the closing one.
  std::string skip_past(std::size_t opened, const char* token, const char* problem) {
    // Searching behind the opening token keeps its own characters out of the match: in "<!-->" the
    // search starts at the '>', so that comment is still open.
    const std::size_t end = s_.find(token, at_ + opened);
    if (end == std::string_view::npos) return problem;
    at_ = end + std::strlen(token);
    return std::string();
  }

  // "<!DOCTYPE ...>", with an internal subset in brackets.
  std::string skip_doctype() {
    int brackets = 0;
    char quote = 0;
    // Only a '>' outside quotes and brackets ends the type. In "<!DOCTYPE a [<!ELEMENT a ANY>]>"
    // the first '>' comes with brackets at 1 and is stepped over, the second with 0.
    for (++at_; at_ < s_.size(); ++at_) {
      const char c = s_[at_];
      if (quote) {
        if (c == quote) quote = 0;
      } else if (c == '"' || c == '\'') {
        quote = c;
      } else if (c == '[') {
        ++brackets;
      } else if (c == ']') {
        --brackets;
      } else if (c == '>' && brackets <= 0) {
        ++at_;
        return std::string();
      }
    }
    return "an unterminated document type";
  }

  // Gives an empty view and leaves at_ where it was when no name starts there; callers turn that
  // into their own message.
  std::string_view name() {
    const std::size_t from = at_;
    if (at_ >= s_.size() || !name_start(static_cast<unsigned char>(s_[at_]))) return std::string_view();
    while (at_ < s_.size() && name_char(static_cast<unsigned char>(s_[at_]))) ++at_;
    return s_.substr(from, at_ - from);
  }

  // A start tag at '<'; true in `empty` for "<name ... />".
  std::string start_tag(std::string_view& tag, bool& empty) {
    ++at_;
    tag = name();
    if (tag.empty()) return "a tag without a name";
    ++nodes;
    while (true) {
      const std::size_t before = at_;
      skip_space();
      if (at_ >= s_.size()) return "an unterminated tag";
      if (s_[at_] == '>') {
        ++at_;
        empty = false;
        return std::string();
      }
      if (starts("/>")) {
        at_ += 2;
        empty = true;
        return std::string();
      }
      // No space was skipped, as at the b in a="1"b="2". The tests for '>' and "/>" come first
      // because those need no space before them.
      if (at_ == before) return "an attribute not parted from the tag";
      if (name().empty()) return "an attribute without a name";
      ++nodes;
      skip_space();
      if (at_ >= s_.size() || s_[at_] != '=') return "an attribute without a value";
      ++at_;
      skip_space();
      if (at_ >= s_.size() || (s_[at_] != '"' && s_[at_] != '\'')) return "an attribute value without quotes";
      const char quote = s_[at_];
      // The value ends at the kind of quote that opened it, so the other kind may stand inside.
      const std::size_t end = s_.find(quote, at_ + 1);
      if (end == std::string_view::npos) return "an unterminated attribute value";
      if (s_.substr(at_ + 1, end - at_ - 1).find('<') != std::string_view::npos) return "a '<' in an attribute value";
      at_ = end + 1;
    }
  }

  // The root element and everything in it, without recursion.
  std::string element() {
    // Names of the elements still open, innermost last; popping the root ends the loop.
    std::vector<std::string_view> open;
    std::string_view tag;
    bool empty = false;
    std::string problem = start_tag(tag, empty);
    if (!problem.empty()) return problem;
    if (empty) return std::string();
    open.push_back(tag);
    while (!open.empty()) {
      const std::size_t next = s_.find('<', at_);
      if (next == std::string_view::npos) return "an element that is never closed";
      // A run of text counts once, and only if it holds something besides white space. A comment
      // splits it: "a<!--x-->b" counts two.
      for (std::size_t c = at_; c < next; ++c)
        if (!is_space(s_[c])) {
          ++nodes;
          break;
        }
      at_ = next;
      if (starts("</")) {
        at_ += 2;
        const std::string_view closing = name();
        if (closing != open.back()) return "a closing tag that does not match";
        skip_space();
        if (at_ >= s_.size() || s_[at_] != '>') return "an unterminated closing tag";
        ++at_;
        open.pop_back();
      } else if (starts("<!--")) {
        problem = skip_past(4, "-->", "an unterminated comment");
      } else if (starts("<![CDATA[")) {
        ++nodes;  // a text of its own
        problem = skip_past(9, "]]>", "an unterminated character data section");
      } else if (starts("<?")) {
        problem = skip_past(2, "?>", "an unterminated processing instruction");
      } else {
        // The new tag's level is the number of open elements plus one, so with two open it is at
        // level 3. A self-closing tag is held to the limit too, though it is not pushed.
        problem = start_tag(tag, empty);
        // Read later by TinyXML, which calls itself for every level.
        if (problem.empty() && open.size() + 1 > static_cast<std::size_t>(max_xml_nesting))
          return "elements nested deeper than " + std::to_string(max_xml_nesting) + " levels";
        if (problem.empty() && !empty) open.push_back(tag);
      }
      if (!problem.empty()) return problem;
    }
    return std::string();
  }

  std::string_view s_;
  std::size_t at_ = 0;

 public:
  // Elements, attributes and text runs seen: the nodes a parse would build.
  std::size_t nodes = 0;
};

}  // namespace

std::string xml_wellformed_problem(const std::string& bytes, std::size_t* nodes) {
  // Set first, so that a text refused for a zero byte reports 0. After a later problem the count
  // covers what was read up to there; <a b="1">x</a> gives 3.
  if (nodes) *nodes = 0;
  if (bytes.find('\0') != std::string::npos) return "a zero byte in the text";
  scanner scan(bytes);
  std::string problem = scan.run();
  if (nodes) *nodes = scan.nodes;
  return problem;
}
