// Reading a ".zvrplaylist" document into checked records, the current
// layout ("ZorvanderPlaylistContainerVersion2") and the older one
// ("playlistcontainer" / "playlistelement").
#include "playlist/playlist_file_reader.h"

#include <tinyxml.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "core/c_locale_numbers.h"
#include "core/text_codec.h"

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// A leading decimal integer as "%d" reads it (blanks, one sign, digits;
// what follows is ignored). False without digits or beyond the int range.
bool leading_int(const char* text, int32_t& value, bool whole) {
  const char* p = text;
  while (is_blank(*p)) ++p;
  // The sign is stepped over only to check that a digit follows; strtoll starts again from p and
  // reads the sign itself. "-12 ms" passes with 12 after the sign, while "-", "+-3" and an empty
  // text are refused.
  const char* digits = (*p == '-' || *p == '+') ? p + 1 : p;
  if (*digits < '0' || *digits > '9') return false;
  // strtoll sets errno on overflow but does not clear it on success, so an ERANGE left by an
  // earlier call would refuse a good number.
  errno = 0;
  char* end = nullptr;
  const long long v = std::strtoll(p, &end, 10);
  // long long is wider than int, so "3000000000" converts without ERANGE and is caught by the
  // comparison instead. A refusal leaves value as the caller had it.
  if (errno == ERANGE || v < INT_MIN || v > INT_MAX) return false;
  // With whole set, only blanks may follow the digits: "2 " passes and "2b" does not.
  if (whole) {
    while (is_blank(*end)) ++end;
    if (*end != '\0') return false;
  }
  value = static_cast<int32_t>(v);
  return true;
}

// A width of the grid: a finite number above 0, no wider than the bound.
bool read_width(const TiXmlElement& e, const char* name, bool& has, double& width, wxString& why) {
  const char* text = e.Attribute(name);
  // A missing attribute is no error: has stays false and width keeps its default, which is how a
  // caller tells "not given" from a bad value.
  if (!text) return true;
  double v = 0.0;
  // The isfinite test is needed beside the comparisons, because a NaN is neither <= 0 nor above
  // the bound and would pass both.
  if (!parse_double_c(text, v) || !std::isfinite(v) || v <= 0.0 || v > playlist_file_max_width) {
    why = wxString::Format("%s is not a width: \"%s\"", name, from_bytes(text));
    return false;
  }
  has = true;
  width = v;
  return true;
}

wxString text_attribute(const TiXmlElement& e, const char* name) {
  const char* v = e.Attribute(name);
  return v ? from_bytes(v) : wxString();
}

// Older-layout numbers: a missing one is 0, one that is no number refuses the file.
bool older_number(const TiXmlElement& e, const char* name, int32_t& value, wxString& why) {
  // Set before the lookup, because leading_int writes only on success and a missing attribute
  // returns early.
  value = 0;
  const char* text = e.Attribute(name);
  if (!text) return true;
  // Text after the digits is accepted here, so "250ms" reads as 250.
  if (leading_int(text, value, false)) return true;
  why = wxString::Format("\"%s\" of a playlistelement is not a number: \"%s\"", name, from_bytes(text));
  return false;
}

// Stops at the first value it refuses. Containers finished before that point are already in
// contents, so after a false return contents is only partly filled and not fit for use.
bool read_current(const TiXmlElement& first, t_playlist_file_contents& contents, wxString& why) {
  std::size_t cells = 0;
  // Only the first container was looked up by its tag; the siblings are walked without a name, so
  // each later element under the root counts as a container too.
  for (const TiXmlElement* ce = &first; ce; ce = ce->NextSiblingElement()) {
    if (contents.containers.size() >= playlist_file_max_containers) {
      why = wxString::Format("more than %zu containers", playlist_file_max_containers);
      return false;
    }
    t_playlist_file_container container;
    for (const TiXmlElement* col = ce->FirstChildElement("PlaylistContainerCol"); col;
         col = col->NextSiblingElement("PlaylistContainerCol")) {
      if (container.columns.size() >= playlist_file_max_columns) {
        why = wxString::Format("more than %zu columns in a container", playlist_file_max_columns);
        return false;
      }
      t_playlist_file_column column;
      if (!read_width(*col, "ColWidth", column.has_width, column.width, why)) return false;
      for (const TiXmlElement* cell = col->FirstChildElement(); cell; cell = cell->NextSiblingElement()) {
        // The count runs on across columns and containers, so the budget is one for the whole
        // document: 4 columns of 4096 cells reach 16384 and pass, and the next cell is refused.
        if (column.cells.size() >= playlist_file_max_cues || ++cells > playlist_file_max_cells) {
          why = wxString::Format("more than %zu cells", playlist_file_max_cells);
          return false;
        }
        column.cells.push_back(cell);
      }
      container.columns.push_back(std::move(column));
    }
    bool first_comment = true;
    for (const TiXmlElement* rc = ce->FirstChildElement("PlaylistContainerRowComment"); rc;
         rc = rc->NextSiblingElement("PlaylistContainerRowComment")) {
      // Comments beyond the rows are never read; the bound only stops a flood.
      if (container.comments.size() >= playlist_file_max_cues) break;
      t_playlist_file_comment comment;
      comment.text = text_attribute(*rc, "RowComment");
      // The test on first_comment comes first, so a malformed width on a later comment is not even
      // parsed and does not refuse the file.
      if (first_comment && !read_width(*rc, "RowCommentWidth", comment.has_width, comment.width, why)) return false;
      first_comment = false;
      container.comments.push_back(std::move(comment));
    }
    contents.containers.push_back(std::move(container));
  }
  return true;
}

bool read_older(const TiXmlElement& first, t_playlist_file_contents& contents, wxString& why) {
  std::size_t cues = 0;
  for (const TiXmlElement* ce = &first; ce; ce = ce->NextSiblingElement()) {
    if (contents.older_containers.size() >= playlist_file_max_containers) {
      why = wxString::Format("more than %zu containers", playlist_file_max_containers);
      return false;
    }
    std::vector<t_playlist_file_cue> container;
    for (const TiXmlElement* pe = ce->FirstChildElement("playlistelement"); pe; pe = pe->NextSiblingElement()) {
      // Counted before the comparison and across all containers: cue 65536 still passes, cue 65537
      // refuses the document.
      if (++cues > playlist_file_max_cues) {
        why = wxString::Format("more than %zu cues", playlist_file_max_cues);
        return false;
      }
      t_playlist_file_cue cue;
      cue.keystone_file = text_attribute(*pe, "keystonefile");
      cue.io_command = text_attribute(*pe, "iocommand");
      cue.play_mode = text_attribute(*pe, "playmode");
      cue.title = text_attribute(*pe, "playtitle");
      // The chain stops at the first bad number, so why names that attribute.
      if (!older_number(*pe, "fadeintime", cue.fade_in, why) || !older_number(*pe, "fadeouttime", cue.fade_out, why) ||
          !older_number(*pe, "preloadnumber", cue.preload_number, why) ||
          !older_number(*pe, "crossfade", cue.crossfade, why) ||
          !older_number(*pe, "crossfade_manual", cue.crossfade_manual, why))
        return false;
      container.push_back(std::move(cue));
    }
    contents.older_containers.push_back(std::move(container));
  }
  return true;
}

}  // namespace

// Columns may differ in length: 3, 5 and 2 cells give 5. Without columns the result is 0.
std::size_t t_playlist_file_container::longest_column() const {
  std::size_t n = 0;
  for (const t_playlist_file_column& c : columns) n = std::max(n, c.cells.size());
  return n;
}

bool read_playlist_document(const TiXmlDocument& document, t_playlist_file_contents& contents, wxString& why) {
  // Clears what an earlier read left in the record, since both layout readers append.
  contents = t_playlist_file_contents();
  const TiXmlElement* root = document.FirstChildElement("zorvander_playlist_file");
  if (!root) {
    why = "no \"zorvander_playlist_file\" element";
    return false;
  }
  // A missing version keeps the 0 from the reset above; one that is present must be a number as a
  // whole.
  if (const char* v = root->Attribute("ZorvanderPlaylistVersion2"); v && !leading_int(v, contents.version, true)) {
    why = wxString::Format("ZorvanderPlaylistVersion2 is not a number: \"%s\"", from_bytes(v));
    return false;
  }
  // The current layout is looked for first, so in a document holding both kinds the older
  // containers are not read.
  if (const TiXmlElement* first = root->FirstChildElement("ZorvanderPlaylistContainerVersion2")) {
    contents.layout = t_playlist_file_layout::current;
    return read_current(*first, contents, why);
  }
  if (const TiXmlElement* first = root->FirstChildElement("playlistcontainer")) {
    contents.layout = t_playlist_file_layout::older;
    return read_older(*first, contents, why);
  }
  // A root without containers is a success too; the caller has to look at layout, which is still
  // no_containers.
  return true;
}
