#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>

#include "platform/swf_player_movie.h"
#include "platform/swf_player_variables.h"

namespace zvr_platform {
namespace swf {

struct timeline_state;

// One object on a display list. A sprite has its own playing timeline.
struct placed_object {
  uint16_t character = 0;
  matrix placement;
  color_transform colours;
  uint16_t clip_depth = 0;
  uint16_t ratio = 0;  // of a morph shape
  std::unique_ptr<timeline_state> sprite;

  placed_object();
  ~placed_object();
  placed_object(placed_object&&) noexcept;
  placed_object& operator=(placed_object&&) noexcept;
};

// A playing timeline: its position, whether it plays, its display list by
// depth, and the frame whose actions are still to run. Counts itself in
// `alive` while it lives.
struct timeline_state {
  timeline_state(const timeline& lines, std::size_t& alive) : lines(&lines), alive(&alive) { ++alive; }
  ~timeline_state() { --*alive; }
  timeline_state(const timeline_state&) = delete;
  timeline_state& operator=(const timeline_state&) = delete;

  const timeline* lines;
  int frame = 0;
  bool playing = true;
  int pending_actions = -1;  // a frame index, or -1
  std::map<uint16_t, placed_object> display_list;

 private:
  std::size_t* alive;
};

// Sprites one movie may have playing at once, how deep they may nest, and
// how many one call (a restart, a goto, one advance) may start; placements
// past any of them show nothing.
constexpr std::size_t max_playing_sprites = 1024;
constexpr int max_sprite_nesting = 16;
constexpr std::size_t max_sprite_starts = 2048;
// Action lists one frame time may run (goto loops end there).
constexpr int max_action_runs = 256;

// A playing copy of a definition: the main timeline and its sprites, and its
// own clock. On each frame time every timeline that plays steps one frame
// (sprites keep playing while the main timeline stands), wrapping from its
// last frame to its first, and then the actions of the frames just entered
// run: stop, play, goto (stopping, or playing with a play after it), next
// and previous frame. An object placed with a clip depth is drawn as a mask
// of the depths above it up to that depth. Main thread.
class movie_instance {
 public:
  explicit movie_instance(std::shared_ptr<const movie_definition> definition);
  ~movie_instance();

  // Shows frame n of the main timeline (clamped to the movie) and stops it
  // there; as a seek from outside, it runs none of the main timeline's
  // actions (those of sprites it places run).
  void goto_frame(int frame);
  // Lets the main timeline play on from the frame it stands on (after a
  // goto_frame stopped it), the clock from there.
  void play();
  // Moves the clock on by whole frame times. Negative or unusable times do nothing.
  void advance(double seconds);
  // The main timeline wrapped since the last restart.
  bool has_looped() const { return looped_; }
  // Frame 0 afresh, playing, the clock and the wrap note cleared; frame 0's actions run.
  void restart();
  void set_display_viewport(int x, int y, int width, int height);
  // Draws the display lists through the installed render handler.
  void display();
  // The mouse in movie pixels and its buttons (kept; nothing reacts to it).
  void notify_mouse_state(int x, int y, int buttons);

  int current_frame() const { return root_->frame; }
  bool playing() const { return root_->playing; }
  int frame_total() const { return static_cast<int>(definition_->root.frames.size()); }
  const std::map<uint16_t, placed_object>& display_list() const { return root_->display_list; }
  std::size_t playing_sprites() const { return alive_ - 1; }
  int mouse_x() const { return mouse_x_; }
  int mouse_y() const { return mouse_y_; }
  int mouse_buttons() const { return mouse_buttons_; }
  // The movie's variables; a restart keeps them.
  movie_variables& variables() { return variables_; }
  const movie_variables& variables() const { return variables_; }

 private:
  void apply_frame(timeline_state& state, std::size_t frame, int nesting);
  void rebuild_to(timeline_state& state, std::size_t frame, int nesting, bool keep_sprites);
  void go_to(timeline_state& state, int frame, int nesting);
  bool step(timeline_state& state, int nesting);
  void run_pending(timeline_state& state, int nesting, int& budget);
  void tick();
  std::unique_ptr<timeline_state> make_sprite(uint16_t character, int nesting);
  void draw(const timeline_state& state, const matrix& placement, const color_transform& colours);
  void draw_object(const placed_object& object, const matrix& placement, const color_transform& colours);
  void draw_text(const static_text& text, const matrix& placement, const color_transform& colours);
  const shape_meshes* meshes_of(uint16_t character, uint16_t ratio);
  const shape_meshes* glyph_meshes(const font& face, uint32_t index);

  std::shared_ptr<const movie_definition> definition_;
  std::size_t alive_ = 0;  // timeline states alive; declared before the root that counts in it
  std::unique_ptr<timeline_state> root_;
  std::map<uint16_t, shape_meshes> meshes_;        // tessellated on first display
  std::map<uint32_t, shape_meshes> glyph_meshes_;  // font id << 16 | glyph index
  std::map<uint32_t, shape_meshes> morph_meshes_;  // morph id << 16 | ratio, the last few
  std::size_t starts_left_ = 0;  // sprites the present call may still start
  bool drawing_mask_ = false;    // the display walk draws a mask's area
  bool looped_ = false;
  double clock_ = 0.0;  // seconds since the current frame began
  int viewport_[4] = {0, 0, 0, 0};
  int mouse_x_ = 0, mouse_y_ = 0, mouse_buttons_ = 0;
  movie_variables variables_;
};

}  // namespace swf
}  // namespace zvr_platform
