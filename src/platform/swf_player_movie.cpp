// The tag walk into a movie definition, and the playing instance.
#include "platform/swf_player_movie.h"

#include <algorithm>
#include <cmath>

#include "platform/swf_player_bytes.h"
#include "platform/swf_player_file.h"
#include "platform/swf_player_render.h"

namespace zvr_platform {
namespace swf {

namespace {

enum tag_code : int {
  tag_end = 0,
  tag_show_frame = 1,
  tag_define_shape = 2,
  tag_place_object = 4,
  tag_remove_object = 5,
  tag_set_background_color = 9,
  tag_define_shape2 = 22,
  tag_place_object2 = 26,
  tag_remove_object2 = 28,
  tag_define_shape3 = 32,
};

// The rate a movie without one (rate 0) plays at.
constexpr double k_fallback_fps = 1.0;

bool read_place_object2(const uint8_t* body, std::size_t size, display_command& out) {
  byte_reader reader(body, size);
  const uint8_t flags = reader.u8();
  out.what = display_command::kind::place;
  out.move = flags & 0x01;
  out.has_character = flags & 0x02;
  out.has_matrix = flags & 0x04;
  out.has_color_transform = flags & 0x08;
  out.depth = reader.u16();
  if (out.has_character) out.character = reader.u16();
  if (out.has_matrix) out.placement = read_matrix(reader);
  if (out.has_color_transform) out.colours = read_color_transform(reader, true);
  // Ratio, name, clip depth and clip actions change nothing drawn here.
  return reader.ok();
}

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

}  // namespace

std::shared_ptr<const movie_definition> load_movie(const uint8_t* data, std::size_t size) {
  auto movie = std::make_shared<movie_definition>();
  if (!parse_header(data, size, movie->header)) return nullptr;
  byte_reader reader(data + movie->header.tags_offset, size - movie->header.tags_offset);
  std::vector<display_command> pending;
  std::size_t committed = 0;  // commands of the finished frames
  std::size_t edges = 0;
  while (reader.remaining() >= 2) {
    const uint16_t code_and_length = reader.u16();
    const int code = code_and_length >> 6;
    std::size_t length = code_and_length & 0x3F;
    if (length == 0x3F) length = reader.u32();
    if (!reader.ok() || length > reader.remaining()) break;  // cut short
    const uint8_t* body = reader.here();
    reader.skip(length);
    if (code == tag_end) break;
    display_command command;
    switch (code) {
      case tag_show_frame:
        committed += pending.size();
        movie->frames.push_back(std::move(pending));
        pending.clear();
        break;
      case tag_set_background_color: {
        byte_reader colour(body, length);
        const rgba c = read_colour(colour, false);
        if (colour.ok()) {
          movie->has_background = true;
          movie->background = c;
        }
        break;
      }
      case tag_define_shape:
      case tag_define_shape2:
      case tag_define_shape3: {
        shape parsed;
        // A broken shape is left out; the rest of the movie still plays.
        if (parse_shape(body, length, code, parsed) && edges + parsed.edges.size() <= max_movie_edges) {
          edges += parsed.edges.size();
          const uint16_t id = parsed.id;
          movie->shapes[id] = std::move(parsed);
        }
        break;
      }
      case tag_place_object2:
        if (read_place_object2(body, length, command)) pending.push_back(command);
        break;
      case tag_place_object:
        if (read_place_object(body, length, command)) pending.push_back(command);
        break;
      case tag_remove_object2:
      case tag_remove_object: {
        byte_reader fields(body, length);
        if (code == tag_remove_object) fields.u16();  // the character id
        command.what = display_command::kind::remove;
        command.depth = fields.u16();
        if (fields.ok()) pending.push_back(command);
        break;
      }
      default:
        break;
    }
    if (committed + pending.size() >= max_display_commands) break;
    if (movie->frames.size() >= max_frames) break;
  }
  // Changes after the last ShowFrame still make a frame; a movie has one at least.
  if (!pending.empty() || movie->frames.empty()) movie->frames.push_back(std::move(pending));
  return movie;
}

std::shared_ptr<const movie_definition> create_movie(const char* path) {
  const std::unique_ptr<file> source = open_file(path);
  if (!source || source->error() != 0) return nullptr;
  const std::vector<uint8_t> bytes = read_movie_bytes(*source, false);
  if (bytes.empty()) {
    log_message(true, "cannot read the movie");
    return nullptr;
  }
  return load_movie(bytes.data(), bytes.size());
}

movie_instance::movie_instance(std::shared_ptr<const movie_definition> definition)
    : definition_(std::move(definition)) {
  apply_frame(0);
}

void movie_instance::apply_frame(std::size_t frame) {
  for (const display_command& c : definition_->frames[frame]) {
    if (c.what == display_command::kind::remove) {
      display_list_.erase(c.depth);
      continue;
    }
    const auto found = display_list_.find(c.depth);
    if (c.move) {
      // Moving a depth that holds nothing places nothing.
      if (found == display_list_.end()) continue;
      placed_object& object = found->second;
      if (c.has_character) object.character = c.character;
      if (c.has_matrix) object.placement = c.placement;
      if (c.has_color_transform) object.colours = c.colours;
      continue;
    }
    if (!c.has_character) continue;
    placed_object object;
    object.character = c.character;
    if (c.has_matrix) object.placement = c.placement;
    if (c.has_color_transform) object.colours = c.colours;
    display_list_[c.depth] = object;
  }
}

void movie_instance::rebuild_to(std::size_t frame) {
  if (frame < static_cast<std::size_t>(frame_) || frame == 0) {
    display_list_.clear();
    apply_frame(0);
    frame_ = 0;
  }
  while (static_cast<std::size_t>(frame_) < frame) apply_frame(static_cast<std::size_t>(++frame_));
}

void movie_instance::goto_frame(int frame) {
  const int last = frame_total() - 1;
  rebuild_to(static_cast<std::size_t>(std::clamp(frame, 0, last)));
  playing_ = false;
  clock_ = 0.0;
}

void movie_instance::advance(double seconds) {
  if (!playing_ || !std::isfinite(seconds) || seconds <= 0.0) return;
  const double fps = definition_->header.rate > 0 ? definition_->header.rate / 256.0 : k_fallback_fps;
  const double frame_seconds = 1.0 / fps;
  clock_ += seconds;
  double steps = std::floor(clock_ / frame_seconds);
  clock_ -= steps * frame_seconds;
  if (clock_ < 0.0) clock_ = 0.0;
  const double total = frame_total();
  // Whole rounds of the timeline change nothing but the wrap note.
  if (steps > total) {
    looped_ = true;
    steps = std::fmod(steps, total);
  }
  for (long i = static_cast<long>(steps); i > 0; --i) {
    if (frame_ + 1 < frame_total()) {
      apply_frame(static_cast<std::size_t>(++frame_));
    } else {
      looped_ = true;
      rebuild_to(0);
    }
  }
}

void movie_instance::restart() {
  rebuild_to(0);
  playing_ = true;
  looped_ = false;
  clock_ = 0.0;
}

void movie_instance::set_display_viewport(int x, int y, int width, int height) {
  viewport_[0] = x;
  viewport_[1] = y;
  viewport_[2] = width;
  viewport_[3] = height;
}

void movie_instance::notify_mouse_state(int x, int y, int buttons) {
  mouse_x_ = x;
  mouse_y_ = y;
  mouse_buttons_ = buttons;
}

const shape_meshes* movie_instance::meshes_of(uint16_t character) {
  const auto cached = meshes_.find(character);
  if (cached != meshes_.end()) return &cached->second;
  const auto found = definition_->shapes.find(character);
  if (found == definition_->shapes.end()) return nullptr;  // not a shape, or a broken one
  return &meshes_.emplace(character, tessellate(found->second)).first->second;
}

void movie_instance::display() {
  render_handler* const handler = get_render_handler();
  if (!handler) return;
  const movie_header& h = definition_->header;
  handler->begin_display(viewport_[0], viewport_[1], viewport_[2], viewport_[3], h.x_min, h.x_max, h.y_min,
                         h.y_max, definition_->has_background, definition_->background);
  for (const auto& [depth, object] : display_list_) {
    const shape_meshes* meshes = meshes_of(object.character);
    if (!meshes) continue;
    for (const mesh& m : meshes->fills) handler->draw_mesh(m, object.placement, object.colours.apply(m.colour));
    for (const mesh& m : meshes->lines) handler->draw_mesh(m, object.placement, object.colours.apply(m.colour));
  }
  handler->end_display();
}

}  // namespace swf
}  // namespace zvr_platform
