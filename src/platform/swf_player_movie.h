#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "platform/swf_player_header.h"
#include "platform/swf_player_shape.h"
#include "platform/swf_player_tessellate.h"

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
};

// A parsed movie: its header, the shapes it defines, its background and, per
// frame, the display-list changes that lead up to the frame's ShowFrame.
struct movie_definition {
  movie_header header;
  bool has_background = false;
  rgba background;
  std::map<uint16_t, shape> shapes;
  std::vector<std::vector<display_command>> frames;  // at least one
};

// Caps of the tag walk; what lies past them is not read.
constexpr std::size_t max_frames = 65535;
constexpr std::size_t max_display_commands = 1u << 20;
constexpr std::size_t max_movie_edges = 1u << 21;

// Walks the tags of a movie's bytes (uncompressed, header included): shapes,
// SetBackgroundColor, PlaceObject, PlaceObject2, RemoveObject, RemoveObject2
// and ShowFrame; every other tag is stepped over. A tag cut short ends the
// walk. Null when the header cannot be read.
std::shared_ptr<const movie_definition> load_movie(const uint8_t* data, std::size_t size);

// Reads the file through the registered opener and loads it; null when there
// is no opener, the file cannot be opened or is no movie.
std::shared_ptr<const movie_definition> create_movie(const char* path);

// One object on the display list.
struct placed_object {
  uint16_t character = 0;
  matrix placement;
  color_transform colours;
};

// A playing copy of a definition: its timeline position, its display list
// and its own clock. There is no scripting: a playing movie steps through its
// frames at its rate and wraps from the last to the first. Main thread.
class movie_instance {
 public:
  explicit movie_instance(std::shared_ptr<const movie_definition> definition);

  // Shows frame n (clamped to the movie) and stops the timeline there.
  void goto_frame(int frame);
  // Moves the clock on; a playing timeline steps one frame per frame time
  // and notes a wrap. Negative or unusable times do nothing.
  void advance(double seconds);
  // The timeline wrapped since the last restart.
  bool has_looped() const { return looped_; }
  // Frame 0, playing, the clock and the wrap note cleared.
  void restart();
  void set_display_viewport(int x, int y, int width, int height);
  // Draws the display list through the installed render handler.
  void display();
  // The mouse in movie pixels and its buttons (kept; nothing reacts to it).
  void notify_mouse_state(int x, int y, int buttons);

  int current_frame() const { return frame_; }
  bool playing() const { return playing_; }
  int frame_total() const { return static_cast<int>(definition_->frames.size()); }
  const std::map<uint16_t, placed_object>& display_list() const { return display_list_; }
  int mouse_x() const { return mouse_x_; }
  int mouse_y() const { return mouse_y_; }
  int mouse_buttons() const { return mouse_buttons_; }

 private:
  void apply_frame(std::size_t frame);
  void rebuild_to(std::size_t frame);
  const shape_meshes* meshes_of(uint16_t character);

  std::shared_ptr<const movie_definition> definition_;
  std::map<uint16_t, placed_object> display_list_;  // by depth
  std::map<uint16_t, shape_meshes> meshes_;         // tessellated on first display
  int frame_ = 0;
  bool playing_ = true;
  bool looped_ = false;
  double clock_ = 0.0;  // seconds since the current frame began
  int viewport_[4] = {0, 0, 0, 0};
  int mouse_x_ = 0, mouse_y_ = 0, mouse_buttons_ = 0;
};

}  // namespace swf
}  // namespace zvr_platform
