#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include <wx/string.h>

class TiXmlDocument;
class TiXmlElement;
class zvr_playlistcontainer;

// A ".zvrplaylist" document read through and checked before anything of the
// playlist changes. Cell elements stay in the document (the cells read them
// themselves), so the document must outlive these records.

struct t_playlist_file_column {
  bool has_width = false;
  double width = 0.0;
  std::vector<const TiXmlElement*> cells;  // every child element, in cue order
};

struct t_playlist_file_comment {
  wxString text;
  bool has_width = false;  // "RowCommentWidth", read from the first comment only
  double width = 0.0;
};

struct t_playlist_file_container {
  std::vector<t_playlist_file_column> columns;
  std::vector<t_playlist_file_comment> comments;
  std::size_t longest_column() const;
};

// One cue ("playlistelement") of the older layout; missing numbers read as 0.
struct t_playlist_file_cue {
  wxString keystone_file;
  wxString io_command;
  wxString play_mode;
  wxString title;
  int32_t fade_in = 0;
  int32_t fade_out = 0;
  int32_t preload_number = 0;
  int32_t crossfade = 0;
  int32_t crossfade_manual = 0;
};

enum class t_playlist_file_layout {
  no_containers,  // a root of neither layout: nothing to load
  current,
  older,
};

struct t_playlist_file_contents {
  int32_t version = 0;  // "ZorvanderPlaylistVersion2"; 0 when missing
  t_playlist_file_layout layout = t_playlist_file_layout::no_containers;
  std::vector<t_playlist_file_container> containers;         // current layout
  std::vector<std::vector<t_playlist_file_cue>> older_containers;  // older layout
};

// Bounds that keep a small file from asking for a huge grid.
inline constexpr std::size_t playlist_file_max_containers = 256;
inline constexpr std::size_t playlist_file_max_columns = 1024;
inline constexpr std::size_t playlist_file_max_cues = 65536;
// A cell is a widget of its own (about 10 KB with its editor state): 16384 of
// them (4 columns of 4096 cues) hold about 160 MB.
inline constexpr std::size_t playlist_file_max_cells = 16384;  // per load, all containers
inline constexpr double playlist_file_max_width = 1000.0;

// False with the reason when the document is no playlist or holds a value
// of the wrong form.
bool read_playlist_document(const TiXmlDocument& document, t_playlist_file_contents& contents, wxString& why);

// Puts one container's columns, cells and row comments into c from
// (column, cue); insert false first empties c and also takes the comment
// column's width. Every row below the resulting cue count ends with a cell in
// every column and a row comment.
void apply_playlist_file_container(zvr_playlistcontainer& c, const t_playlist_file_container& contents, bool insert,
                                   int32_t column, int32_t cue);

// Columns of a container of the older layout: "cols" under
// "/windows/misc/playlistgrid", at least 3, at most the column bound.
int32_t playlist_file_older_columns();

// Fills an emptied container with the cues of the older layout.
void apply_playlist_file_older(zvr_playlistcontainer& c, const std::vector<t_playlist_file_cue>& cues);
