/*
 * Edits the map editor's list of lines as plain data, taking and returning row numbers, so it runs
 * without a window. Lines come in from a map section through read_map_lines, are moved, added,
 * copied, deleted or re-indexed in place, and leave either as the XML element of
 * build_commit_element or as the table of event_map_html. Rows are positions, so a row number
 * holds only until the next insert, delete or move; move, add and copy hand back the rows to go on
 * with.
 */
#include "io/event_map_operations.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string>
#include <tinyxml.h>
#include <wx/ffile.h>
#include <wx/log.h>

#include "core/text_codec.h"
#include "io/io_base.h"

namespace {

// Types the editor can hold: the actions and one above the last, which
// shows no name and which the device refuses on commit.
constexpr int32_t highest_editor_type = io_action_count;

bool in_rows(const t_editor_lines& lines, int32_t row) {
  return row >= 0 && static_cast<std::size_t>(row) < lines.size();
}

// A 16-bit line uses its channel and the next one.
int32_t channels_used(const t_eventmap& line) { return line.type == io_action_pass_double ? 2 : 1; }

}  // namespace

bool query_output_address_format(zvr_iobase& device, t_output_address_format& format) {
  // Reset first, so a format object used for an earlier device carries no range or offset over.
  format = t_output_address_format();
  if (!device.get_output_address_format(format.label_a, format.label_b, format.a.minimum, format.a.maximum,
                                        format.b.minimum, format.b.maximum))
    return false;
  format.a.initial = format.a.minimum;
  format.b.initial = format.b.minimum;
  // The DMX key text shows universe keyA + 1, so the typed universe is too.
  if (device.device_tag() == io_tag_dmx) format.a.offset = -1;
  return true;
}

// With four lines and rows 1 and 2 selected, a step of +1 swaps 2 with 3, then 1 with 2, and
// returns rows 2 and 3. An empty selection or a step other than one row changes nothing and
// returns the selection as given.
t_row_set move_selected_lines(t_editor_lines& lines, const t_row_set& selected, int32_t step) {
  t_row_set moved = selected;
  if (selected.empty() || (step != 1 && step != -1)) return moved;
  const auto count = static_cast<int64_t>(lines.size());
  // The leading row moves first, so the block keeps its shape.
  auto visit = [&](int32_t r) {
    // Widened to 64 bits so that stepping from the largest row number cannot overflow before the
    // range test.
    const int64_t to = static_cast<int64_t>(r) + step;
    if (r < 0 || r >= count || to < 0 || to >= count) return false;
    std::swap(lines[static_cast<std::size_t>(r)], lines[static_cast<std::size_t>(to)]);
    // Erase comes before insert, and the row ahead has already left its place. In the opposite
    // visiting order the second erase would remove the row the first insert had just recorded.
    moved.erase(r);
    moved.insert(static_cast<int32_t>(to));
    return true;
  };
  if (step > 0) {
    for (auto it = selected.rbegin(); it != selected.rend(); ++it)
      if (!visit(*it)) break;
  } else {
    for (int32_t r : selected)
      if (!visit(r)) break;
  }
  return moved;
}

int32_t add_line(t_editor_lines& lines, int32_t current) {
  if (!in_rows(lines, current)) {
    lines.push_back(std::make_unique<t_eventmap>());
    return static_cast<int32_t>(lines.size() - 1);
  }
  // A valid current row makes current + 1 at most the size, so the insert also works behind the
  // last line.
  lines.insert(lines.begin() + current + 1, std::make_unique<t_eventmap>());
  return current + 1;
}

void delete_selected_lines(t_editor_lines& lines, const t_row_set& selected) {
  t_editor_lines kept;
  kept.reserve(lines.size());
  // Owners of selected lines stay behind in the old vector and are freed with it when the function
  // returns. Kept records keep their addresses, and selected rows outside the list match nothing.
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (!selected.count(static_cast<int32_t>(i))) kept.push_back(std::move(lines[i]));
  lines.swap(kept);
}

// The whole record is copied, script and receiver included. With DMX numbering a copy of channel 5
// gets channel 6, or 7 when the line is 16-bit; a line without a keyB keeps io_no_key, since
// adding to that marker would make a false key.
bool copy_line(t_editor_lines& lines, int32_t& current, bool dmx_numbering) {
  if (!in_rows(lines, current)) return false;
  auto copy = std::make_unique<t_eventmap>(*lines[static_cast<std::size_t>(current)]);
  if (dmx_numbering && copy->keyB != io_no_key) copy->keyB += channels_used(*copy);
  lines.insert(lines.begin() + current + 1, std::move(copy));
  ++current;
  return true;
}

void reindex_lines(t_editor_lines& lines, const t_row_set& selected,
                   const t_output_address_format& format, int32_t value_a, int32_t value_b) {
  // Sums are kept in 64 bits and clamped on storing, so a large start value with many rows cannot
  // wrap around.
  int64_t next = static_cast<int64_t>(value_b) + format.b.offset;
  const int64_t key_a = static_cast<int64_t>(value_a) + format.a.offset;
  for (int32_t row : selected) {
    if (!in_rows(lines, row)) continue;
    t_eventmap& line = *lines[static_cast<std::size_t>(row)];
    // Past 512 is kept as it is: the operator sees it in the list.
    line.keyA = static_cast<int32_t>(std::clamp<int64_t>(key_a, INT32_MIN, INT32_MAX));
    line.keyB = static_cast<int32_t>(std::clamp<int64_t>(next, INT32_MIN, INT32_MAX));
    // The step depends on the line just numbered: starting at 10, a 16-bit line followed by two
    // others gives 10, 12 and 13.
    next += channels_used(line);
  }
}

t_eventmap read_editor_line(const TiXmlElement& element) {
  t_eventmap line;
  read_mapline_numbers(element, line);
  // Clamping afterwards keeps a file's type within the editor's range: -3 becomes 0 and 99 becomes
  // the unnamed top type.
  line.type = std::clamp(line.type, 0, highest_editor_type);
  const char* receiver = element.Attribute("receiver");
  line.receiver = receiver ? from_bytes(receiver) : wxString();
  const char* script = element.Attribute("script");
  if (script && *script) line.script = decode_script_text(from_bytes(script));
  return line;
}

// Lines are inserted one at a time with the position advancing, which keeps file order: three
// lines read at position 2 land in rows 2, 3 and 4, and the line formerly in row 2 moves to row 5.
int32_t read_map_lines(const TiXmlElement& section, t_editor_lines& lines, int32_t position) {
  if (position == io_no_key) lines.clear();
  int32_t count = 0;
  std::size_t at = position == io_no_key ? lines.size() : static_cast<std::size_t>(std::max(position, 0));
  for (const TiXmlElement* e = section.FirstChildElement("iomapline"); e; e = e->NextSiblingElement()) {
    // A position past the end is pulled back to it, so the lines are appended instead of using an
    // invalid iterator.
    at = std::min(at, lines.size());
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), std::make_unique<t_eventmap>(read_editor_line(*e)));
    ++at;
    ++count;
  }
  return count;
}

bool script_text_convertible(const wxString& script) {
  if (script.empty()) return true;
  const std::string bytes = to_bytes(script);
  // No bytes from a text that is not empty means the conversion failed. Comparing the round trip
  // also catches characters that were replaced or lost on the way.
  return !bytes.empty() && from_bytes(bytes) == script;
}

std::unique_ptr<TiXmlElement> build_commit_element(const t_editor_lines& lines,
                                                   std::vector<int32_t>& bad_rows) {
  bad_rows.clear();
  // All lines are checked before anything is built, so the caller gets every offending row at once
  // and never a partly filled element.
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (!script_text_convertible(lines[i]->script) || !script_text_convertible(lines[i]->receiver))
      bad_rows.push_back(static_cast<int32_t>(i));
  if (!bad_rows.empty()) return nullptr;
  auto element = std::make_unique<TiXmlElement>("unused_vehicle");
  for (const auto& line : lines) write_mapline(*line, *element);
  return element;
}

wxString html_escape(const wxString& text) {
  wxString out;
  out.reserve(text.length());
  // Each source character is looked at once, so the ampersand of an inserted entity is not escaped
  // again: a<b becomes a&lt;b.
  for (wxUniChar c : text) {
    switch (c.GetValue()) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

wxString event_map_html(const t_editor_lines& lines, const t_key_text& key_text) {
  wxString html =
      "<table border=\"1\" width=\"100%\" style=\"border-collapse: collapse; border: solid;\">"
      "<colgroup><col width=\"1*\"><col width=\"1*\"><col width=\"1*\"><col width=\"4*\"></colgroup>\n"
      "<tr> <th>Action</th> <th>Receiver</th> <th>Type</th> <th>Comment</th></tr>";
  for (const auto& owned : lines) {
    const t_eventmap& line = *owned;
    html += "<tr>\n";
    html += "<td>" + html_escape(key_text(line.keyA, line.keyB)) + "</td>";
    html += "<td>" + html_escape(line.receiver) + "</td>";
    // A type without a name (14, or one a hand-edited file gives) shows none.
    html += "<td>" + html_escape(io_action_name(line.type)) + "</td>";
    html += "<td>  </td>";
    html += "</tr>\n";
  }
  html += "</table>\n";
  return html;
}

bool write_event_map_html(const wxString& path, const wxString& document) {
  const std::string bytes = to_bytes(document);
  // Checked before the file is opened, because opening for writing would already have emptied an
  // existing file.
  if (bytes.empty() && !document.empty()) return false;
  wxLogNull quiet;  // the caller reports the failure
  wxFFile file;
  if (!file.Open(path, "wb")) return false;
  const bool written = file.Write(bytes.data(), bytes.size()) == bytes.size();
  // Close runs even after a short write, and its result counts because buffered bytes may only
  // reach the disk then.
  return file.Close() && written;
}
