#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/swf_player_actions.h"
#include "platform/swf_player_bitmap.h"
#include "platform/swf_player_header.h"
#include "platform/swf_player_morph.h"
#include "platform/swf_player_shape.h"
#include "platform/swf_player_tessellate.h"
#include "platform/swf_player_text.h"

namespace zvr_platform {
namespace swf {

// One change of the display list, as a placement tag gives it.
struct display_command {
  enum class kind : uint8_t { place, remove };
  kind what = kind::place;
  uint16_t depth = 0;
  bool move = false;  // changes what is at the depth; else puts a new object there
  bool has_character = false;
  uint16_t character = 0;
  bool has_matrix = false;
  matrix placement;
  bool has_color_transform = false;
  color_transform colours;
  uint16_t clip_depth = 0;  // a mask of the depths above it up to this one
  bool has_ratio = false;
  uint16_t ratio = 0;  // of a morph shape: 0 its start, 65535 its end
};

// One frame of a timeline: the display-list changes that lead up to its
// ShowFrame, then the actions that run once it shows.
struct frame {
  std::vector<display_command> commands;
  std::vector<action> actions;
};

// The main movie's timeline, or a sprite's.
struct timeline {
  std::vector<frame> frames;  // at least one
  std::map<std::string, int> labels;
};

// The first tag of a kind the player does not draw or carry out, or the
// first use of a feature of a tag it leaves out (`detail` says which).
struct unsupported_tag {
  int code = 0;
  std::size_t offset = 0;  // of the tag in the movie's uncompressed bytes
  std::string detail;      // empty: the whole tag
};

// A parsed movie: its header, the characters it defines, its background
// and its main timeline.
struct movie_definition {
  movie_header header;
  bool has_background = false;
  rgba background;
  std::map<uint16_t, shape> shapes;
  std::map<uint16_t, morph_shape> morphs;
  bitmap_table bitmaps;
  std::map<uint16_t, font> fonts;
  std::map<uint16_t, static_text> texts;
  std::map<uint16_t, std::shared_ptr<const timeline>> sprites;
  timeline root;
  std::vector<unsupported_tag> unsupported;  // in the order met
};

// Caps of the tag walk; what lies past them is not read.
constexpr std::size_t max_frames = 65535;
constexpr std::size_t max_display_commands = 1u << 20;
constexpr std::size_t max_movie_edges = 1u << 21;
constexpr std::size_t max_movie_pixels = 64u << 20;  // of all its bitmaps

// The name of a tag code ("DefineMorphShape"), or "unknown".
const char* tag_name(int code);

// Walks the tags of a movie's bytes (uncompressed, header included): shapes,
// morph shapes, bitmaps, fonts, static text and text fields in embedded fonts,
// sprites with their own timelines, buttons (their up state, as sprites),
// SetBackgroundColor, PlaceObject 1 to 3, RemoveObject 1 and 2, FrameLabel,
// DoAction and ShowFrame. Tags that change nothing shown are stepped over;
// the first of each other kind is noted in `unsupported`. A tag cut short
// ends the walk. Null when the header cannot be read.
std::shared_ptr<const movie_definition> load_movie(const uint8_t* data, std::size_t size);

// Reads the file through the registered opener and loads it; null when there
// is no opener, the file cannot be opened or is no movie.
std::shared_ptr<const movie_definition> create_movie(const char* path);

}  // namespace swf
}  // namespace zvr_platform
