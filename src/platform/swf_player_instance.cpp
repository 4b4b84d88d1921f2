// The playing movie: timelines, sprites, frame actions and the display walk.
#include "platform/swf_player_instance.h"

#include <algorithm>
#include <cmath>

#include "platform/swf_player_render.h"

namespace zvr_platform {
namespace swf {

namespace {

// The rate a movie without one (rate 0) plays at.
constexpr double k_fallback_fps = 1.0;
// Tessellated morph ratios kept.
constexpr std::size_t k_kept_morphs = 64;

}  // namespace

// Defaulted here and not in the header, where timeline_state is only forward declared: destroying
// or moving the unique_ptr member needs the complete type.
placed_object::placed_object() = default;
placed_object::~placed_object() = default;
placed_object::placed_object(placed_object&&) noexcept = default;
placed_object& placed_object::operator=(placed_object&&) noexcept = default;

movie_instance::movie_instance(std::shared_ptr<const movie_definition> definition)
    : definition_(std::move(definition)) {
  // The root counts in alive_ from here on, so alive_ - 1 is the number of sprites. It must exist
  // before restart(), which fills its display list and runs frame 0's actions.
  root_ = std::make_unique<timeline_state>(definition_->root, alive_);
  restart();
}

movie_instance::~movie_instance() = default;

// Returns null for a character that is no sprite as well as for a refused one; the object is still
// placed, only without a timeline. The main timeline has nesting 0 and its sprites 1, so with a
// limit of 16 the deepest sprite that starts has nesting 15.
std::unique_ptr<timeline_state> movie_instance::make_sprite(uint16_t character, int nesting) {
  const auto found = definition_->sprites.find(character);
  if (found == definition_->sprites.end() || !found->second) return nullptr;
  // A sprite that places itself, or too many at once, stops here.
  if (nesting >= max_sprite_nesting || alive_ - 1 >= max_playing_sprites || starts_left_ == 0) return nullptr;
  // Taken before frame 0 is applied, because that call can come back here for sprites inside this
  // one and they draw on the same allowance.
  --starts_left_;
  auto state = std::make_unique<timeline_state>(*found->second, alive_);
  apply_frame(*state, 0, nesting);
  // Only marks frame 0's actions as due; they run at the next run_pending that reaches this
  // sprite, once the whole tree has been placed.
  state->pending_actions = 0;
  return state;
}

// Applies one frame's changes on top of the present list, so frames have to be applied in order
// from 0 for the list to be right. The index is not checked: callers keep it below the frame
// count. It touches neither state.frame nor the pending actions.
void movie_instance::apply_frame(timeline_state& state, std::size_t frame, int nesting) {
  for (const display_command& c : state.lines->frames[frame].commands) {
    if (c.what == display_command::kind::remove) {
      state.display_list.erase(c.depth);
      continue;
    }
    const auto found = state.display_list.find(c.depth);
    if (c.move) {
      // Moving a depth that holds nothing places nothing.
      if (found == state.display_list.end()) continue;
      placed_object& object = found->second;
      // A move that names the character already there leaves its sprite playing; only a different
      // character starts a new timeline. Placement, colours and ratio change only where the
      // command carries them, so the rest carries over from the old object.
      if (c.has_character && c.character != object.character) {
        object.character = c.character;
        object.sprite = make_sprite(c.character, nesting + 1);
      }
      if (c.has_matrix) object.placement = c.placement;
      if (c.has_color_transform) object.colours = c.colours;
      if (c.has_ratio) object.ratio = c.ratio;
      continue;
    }
    if (!c.has_character) continue;
    placed_object object;
    object.character = c.character;
    if (c.has_matrix) object.placement = c.placement;
    if (c.has_color_transform) object.colours = c.colours;
    object.clip_depth = c.clip_depth;
    object.ratio = c.ratio;
    object.sprite = make_sprite(c.character, nesting + 1);
    // Replaces whatever stood at this depth. The old object's sprite is destroyed only now, after
    // the new one was made, so for a moment both count in alive_.
    state.display_list[c.depth] = std::move(object);
  }
}

// Frames store changes and not whole lists, so going back means starting over: from frame 7 to 3
// it applies 0, 1, 2 and 3 to an empty list, from 7 to 9 just 8 and 9. Frame 0 is rebuilt even
// when already there. Actions of the frames passed are not run; the caller marks the one whose
// actions are due.
void movie_instance::rebuild_to(timeline_state& state, std::size_t frame, int nesting, bool keep_sprites) {
  if (frame < static_cast<std::size_t>(state.frame) || frame == 0) {
    std::map<uint16_t, placed_object> before;
    // The old objects are held aside until the rebuild ends so that their sprites can be handed
    // back. Until then they count as playing next to the new ones.
    before.swap(state.display_list);
    apply_frame(state, 0, nesting);
    state.frame = 0;
    while (static_cast<std::size_t>(state.frame) < frame) apply_frame(state, static_cast<std::size_t>(++state.frame), nesting);
    // A sprite that stays where it was, as the same character, plays on.
    if (keep_sprites)
      for (auto& [depth, object] : state.display_list) {
        const auto old = before.find(depth);
        // Same depth and same character: the timeline just built is dropped for the old one, which
        // keeps its frame and playing state. Placement and colours stay those of the rebuilt list.
        if (old != before.end() && old->second.character == object.character && old->second.sprite && object.sprite)
          object.sprite = std::move(old->second.sprite);
      }
    return;
  }
  while (static_cast<std::size_t>(state.frame) < frame) apply_frame(state, static_cast<std::size_t>(++state.frame), nesting);
}

// Clamping makes next frame on the last frame, and previous frame on the first, land where they
// are. A jump to the present frame returns early and does not run that frame's actions again.
void movie_instance::go_to(timeline_state& state, int frame, int nesting) {
  const int last = static_cast<int>(state.lines->frames.size()) - 1;
  const int target = std::clamp(frame, 0, last);
  if (target == state.frame) return;
  rebuild_to(state, static_cast<std::size_t>(target), nesting, true);
  state.pending_actions = target;
}

// Sprites step before their parent, so one placed by this very step shows its frame 0 and first
// moves on the next tick. The result tells whether this timeline wrapped; for sprites it is
// ignored, since only the main timeline sets looped_.
bool movie_instance::step(timeline_state& state, int nesting) {
  for (auto& [depth, object] : state.display_list)
    if (object.sprite) step(*object.sprite, nesting + 1);
  if (!state.playing) return false;
  const int total = static_cast<int>(state.lines->frames.size());
  if (state.frame + 1 < total) {
    apply_frame(state, static_cast<std::size_t>(++state.frame), nesting);
    state.pending_actions = state.frame;
    return false;
  }
  // A timeline of one frame stands: nothing is placed again.
  if (total <= 1) return false;
  rebuild_to(state, 0, nesting, true);
  state.pending_actions = 0;
  return true;
}

// Runs the due action list of this timeline, then those of its sprites. A goto marks a new frame
// as due, and the loop picks it up after the rest of the current list has run; with two gotos to
// other frames in one list, the later one decides.
void movie_instance::run_pending(timeline_state& state, int nesting, int& budget) {
  while (state.pending_actions >= 0 && budget > 0) {
    const std::size_t frame = static_cast<std::size_t>(state.pending_actions);
    // Cleared before the list runs, so that a goto inside it can set the next one without being
    // wiped.
    state.pending_actions = -1;
    // One budget is shared by the whole tree. Frames 3 and 5 that jump to each other use it up
    // after 256 lists, and timelines reached later in this call then run nothing.
    --budget;
    for (const action& a : state.lines->frames[frame].actions) {
      switch (a.what) {
        case action::kind::stop:
          state.playing = false;
          break;
        case action::kind::play:
          state.playing = true;
          break;
        case action::kind::go_to: {
          int target = a.frame;
          if (!a.label.empty()) {
            const auto found = state.lines->labels.find(a.label);
            if (found == state.lines->labels.end()) break;  // no such label: nothing happens
            target = found->second;
          }
          go_to(state, target, nesting);
          // Set after go_to, which leaves the playing state alone: a goto without a play after it
          // stops the timeline, even when it was playing.
          state.playing = a.then_play;
          break;
        }
        case action::kind::next_frame:
          go_to(state, state.frame + 1, nesting);
          state.playing = false;
          break;
        case action::kind::previous_frame:
          go_to(state, state.frame - 1, nesting);
          state.playing = false;
          break;
        case action::kind::set_variable:
          // A sprite's own variables are not kept: only those it sets on the main timeline.
          if (nesting == 0 || movie_variables::names_main_timeline(a.label)) variables_.set(a.label, a.value);
          break;
      }
    }
  }
  // A sprite's actions change only its own timeline and those below it.
  for (auto& [depth, object] : state.display_list)
    if (object.sprite) run_pending(*object.sprite, nesting + 1, budget);
}

// All timelines step first and actions run afterwards, so an action meets every timeline already
// on its new frame.
void movie_instance::tick() {
  if (step(*root_, 0)) looped_ = true;
  int budget = max_action_runs;
  run_pending(*root_, 0, budget);
}

void movie_instance::goto_frame(int frame) {
  // Refilled for each outside call; replaying many frames can start many sprites, even ones that
  // are replaced again at once.
  starts_left_ = max_sprite_starts;
  go_to(*root_, frame, 0);
  // Drops the target's own actions that go_to marked as due, so the run_pending below reaches only
  // the sprites. Without this a goto on the target could move the movie off the frame asked for.
  root_->pending_actions = -1;
  root_->playing = false;
  int budget = max_action_runs;
  run_pending(*root_, 0, budget);
  clock_ = 0.0;
}

void movie_instance::play() {
  if (root_->playing) return;
  root_->playing = true;
  clock_ = 0.0;
}

void movie_instance::advance(double seconds) {
  if (!std::isfinite(seconds) || seconds <= 0.0) return;
  // The rate is in 1/256 frames per second: 3072 gives 12. A call with 0.2 seconds then makes two
  // steps, and about 0.033 seconds stay in clock_ for the next call.
  const double fps = definition_->header.rate > 0 ? definition_->header.rate / 256.0 : k_fallback_fps;
  const double frame_seconds = 1.0 / fps;
  clock_ += seconds;
  double steps = std::floor(clock_ / frame_seconds);
  clock_ -= steps * frame_seconds;
  if (clock_ < 0.0) clock_ = 0.0;
  const double total = frame_total();
  // Whole rounds of the main timeline past the first are skipped; the one
  // kept wraps a looping movie (the wrap note) and moves sprites on.
  if (steps > total) steps = total + std::fmod(steps, total);
  starts_left_ = max_sprite_starts;
  for (long i = static_cast<long>(steps); i > 0; --i) tick();
}

void movie_instance::restart() {
  starts_left_ = max_sprite_starts;
  // Emptying the list first destroys the old sprites, so unlike a wrap or a goto a restart begins
  // every sprite anew and frees their places before frame 0 asks for them.
  root_->display_list.clear();
  root_->frame = 0;
  apply_frame(*root_, 0, 0);
  root_->playing = true;
  root_->pending_actions = 0;
  int budget = max_action_runs;
  run_pending(*root_, 0, budget);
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

// Plain shapes are cached for good, since the definition never changes. A morph is cached per
// ratio: character 5 at ratio 32768 has the key 5 × 65536 + 32768 = 360448. A pointer to a morph's
// meshes holds only until a later call clears that cache, so use it before asking again.
const shape_meshes* movie_instance::meshes_of(uint16_t character, uint16_t ratio) {
  const auto cached = meshes_.find(character);
  if (cached != meshes_.end()) return &cached->second;
  const auto found = definition_->shapes.find(character);
  if (found != definition_->shapes.end())
    return &meshes_.emplace(character, tessellate(found->second, &definition_->bitmaps)).first->second;
  const auto morph = definition_->morphs.find(character);
  if (morph == definition_->morphs.end()) return nullptr;  // not a shape, or a broken one
  const uint32_t key = (static_cast<uint32_t>(character) << 16) | ratio;
  const auto done = morph_meshes_.find(key);
  if (done != morph_meshes_.end()) return &done->second;
  // A tween asks for a new ratio each frame: only the latest are kept.
  if (morph_meshes_.size() >= k_kept_morphs) morph_meshes_.clear();
  return &morph_meshes_.emplace(key, tessellate(morph_at(morph->second, ratio), &definition_->bitmaps)).first->second;
}

const shape_meshes* movie_instance::glyph_meshes(const font& face, uint32_t index) {
  if (index >= face.glyphs.size()) return nullptr;
  const uint32_t key = (static_cast<uint32_t>(face.id) << 16) | index;
  const auto cached = glyph_meshes_.find(key);
  if (cached != glyph_meshes_.end()) return &cached->second;
  return &glyph_meshes_.emplace(key, tessellate(face.glyphs[index])).first->second;
}

void movie_instance::draw_text(const static_text& text, const matrix& placement, const color_transform& colours) {
  // The outer matrix stands on the left, as in draw(): the glyph's own scale and position apply
  // first, then the text's placement, then the object's.
  const matrix to_text = placement * text.placement;
  for (const text_run& run : text.runs) {
    const auto face = definition_->fonts.find(run.font);
    if (face == definition_->fonts.end()) continue;
    const float scale = run.height / face->second.em;
    // The glyphs are white: the run's colour, changed by the placements, replaces it.
    const color_transform colour = color_transform::constant(colours.apply(run.colour));
    for (const text_run::glyph& g : run.glyphs) {
      const shape_meshes* meshes = glyph_meshes(face->second, g.index);
      if (!meshes) continue;
      matrix at;
      at.a = at.d = scale;
      at.tx = g.x;
      at.ty = run.y;
      const matrix glyph_placement = to_text * at;
      for (const mesh& m : meshes->fills) get_render_handler()->draw_mesh(m, glyph_placement, colour);
    }
  }
}

// Tries sprite, then shape or morph, then text; a character that is none of these draws nothing.
void movie_instance::draw_object(const placed_object& object, const matrix& placement, const color_transform& colours) {
  render_handler* const handler = get_render_handler();
  if (object.sprite) {
    draw(*object.sprite, placement, colours);
    return;
  }
  if (const shape_meshes* meshes = meshes_of(object.character, object.ratio)) {
    for (const mesh& m : meshes->fills) handler->draw_mesh(m, placement, colours);
    for (const mesh& m : meshes->lines) handler->draw_mesh(m, placement, colours);
    return;
  }
  const auto text = definition_->texts.find(object.character);
  if (text != definition_->texts.end()) draw_text(text->second, placement, colours);
}

void movie_instance::draw(const timeline_state& state, const matrix& placement, const color_transform& colours) {
  render_handler* const handler = get_render_handler();
  // Masks open on this list: each clips the depths above its own up to its clip depth.
  struct open_mask {
    // The object is kept by pointer because closing the mask draws it again. That holds as the
    // walk never changes a display list.
    uint16_t clip_depth;
    const placed_object* object;
    matrix placement;
    color_transform colours;
  };
  std::vector<open_mask> masks;
  // Closes the innermost masks whose range ends before this depth. A mask at depth 2 with clip
  // depth 5 covers 3 to 5 and is closed on reaching 6. Its area is drawn a second time, between
  // begin_unmask and end_unmask, to take it away.
  const auto close_below = [&](uint32_t depth) {
    while (!masks.empty() && masks.back().clip_depth < depth) {
      const open_mask& m = masks.back();
      handler->begin_unmask();
      drawing_mask_ = true;
      draw_object(*m.object, m.placement, m.colours);
      drawing_mask_ = false;
      handler->end_unmask();
      masks.pop_back();
    }
  };
  for (const auto& [depth, object] : state.display_list) {
    const matrix m = placement * object.placement;
    const color_transform c = colours * object.colours;
    // The flag reaches into sprites drawn as part of a mask, so their own masks are not opened and
    // their lists close none.
    if (drawing_mask_) {
      // Inside a mask everything adds to its area.
      draw_object(object, m, c);
      continue;
    }
    close_below(depth);
    if (object.clip_depth > depth) {
      handler->begin_mask();
      drawing_mask_ = true;
      draw_object(object, m, c);
      drawing_mask_ = false;
      handler->end_mask();
      masks.push_back({object.clip_depth, &object, m, c});
      continue;
    }
    if (object.clip_depth != 0) continue;  // a mask of nothing
    draw_object(object, m, c);
  }
  // One above the highest 16-bit depth, so every mask still open is closed before the list ends
  // and none reaches into the parent's later objects.
  if (!drawing_mask_) close_below(0x10000);
}

void movie_instance::display() {
  render_handler* const handler = get_render_handler();
  // The one check for a handler: the draw methods below use it unchecked, so they must be entered
  // through here.
  if (!handler) return;
  const movie_header& h = definition_->header;
  handler->begin_display(viewport_[0], viewport_[1], viewport_[2], viewport_[3], h.x_min, h.x_max, h.y_min,
                         h.y_max, definition_->has_background, definition_->background);
  draw(*root_, matrix(), color_transform());
  handler->end_display();
}

}  // namespace swf
}  // namespace zvr_platform
