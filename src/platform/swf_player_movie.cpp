// The tag walk into a movie definition.
#include "platform/swf_player_movie.h"

#include <set>
#include <utility>

#include "platform/swf_player_bytes.h"
#include "platform/swf_player_file.h"

namespace zvr_platform {
namespace swf {

namespace {

enum tag_code : int {
  tag_end = 0,
  tag_show_frame = 1,
  tag_define_shape = 2,
  tag_place_object = 4,
  tag_remove_object = 5,
  tag_define_bits = 6,
  tag_jpeg_tables = 8,
  tag_set_background_color = 9,
  tag_define_font = 10,
  tag_define_text = 11,
  tag_do_action = 12,
  tag_define_lossless = 20,
  tag_define_jpeg2 = 21,
  tag_define_shape2 = 22,
  tag_place_object2 = 26,
  tag_remove_object2 = 28,
  tag_define_shape3 = 32,
  tag_define_text2 = 33,
  tag_define_jpeg3 = 35,
  tag_define_lossless2 = 36,
  tag_define_sprite = 39,
  tag_frame_label = 43,
  tag_define_font2 = 48,
  tag_place_object3 = 70,
  tag_define_font3 = 75,
  tag_define_shape4 = 83,
  tag_define_jpeg4 = 90,
  tag_define_button = 7,
  tag_define_button2 = 34,
  tag_define_edit_text = 37,
  tag_define_morph_shape = 46,
  tag_define_morph_shape2 = 84,
};

// Tags that change nothing the player shows: never noted.
bool changes_nothing_shown(int code) {
  switch (code) {
    case 3:   // FreeCharacter
    case 23:  // DefineButtonCxform: for DefineButton's states, drawn without it
    case 13:  // DefineFontInfo
    case 24:  // Protect
    case 41:  // ProductInfo
    case 56:  // ExportAssets
    case 58:  // EnableDebugger
    case 62:  // DefineFontInfo2
    case 63:  // DebugID
    case 64:  // EnableDebugger2
    case 65:  // ScriptLimits
    case 66:  // SetTabIndex
    case 69:  // FileAttributes
    case 73:  // DefineFontAlignZones
    case 74:  // CSMTextSettings
    case 76:  // SymbolClass
    case 77:  // Metadata
    case 86:  // DefineSceneAndFrameLabelData
    case 88:  // DefineFontName
      return true;
    default:
      return false;
  }
}

// What the walk carries from tag to tag.
struct walk {
  walk(movie_definition& movie, const uint8_t* start) : movie(movie), start(start) {}
  movie_definition& movie;
  const uint8_t* start;  // of the movie's bytes, for the offsets noted
  std::vector<uint8_t> jpeg_tables;
  std::size_t commands = 0;  // of every timeline
  std::size_t frames = 0;    // of every timeline
  std::size_t edges = 0;
  std::size_t pixels = 0;
  std::set<std::pair<int, std::string>> noted;

  // Notes each pair of code and detail once, at the first tag that shows it: a hundred
  // PlaceObject2 tags with filters leave one entry. `tag` must point into the bytes that `start`
  // begins, or the offset means nothing.
  void note(int code, const uint8_t* tag, std::string detail = {}) {
    if (!noted.insert({code, detail}).second) return;
    movie.unsupported.push_back({code, static_cast<std::size_t>(tag - start), std::move(detail)});
  }
  // Reaching either limit ends the walk; what was read up to then stays and plays.
  bool full() const { return commands >= max_display_commands || frames >= max_frames; }
};

// PlaceObject2 (flags at the body's start) and PlaceObject3 (a second flag
// byte and a class name).
bool read_place_object23(walk& w, const uint8_t* tag, const uint8_t* body, std::size_t size, bool third,
                         display_command& out) {
  // The fields have no lengths of their own and follow each other in a fixed order, present only
  // if their flag is set. Each has to be read in this order, wanted or not, or the later ones come
  // out wrong.
  byte_reader reader(body, size);
  const uint8_t flags = reader.u8();
  // Zero for PlaceObject2, so the tests on it below are false without asking for the tag again.
  const uint8_t more = third ? reader.u8() : 0;
  out.what = display_command::kind::place;
  out.move = flags & 0x01;
  out.has_character = flags & 0x02;
  out.has_matrix = flags & 0x04;
  out.has_color_transform = flags & 0x08;
  out.depth = reader.u16();
  // The name is read only to get past it. It is there when its own flag is set, or when the image
  // flag comes together with a character.
  if (third && ((more & 0x08) || ((more & 0x10) && out.has_character))) reader.string();  // class name
  if (out.has_character) out.character = reader.u16();
  if (out.has_matrix) out.placement = read_matrix(reader);
  if (out.has_color_transform) out.colours = read_color_transform(reader, true);
  out.has_ratio = (flags & 0x10) != 0;
  if (out.has_ratio) out.ratio = reader.u16();
  if (flags & 0x20) reader.string();  // instance name
  if (flags & 0x40) out.clip_depth = reader.u16();
  // One check covers all reads above. It stands before the notes, so a tag that is cut short
  // leaves neither a command nor a note.
  if (!reader.ok()) return false;
  const int code = third ? tag_place_object3 : tag_place_object2;
  if (flags & 0x80) w.note(code, tag, "clip event actions");
  if (more & 0x01) w.note(code, tag, "filters");
  if (more & 0x02) w.note(code, tag, "blend modes");
  return true;
}

// The oldest form has no flags: character, depth and matrix are always there, and a colour
// transform follows only if bytes are left after the matrix.
bool read_place_object(const uint8_t* body, std::size_t size, display_command& out) {
  byte_reader reader(body, size);
  out.what = display_command::kind::place;
  out.has_character = true;
  out.character = reader.u16();
  out.depth = reader.u16();
  out.has_matrix = true;
  out.placement = read_matrix(reader);
  if (reader.ok() && reader.remaining() > 0) {
    out.has_color_transform = true;
    out.colours = read_color_transform(reader, false);
  }
  return reader.ok();
}

void define_sprite(walk& w, const uint8_t* tag, const uint8_t* body, std::size_t size);

// A button as a one-frame timeline of its up state: it shows as a sprite
// that stands. Its other states and its actions wait for a pointer the
// player does not follow.
void define_button(walk& w, int code, const uint8_t* tag, const uint8_t* body, std::size_t size) {
  // The records follow one another until a zero flag byte. A body that ends without one also stops
  // the loop, and the records read whole so far are kept.
  byte_reader reader(body, size);
  const uint16_t id = reader.u16();
  const bool second = code == 34;
  // DefineButton2 has these two fields in front of the records. Neither is used, but the first
  // record begins only after them.
  if (second) {
    reader.u8();   // track as menu
    reader.u16();  // action offset
  }
  frame up;
  for (;;) {
    const uint8_t flags = reader.u8();
    if (!reader.ok() || flags == 0) break;
    display_command c;
    c.has_character = true;
    c.character = reader.u16();
    c.depth = reader.u16();
    c.has_matrix = true;
    c.placement = read_matrix(reader);
    if (second) {
      c.has_color_transform = true;
      c.colours = read_color_transform(reader, true);
    }
    if (second && (flags & 0x10)) {
      // Filters cannot be stepped over without reading them: the rest goes.
      w.note(code, tag, "filters");
      break;
    }
    if (second && (flags & 0x20)) reader.u8();  // blend mode
    if (!reader.ok()) break;
    // Bit 0 marks the up state. Records of other states were still read in full above, because
    // that is the only way to reach the next record.
    if ((flags & 0x01) && up.commands.size() < 256) up.commands.push_back(c);
  }
  w.note(code, tag, "over and down states and button actions");
  auto button = std::make_shared<timeline>();
  button->frames.push_back(std::move(up));
  // Stored among the sprites, so make_sprite finds a button like any sprite. With one frame and no
  // actions it never steps on.
  w.movie.sprites[id] = std::move(button);
}

// Tags of a timeline: the movie's own or a sprite's. False: not one of them.
bool timeline_tag(walk& w, int code, const uint8_t* tag, const uint8_t* body, std::size_t length, timeline& into,
                  frame& pending) {
  display_command command;
  switch (code) {
    case tag_show_frame:
      // The frame collected so far is moved out, so `pending` is set to a new one rather than used
      // on in its moved-from state.
      into.frames.push_back(std::move(pending));
      pending = frame();
      ++w.frames;
      return true;
    case tag_place_object2:
    case tag_place_object3:
      // A placement that cannot be read is dropped alone. The tag still counts as handled, so the
      // walk goes on with the next one.
      if (read_place_object23(w, tag, body, length, code == tag_place_object3, command)) {
        pending.commands.push_back(command);
        ++w.commands;
      }
      return true;
    case tag_place_object:
      if (read_place_object(body, length, command)) {
        pending.commands.push_back(command);
        ++w.commands;
      }
      return true;
    case tag_remove_object2:
    case tag_remove_object: {
      byte_reader fields(body, length);
      // The older tag names the character before the depth. The depth alone decides what is
      // removed, but the id has to be stepped over to reach it.
      if (code == tag_remove_object) fields.u16();  // the character id
      command.what = display_command::kind::remove;
      command.depth = fields.u16();
      if (fields.ok()) {
        pending.commands.push_back(command);
        ++w.commands;
      }
      return true;
    }
    case tag_frame_label: {
      byte_reader fields(body, length);
      // A label belongs to the frame being collected, whose index is the number of frames
      // finished: after three ShowFrame tags it is 3.
      const std::string label = fields.string();
      // The first frame of a name keeps it.
      if (!label.empty()) into.labels.emplace(label, static_cast<int>(into.frames.size()));
      return true;
    }
    case tag_do_action: {
      action_list list = parse_actions(body, length);
      if (list.skipped_some) w.note(code, tag, "actions other than stop, play and goto");
      // Appended, so several DoAction tags in one frame run as one list in file order.
      for (action& a : list.actions) pending.actions.push_back(std::move(a));
      return true;
    }
    default:
      return false;
  }
}

// The tags from the reader's position to End or the reader's end into `into`;
// definitions are read only on the movie's own timeline.
void walk_tags(walk& w, byte_reader& reader, timeline& into, bool own) {
  frame pending;
  while (reader.remaining() >= 2) {
    const uint8_t* tag = reader.here();
    // The low six bits are the length and the rest is the code: 0x0243 is code 9 with 3 bytes. A
    // length of 63 means that the real one follows in 32 bits.
    const uint16_t code_and_length = reader.u16();
    const int code = code_and_length >> 6;
    std::size_t length = code_and_length & 0x3F;
    if (length == 0x3F) length = reader.u32();
    // Everything below relies on this check: `body` and `length` then describe bytes that are
    // really there.
    if (!reader.ok() || length > reader.remaining()) break;  // cut short
    const uint8_t* body = reader.here();
    // The main reader moves past the tag before it is handled, and each tag is read from its own
    // body. A parser that stops early or fails cannot put the walk out of step.
    reader.skip(length);
    if (code == tag_end) break;
    if (timeline_tag(w, code, tag, body, length, into, pending)) {
      if (w.full()) break;
      continue;
    }
    if (!own) {
      // Inside a sprite, definitions are only noted. The movie-wide tables are filled from the
      // main timeline alone.
      if (!changes_nothing_shown(code)) w.note(code, tag, "inside a sprite");
      continue;
    }
    movie_definition& movie = w.movie;
    switch (code) {
      case tag_set_background_color: {
        byte_reader colour(body, length);
        const rgba c = read_colour(colour, false);
        // Both fields are set only after a full read, so a short tag leaves an earlier background
        // as it was.
        if (colour.ok()) {
          movie.has_background = true;
          movie.background = c;
        }
        break;
      }
      case tag_define_shape:
      case tag_define_shape2:
      case tag_define_shape3:
      case tag_define_shape4: {
        shape parsed;
        // A broken shape is left out; the rest of the movie still plays.
        if (parse_shape(body, length, code, parsed) && w.edges + parsed.edges.size() <= max_movie_edges) {
          // Counted only once the shape is accepted, so a refused one uses up nothing and a
          // smaller one later may still fit. A later definition with the same id replaces the
          // earlier one.
          w.edges += parsed.edges.size();
          const uint16_t id = parsed.id;
          movie.shapes[id] = std::move(parsed);
        }
        break;
      }
      case tag_define_morph_shape:
      case tag_define_morph_shape2: {
        morph_shape parsed;
        if (parse_morph_shape(body, length, code, parsed) &&
            w.edges + parsed.start_edges.size() + parsed.end_edges.size() <= max_movie_edges) {
          w.edges += parsed.start_edges.size() + parsed.end_edges.size();
          const uint16_t id = parsed.id;
          movie.morphs[id] = std::move(parsed);
        }
        break;
      }
      case tag_jpeg_tables:
        // Kept for the bitmaps that follow. A bitmap that comes before this tag is decoded with an
        // empty table, and a second such tag replaces the first.
        w.jpeg_tables.assign(body, body + length);
        break;
      case tag_define_bits:
      case tag_define_jpeg2:
      case tag_define_jpeg3:
      case tag_define_jpeg4:
      case tag_define_lossless:
      case tag_define_lossless2: {
        // The id takes the first two bytes, low byte first: 05 01 is 261. Without this check the
        // reads below could pass the body's end, and length - 2 would wrap around.
        if (length < 2) break;
        const uint16_t id = static_cast<uint16_t>(body[0] | (body[1] << 8));
        auto decoded = std::make_shared<bitmap>();
        if (!decode_bitmap(code, body + 2, length - 2, w.jpeg_tables, *decoded)) {
          w.note(code, tag, "a bitmap that cannot be decoded");
          break;
        }
        // One factor is widened first, so the product is formed in size_t and not in a narrower
        // type.
        const std::size_t pixels = static_cast<std::size_t>(decoded->width) * decoded->height;
        if (w.pixels + pixels > max_movie_pixels) break;
        w.pixels += pixels;
        movie.bitmaps[id] = std::move(decoded);
        break;
      }
      case tag_define_font:
      case tag_define_font2:
      case tag_define_font3: {
        font parsed;
        if (parse_font(body, length, code, parsed)) {
          // Glyph outlines count toward the same total as the edges of shapes and morphs.
          for (const shape& g : parsed.glyphs) w.edges += g.edges.size();
          if (w.edges > max_movie_edges) break;
          const uint16_t id = parsed.id;
          movie.fonts[id] = std::move(parsed);
        }
        break;
      }
      case tag_define_text:
      case tag_define_text2: {
        static_text parsed;
        if (parse_text(body, length, code, parsed)) {
          const uint16_t id = parsed.id;
          movie.texts[id] = std::move(parsed);
        }
        break;
      }
      case tag_define_edit_text: {
        static_text parsed;
        // The field is laid out at once, with the fonts read so far, so its font has to be defined
        // earlier in the file than the field.
        const text_field_problem problem = parse_text_field(body, length, movie.fonts, movie.header.version >= 6, parsed);
        if (problem == text_field_problem::device_font) w.note(code, tag, "text in a device font");
        if (problem != text_field_problem::none) break;
        const uint16_t id = parsed.id;
        movie.texts[id] = std::move(parsed);
        break;
      }
      case tag_define_sprite:
        define_sprite(w, tag, body, length);
        break;
      case tag_define_button:
      case tag_define_button2:
        define_button(w, code, tag, body, length);
        break;
      default:
        // Tags known to change the picture or sound but not handled here, and codes not known at
        // all, end up in the movie's list of unsupported tags.
        if (!changes_nothing_shown(code)) w.note(code, tag);
        break;
    }
    // Needed besides the check after timeline tags: a sprite's own walk adds to the same totals
    // and may have reached a limit.
    if (w.full()) break;
  }
  // Changes after the last ShowFrame still make a frame; a timeline has one at least.
  if (!pending.commands.empty() || !pending.actions.empty() || into.frames.empty())
    into.frames.push_back(std::move(pending));
}

void define_sprite(walk& w, const uint8_t*, const uint8_t* body, std::size_t size) {
  byte_reader reader(body, size);
  const uint16_t id = reader.u16();
  // Read to get past it. The timeline's length comes from the frames found, so a wrong count in
  // the file does no harm.
  reader.u16();  // its frame count: the ShowFrames count
  if (!reader.ok()) return;
  auto sprite = std::make_shared<timeline>();
  walk_tags(w, reader, *sprite, false);
  // Stored under its id only when its walk is done. A sprite whose body breaks off keeps the
  // frames read until then, and has one at least.
  w.movie.sprites[id] = std::move(sprite);
}

}  // namespace

// Also names tags the player does not handle, so that notes about them can be shown readably. The
// result is a string literal: never null, and not to be freed.
const char* tag_name(int code) {
  static const std::pair<int, const char*> names[] = {
      {0, "End"}, {1, "ShowFrame"}, {2, "DefineShape"}, {4, "PlaceObject"}, {5, "RemoveObject"},
      {6, "DefineBits"}, {7, "DefineButton"}, {8, "JPEGTables"}, {9, "SetBackgroundColor"}, {10, "DefineFont"},
      {11, "DefineText"}, {12, "DoAction"}, {14, "DefineSound"}, {15, "StartSound"}, {17, "DefineButtonSound"},
      {18, "SoundStreamHead"}, {19, "SoundStreamBlock"}, {20, "DefineBitsLossless"}, {21, "DefineBitsJPEG2"},
      {22, "DefineShape2"}, {23, "DefineButtonCxform"}, {26, "PlaceObject2"}, {28, "RemoveObject2"},
      {32, "DefineShape3"}, {33, "DefineText2"}, {34, "DefineButton2"}, {35, "DefineBitsJPEG3"},
      {36, "DefineBitsLossless2"}, {37, "DefineEditText"}, {39, "DefineSprite"}, {43, "FrameLabel"},
      {45, "SoundStreamHead2"}, {46, "DefineMorphShape"}, {48, "DefineFont2"}, {57, "ImportAssets"},
      {59, "DoInitAction"}, {60, "DefineVideoStream"}, {61, "VideoFrame"}, {70, "PlaceObject3"},
      {71, "ImportAssets2"}, {75, "DefineFont3"}, {78, "DefineScalingGrid"}, {82, "DoABC"}, {83, "DefineShape4"},
      {84, "DefineMorphShape2"}, {87, "DefineBinaryData"}, {89, "StartSound2"}, {90, "DefineBitsJPEG4"},
      {91, "DefineFont4"},
  };
  for (const auto& [c, name] : names)
    if (c == code) return name;
  return "unknown";
}

// Null only for a bad header. A movie that is cut short later still comes back with everything
// read before the break, and its unsupported list tells what was passed over.
std::shared_ptr<const movie_definition> load_movie(const uint8_t* data, std::size_t size) {
  auto movie = std::make_shared<movie_definition>();
  if (!parse_header(data, size, movie->header)) return nullptr;
  walk w(*movie, data);
  // The subtraction depends on parse_header having succeeded, which means that the header, and so
  // tags_offset, lies within the data.
  byte_reader reader(data + movie->header.tags_offset, size - movie->header.tags_offset);
  walk_tags(w, reader, movie->root, true);
  return movie;
}

std::shared_ptr<const movie_definition> create_movie(const char* path) {
  const std::unique_ptr<file> source = open_file(path);
  if (!source || source->error() != 0) return nullptr;
  // These bytes are released when this function returns, so nothing in the definition may point
  // into them.
  const std::vector<uint8_t> bytes = read_movie_bytes(*source, false);
  if (bytes.empty()) {
    log_message(true, "cannot read the movie");
    return nullptr;
  }
  return load_movie(bytes.data(), bytes.size());
}

}  // namespace swf
}  // namespace zvr_platform
