#pragma once
#include <wx/string.h>

class zvr_playlist;

// "Print Playlist": the playlist as HTML tables, one per container, one row
// per cue (the row comment on grey 727272, then each cell's comment on the
// cell's colour). Every text is escaped, so a comment cannot change the
// page. No html or body element; "\n" line ends.
wxString playlist_print_html(const zvr_playlist& playlist);
// "<", ">", "&", '"' and "'" as character references.
wxString html_escaped(const wxString& text);
// "%06X" of the colour's components times 255, truncated.
wxString html_colour_digits(float red, float green, float blue);
// Writes the text as UTF-8 without a byte-order mark, whole or not at all.
bool write_playlist_print(const wxString& path, const wxString& html);
// The same page laid out by the toolkit's printing framework as a PostScript
// file, ready for a printer; whole or not at all. Main thread.
bool write_playlist_postscript(const wxString& path, const wxString& html);
// The command: the save dialog ("HTML File", "ZorvanderPlaylist.htm"), then
// the file: HTML, or PostScript for a name ending in ".ps". A file that
// cannot be written is reported (S071). Main thread.
void playlist_print_command(const zvr_playlist& playlist);
