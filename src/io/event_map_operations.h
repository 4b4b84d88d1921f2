#pragma once
// What the map editor does to its list of lines, apart from any window: the
// buttons under the event list work through these, and so do the tests.
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <vector>

#include <wx/string.h>

#include "io/io_mapline.h"

class TiXmlElement;
class zvr_iobase;

// Row numbers selected in the event list, ascending.
using t_row_set = std::set<int32_t>;

// The editor's lines: row n shows *lines[n]. The list rows carry the
// records' addresses, so operations move the owners, never the records.
using t_editor_lines = std::vector<std::unique_ptr<t_eventmap>>;

// The key text a device shows for a key pair.
using t_key_text = std::function<wxString(int32_t keyA, int32_t keyB)>;

// One key of the re-index dialog: the spin control's range and first value,
// and what is added to the typed value to make the key.
struct t_address_range {
  int32_t minimum = 0;
  int32_t maximum = 0;
  int32_t initial = 0;
  int32_t offset = 0;
};

// How a device that supports re-indexing numbers its keys.
struct t_output_address_format {
  wxString label_a;
  wxString label_b;
  t_address_range a;
  t_address_range b;
};

// The device's format; false when it does not support re-indexing. The DMX
// device's universe is typed from 1 but keyed from 0.
bool query_output_address_format(zvr_iobase& device, t_output_address_format& format);

// Moves the selected rows one step (-1 up, +1 down) as a block, visiting
// from the leading edge; when the leading row is at the edge nothing moves.
// Returns the selection after the move.
t_row_set move_selected_lines(t_editor_lines& lines, const t_row_set& selected, int32_t step);

// A new line right after the current one, or at the end when there is no
// current row; returns the new line's row.
int32_t add_line(t_editor_lines& lines, int32_t current);

// Keeps the lines whose rows are not selected, in order.
void delete_selected_lines(t_editor_lines& lines, const t_row_set& selected);

// Duplicates the current line right below it; on the DMX device the copy
// moves to the next free channel (two on for a 16-bit line). False, and
// nothing changed, without a current row; otherwise current is the copy's row.
bool copy_line(t_editor_lines& lines, int32_t& current, bool dmx_numbering);

// Gives the selected lines, in row order, keyA := value_a + offset and
// consecutive keyB from value_b + offset (a 16-bit line takes two).
void reindex_lines(t_editor_lines& lines, const t_row_set& selected,
                   const t_output_address_format& format, int32_t value_a, int32_t value_b);

// The line of a map section's "iomapline" element as the editor holds it:
// missing attributes keep the new-line values, the receiver is empty when
// missing, the type is held within 0..14.
t_eventmap read_editor_line(const TiXmlElement& element);

// Reads a map section's lines into lines: position io_no_key replaces them,
// any other position inserts them there in file order. Returns the count read.
int32_t read_map_lines(const TiXmlElement& section, t_editor_lines& lines, int32_t position);

// The element handed to the device on commit: "unused_vehicle" with one
// "iomapline" per line. A script or receiver the file's encoding cannot
// hold is not written empty: no element is built (null) and the offending
// rows are returned in bad_rows.
std::unique_ptr<TiXmlElement> build_commit_element(const t_editor_lines& lines,
                                                   std::vector<int32_t>& bad_rows);

// Whether a text survives the trip to the file's bytes and back.
bool script_text_convertible(const wxString& script);

// Text made safe for an HTML page: & < > " ' as entities.
wxString html_escape(const wxString& text);

// The table the "Save HTML" button writes, every text escaped.
wxString event_map_html(const t_editor_lines& lines, const t_key_text& key_text);

// Writes the document as UTF-8 with line feeds; false when the file cannot
// be opened or written.
bool write_event_map_html(const wxString& path, const wxString& document);
