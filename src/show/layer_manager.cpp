/*
 * Draws the layer panel and turns releases on its buttons into changes of the active track. Each
 * draw() works out a fresh layout() in window pixels, then draws the scroll bar, tool row, preview
 * column and the active layer's two squares under a guard that restores the matrix stacks and
 * scissor. draw_column() may already paint the active layer's picture in its batch, and its result
 * tells draw() which layer call to use. Button releases arrive in child_changed(), which asks for
 * a patch through the links table or passes a slot to preview_released().
 */
#include "show/layer_manager.h"

#include <GL/glew.h>

#include <algorithm>
#include <array>
#include <stdexcept>

#include <wx/intl.h>
#include <wx/utils.h>

#include "clips/clip.h"
#include "core/config.h"
#include "core/flat_shapes.h"
#include "core/gl_state_cache.h"
#include "core/link_entries.h"
#include "core/matrix_stack.h"
#include "core/scissor_state.h"
#include "core/singleton.h"
#include "core/textured_quad.h"
#include "show/layer.h"
#include "show/layer_count.h"
#include "show/track.h"
#include "show/track_manager.h"
#include "widgets/widget_registry.h"
#include "core/canvas_mouse.h"

zvr_layermanager* g_layermanager = nullptr;

// The table is built on the first call, so code running during static initialisation can fill
// entries without depending on the order of translation units.
t_layermanager_links& layermanager_links() {
  static t_layermanager_links links;
  return links;
}

int32_t snapshot_track_count_for_modifiers(bool shift, bool alt) {
  if (shift) return alt ? 3 : 2;
  return alt ? 0 : 1;
}

namespace {

constexpr t_color4f panel_background{0.15f, 0.15f, 0.15f, 1.0f};
constexpr t_color4f active_frame{0.3f, 0.0f, 0.0f, 1.0f};
constexpr t_color4f active_empty_outline{0.75f, 0.75f, 0.75f, 1.0f};
constexpr t_color4f control_grey{0.45f, 0.45f, 0.45f, 1.0f};
constexpr t_color4f black{0.0f, 0.0f, 0.0f, 1.0f};
constexpr t_color4f white{1.0f, 1.0f, 1.0f, 1.0f};
constexpr t_color4f preview_outline{0.25f, 0.25f, 0.25f, 1.0f};

[[noreturn]] void null_pointer() { throw std::runtime_error("Null pointer"); }

zvr_trackmanager& manager() {
  zvr_trackmanager* m = zvr_trackmanager::instance;
  if (!m) null_pointer();
  return *m;
}

// The sign is tested before the cast because -1 as std::size_t would be a huge index. An index
// outside the list and an empty entry end in the same exception as a missing manager, so callers
// may use the reference without a test.
zvr_track& active_track() {
  zvr_trackmanager& m = manager();
  if (m.active_track < 0 || static_cast<std::size_t>(m.active_track) >= m.tracks.size()) null_pointer();
  zvr_track* t = m.tracks[static_cast<std::size_t>(m.active_track)].get();
  if (!t) null_pointer();
  return *t;
}

void ask_for_patch(int32_t track_count) {
  if (const auto& create = layermanager_links().create_patch_snapshot) create(track_count);
}

// A filled entry replaces the toolkit's key state entirely; the two are not combined.
bool shift_held() {
  const auto& f = layermanager_links().shift_held;
  return f ? f() : canvas_key_held(WXK_SHIFT);
}
bool alt_held() {
  const auto& f = layermanager_links().alt_held;
  return f ? f() : canvas_key_held(WXK_ALT);
}

// Brings the model-view and texture stacks back to their depths at
// construction, and the scissor state once it has been saved: the drawing
// may end early with an exception (no active track).
class draw_state_guard {
 public:
  // The depths are read before the caller pushes anything, so the guard has to be the first object
  // in a drawing function for its pushes to be undone.
  draw_state_guard()
      : modelview_depth_(matrix_stack_depth(GL_MODELVIEW)), texture_depth_(matrix_stack_depth(GL_TEXTURE)) {}
  ~draw_state_guard() {
    // matrix_pop() works on the current stack, so the mode is switched before popping. Texture
    // goes first and model-view last, which leaves GL_MODELVIEW current for whatever is drawn
    // next.
    if (matrix_stack_depth(GL_TEXTURE) > texture_depth_) {
      matrix_mode(GL_TEXTURE);
      pop_to(GL_TEXTURE, texture_depth_);
    }
    if (matrix_current_mode() != GL_MODELVIEW) matrix_mode(GL_MODELVIEW);
    pop_to(GL_MODELVIEW, modelview_depth_);
    if (scissor_saved_) pop_scissor(scissor_);
  }
  draw_state_guard(const draw_state_guard&) = delete;
  draw_state_guard& operator=(const draw_state_guard&) = delete;

  // Replaces the scissor box (no intersection with the current one).
  void clip_to(float x, float y, float w, float h) {
    // There is room for one saved state, so call this at most once per guard; a second call would
    // save the panel's own box and lose the caller's.
    scissor_ = scissor_current();
    scissor_saved_ = true;
    // The casts cut the fractions off: a box starting at 10.7 and 200.9 wide becomes 10 and 200.
    scissor_set_box(static_cast<float>(static_cast<int>(x)), static_cast<float>(static_cast<int>(y)),
                    static_cast<float>(static_cast<int>(w)), static_cast<float>(static_cast<int>(h)));
    scissor_set_enabled(true);
  }

 private:
  // A stack never gives up its last matrix, so a depth of 0 at the start
  // ends at 1.
  static void pop_to(int mode, int depth) {
    for (int d = matrix_stack_depth(mode); d > depth; d = matrix_stack_depth(mode)) {
      matrix_pop();
      // A pop that does not lower the depth ends the loop; without this test it would spin forever
      // on the last matrix.
      if (matrix_stack_depth(mode) >= d) break;
    }
  }

  int modelview_depth_;
  int texture_depth_;
  zvr_scissorstate scissor_;
  bool scissor_saved_ = false;
};

}  // namespace

// Slots and track names are counted once, here. Later growth in the layer count gets no new
// buttons, which is why draw_column() also bounds its loop by the number of buttons.
// g_layermanager is not set here.
zvr_layermanager::zvr_layermanager() {
  create_patch_button.font_size = 18;
  create_patch_button.setValue(0.0f);
  create_patch_button.set_highlight_enabled(false);
  set_label("Layermanager");
  set_name("/zvr/layermanager");

  const uint32_t n = get_layer_count();
  preview_buttons.reserve(n);
  for (uint32_t s = 0; s < n; ++s) {
    auto* b = new zvr_layerpreviewbutton();
    b->setValue(0.0f);  // before it has a parent: nobody is told
    b->set_highlight_enabled(false);
    preview_buttons.emplace_back(b);
    // Ids start at 1 because 0 belongs to the create-patch button; child_changed() subtracts the 1
    // again to get the slot.
    b->set_parent(zvr_wptr<zvr_widget>(this), static_cast<int32_t>(s + 1));
    b->set_label("Layer Preview Button");
  }

  create_patch_button.text = wxGetTranslation("Create Patch");
  create_patch_button.set_parent(zvr_wptr<zvr_widget>(this), 0);
  create_patch_button.alignment = 1;
  create_patch_button.set_x2(5.0f);

  // Without a track manager the list stays empty and the choice has no rows. With three tracks it
  // reads "1 Track", "2 Tracks", "3 Tracks", so row index + 1 is the number of tracks.
  const std::size_t tracks = zvr_trackmanager::instance ? zvr_trackmanager::instance->tracks.size() : 0;
  for (std::size_t i = 0; i < tracks; ++i)
    track_count_list.Add(wxString::Format("%d %s%s", static_cast<int>(i + 1), wxGetTranslation("Track"),
                                          i == 0 ? "" : "s"));

  tracks_choice.set_x2(5.0f);
  tracks_choice.shown_text.set_x2(4.0f);
  // The choice receives a pointer to the member list, so the list must stay alive and in place as
  // long as the choice uses it.
  tracks_choice.set_elements(&track_count_list);
  tracks_choice.set_visible_rows(static_cast<uint32_t>(track_count_list.size()));
  tracks_choice.open_upwards = true;

  scrollbar.setValue(0.0f);
}

zvr_layermanager::~zvr_layermanager() {
  if (g_layermanager == this) g_layermanager = nullptr;
  // The buttons are deleted by hand in reverse slot order. Each pointer is released first, so that
  // it no longer refers to the button when the button goes.
  for (auto it = preview_buttons.rbegin(); it != preview_buttons.rend(); ++it) {
    zvr_layerpreviewbutton* b = it->get();
    it->release();
    delete b;
  }
  // The list goes before the choice that points at it.
  tracks_choice.elements = nullptr;
}

t_layermanager_layout zvr_layermanager::layout(float sx1, float sy1, float sw, float sh) {
  t_layermanager_layout l;
  l.layer_count = get_layer_count();
  // A negative setting turns into a very large unsigned number, and the minimum below then brings
  // it down to the layer count.
  const uint32_t configured = static_cast<uint32_t>(
      SingletonAccessor<zvr_config>()->get_int("/windows/misc/", "layer_visible_count", 8));
  l.visible_count = std::min(configured, l.layer_count);
  // Both conditions count: 10 layers with 8 visible scroll, while 6 layers with 4 visible do not,
  // because 6 is not above 8.
  l.scrolling = l.layer_count > 8 && l.visible_count < l.layer_count;

  l.content_x = sx1;
  l.content_y = sy1 + 10.0f;
  // Scrolling gives up 17 pixels of width for the bar. The later lengths derive from this narrower
  // width, so the scrolling decision must come first.
  l.content_w = std::max(0.0f, sw - (l.scrolling ? 17.0f : 0.0f));
  l.content_h = std::max(0.0f, sh - 20.0f);
  // Too narrow a box would give negative lengths below.
  const float tool_space = std::max(0.0f, l.content_w - 170.0f);
  const float row_space = std::max(0.0f, l.content_w - 90.0f);

  l.tool_row_height = tool_space / 16.0f;
  const double f = l.scrolling ? 7.0 : 7.2;
  // With scrolling, choice, gap and button together are exactly as wide as one square. A content
  // width of 970 leaves a tool space of 800: the row is 50 high, the square 50 * 7 + 60 = 410, and
  // 170 + 10 + 230 is 410 too.
  l.square_side = static_cast<float>(static_cast<double>(l.tool_row_height) * f + 60.0);
  l.choice_width = 0.1875f * tool_space + 20.0f;
  l.button_width = 0.25f * tool_space + 30.0f;
  // The content height is divided into two parts more than the visible rows, and never fewer than
  // ten: 8 visible rows give 10, 12 give 14.
  const float q = l.visible_count > 8 ? static_cast<float>(l.visible_count + 2) : 10.0f;
  // The smaller of a height limit and a width limit wins. With 600 pixels of height and q = 10 a
  // row is 60 high and so 80 wide; a content width of 970 would allow 880 / 8 = 110, so 80 is
  // taken.
  l.row_width = static_cast<float>(
      std::min(static_cast<double>(l.content_h / q) * 1.3333333333333333, static_cast<double>(row_space / 8.0f)));
  // Each row counts its height plus a one-pixel gap: 10 rows of width 80 need 10 * 61 + 2 = 612
  // pixels. The added 2 also keeps the result above zero, which matters because draw() divides by
  // it.
  l.column_height = static_cast<float>(l.layer_count) * (1.0f + 0.75f * l.row_width) + 2.0f;
  return l;
}

void zvr_layermanager::draw() {
  draw_state_guard guard;
  if (matrix_current_mode() != GL_MODELVIEW) matrix_mode(GL_MODELVIEW);
  matrix_push();
  matrix_translate(0.0f, 0.0f, 0.01f);
  gl_set_color(panel_background);
  zvr_widget::draw();

  const float sw = screen_rect.x2 - screen_rect.x1;
  const float sh = screen_rect.y2 - screen_rect.y1;
  // Written as negated comparisons so that a NaN size returns here too. The guard undoes the push
  // above.
  if (!(sw > 0.0f) || !(sh > 0.0f)) return;  // not laid out yet

  // From here one unit is one window pixel, origin at the lower-left corner.
  matrix_translate(box.x1, box.y1, 0.0f);
  // Maps the widget's box onto its size in pixels: a box 2 units wide shown on 800 pixels gives
  // 0.0025 units per pixel. The early return above keeps the divisors from being zero.
  matrix_scale((box.x2 - box.x1) / sw, (box.y2 - box.y1) / sh, 1.0f);
  const t_layermanager_layout l = layout(screen_rect.x1, screen_rect.y1, sw, sh);
  const float b = l.tool_row_height, c = l.square_side;

  if (l.scrolling) {
    matrix_push();
    matrix_translate(sw, 0.0f, 0.0f);
    scrollbar.set_box(0.0f, 0.0f, l.content_w, sh);
    // The thumb shows the share of the column in view, held between 0.1 and 1: 300 pixels of panel
    // for a 1200 pixel column give 0.25.
    scrollbar.thumb_size = std::max(0.1f, std::min(1.0f, sh / l.column_height));
    gl_set_color(control_grey);
    scrollbar.draw();
    matrix_pop();
  }

  matrix_translate(0.0f, 0.0f, 0.01f);
  // The scissor box is in window coordinates and ignores the matrices, hence content_x and
  // content_y instead of the translated origin. The scroll bar is drawn before it and is not cut
  // by it.
  guard.clip_to(l.content_x, l.content_y, l.content_w, l.content_h);

  matrix_push();
  matrix_translate(10.0f, 10.0f, 0.0f);  // the tool row's lower-left corner

  matrix_push();
  gl_set_color(black);
  matrix_push();
  // Dividing by the widget's own width makes it come out exactly choice_width pixels wide,
  // whatever its box is.
  matrix_scale(l.choice_width / tracks_choice.get_width(), b, 1.0f);
  tracks_choice.draw();
  matrix_pop();
  matrix_translate(l.choice_width + 10.0f, 0.0f, 0.0f);

  matrix_push();
  matrix_scale(l.button_width / create_patch_button.get_width(), b, 1.0f);
  gl_set_color(control_grey);
  create_patch_button.draw();
  matrix_pop();
  matrix_translate(l.button_width + 10.0f, 0.0f, 0.0f);

  gl_set_color(control_grey);
  fill_rect(0.0f, 0.0f, c, b);
  // Without an active track the accessors throw here and the guard unwinds.
  const zvr_wptr<zvr_layer> active = manager().getActiveTrackActiveLayer();
  if (zvr_layer* layer = active.get()) {
    matrix_push();
    matrix_scale(c, b, 1.0f);
    layer->delete_button.draw();
    matrix_pop();
  }
  matrix_pop();

  // The column of previews, slot 0 at the bottom, before the squares: its
  // batch takes the active layer's picture in the view too. The two lie apart.
  matrix_push();
  // When scrolling, the column stands to the right of both squares. Scroll value 0 puts slot 0 at
  // the bottom; value 1 shifts by content_h - column_height, which brings the column's top into
  // view. For 600 and 1200 that is 600 pixels down. Without scrolling the column keeps to the
  // right edge.
  if (l.scrolling)
    matrix_translate(2.0f * c + 30.0f, (l.content_h - l.column_height) * scrollbar.getValue(), 0.0f);
  else
    matrix_translate(l.content_w - 20.0f - l.row_width, 0.0f, 0.0f);
  matrix_scale(l.row_width, 0.75f * l.row_width, 1.0f);
  const int32_t active_index = manager().get_active_layer_index();
  // The column's y unit is 0.75 * row_width pixels, so one pixel is 1 / (0.75 * row_width). A row
  // width of 80 gives 1/60. A zero width would divide by zero and yields no gap instead.
  const float one_pixel = l.row_width > 0.0f ? static_cast<float>(1.3333333333333333 / l.row_width) : 0.0f;
  const bool view_batched = draw_column(l.layer_count, l.scrolling, active_index, one_pixel, active.get());
  matrix_pop();

  // The active layer's view and control panel, above the tool row.
  matrix_push();
  matrix_translate(0.0f, b + 10.0f, 0.0f);
  matrix_translate(0.0f, 0.0f, 0.01f);
  // Square 0 is the layer's view, square 1 its control panel. If draw_column() has painted the
  // picture, the view is drawn without it; otherwise the layer draws everything itself.
  for (int square = 0; square < 2; ++square) {
    if (zvr_layer* layer = active.get()) {
      matrix_push();
      matrix_scale(c / layer->get_width(), c / layer->get_height(), 1.0f);
      if (square == 0 && view_batched)
        layer->draw_without_picture();
      else if (square == 0)
        layer->draw();
      else
        layer->draw_panel();
      // The pop must hit the model-view stack, so the mode is put back first in case the layer's
      // drawing left another one current.
      if (matrix_current_mode() != GL_MODELVIEW) matrix_mode(GL_MODELVIEW);
      matrix_pop();
    } else {
      gl_set_color(black);
      outline_rect(0.0f, 0.0f, c, c);
    }
    if (square == 0) {
      matrix_translate(c + 10.0f, 0.0f, 0.0f);
      matrix_translate(0.0f, 0.0f, 0.01f);
    }
  }
  matrix_pop();

  // The guard pops the tool-row origin and the first push, and restores the
  // scissor.
}

// Three passes over the rows, each from the column's origin with the same
// steps: the frames, every picture in as few batches as the units allow,
// then the Chain buttons over the pictures. Rows do not overlap and depth
// is off, so drawing row by row or pass by pass gives the same pixels; the
// pictures together bind their textures once instead of once a row.
bool zvr_layermanager::draw_column(uint32_t layer_count, bool scrolling, int32_t active_index, float one_pixel,
                                   zvr_layer* view) {
  struct row {
    zvr_layerpreviewbutton* button = nullptr;
    zvr_layer* layer = nullptr;  // null: an empty slot
    uint32_t texture = 0;
    std::array<float, 16> texture_matrix{};
    float step = 0.0f;
  };
  std::vector<row> rows;
  rows.reserve(preview_buttons.size());
  // From here to the end exactly one push of this function is outstanding. Each pass ends with a
  // pop and a push, which returns to the column's origin and discards the steps taken up the rows.
  matrix_push();  // the column's origin, for every pass
  for (uint32_t i = 0; i < layer_count && i < preview_buttons.size(); ++i) {
    zvr_layerpreviewbutton* button = preview_buttons[i].get();
    if (!button) null_pointer();
    row r;
    r.button = button;
    zvr_layer* layer = manager().get_active_track_layer(i).get();
    const bool is_active = static_cast<int32_t>(i) == active_index;
    matrix_push();
    matrix_translate(0.0f, 0.0f, 0.01f);  // nearer to the viewer than the panel
    // A slot without a layer and a layer without a clip look alike. Such a row keeps a null layer,
    // so the later passes step over it without drawing.
    if (!layer || !layer->clip) {
      gl_set_color(control_grey);
      button->zvr_widget::draw();
      matrix_translate(0.0f, 0.0f, 0.01f);
      if (is_active) {
        gl_set_color(active_empty_outline);
        button->draw_outline();
      }
    } else {
      r.layer = layer;
      gl_set_color(is_active ? active_frame : control_grey);
      // The texture's wrap modes are set here, before the picture is drawn.
      r.texture = layer->bind_clip_texture();
      r.texture_matrix = layer->get_texture_matrix();
      button->zvr_widget::draw();  // the frame and the pick entry
    }
    matrix_pop();
    // The step is remembered so that the picture and button passes land on the same rows as the
    // frames.
    r.step = button->get_height() + one_pixel;
    matrix_translate(0.0f, r.step, 0.0f);
    rows.push_back(r);
  }

  std::vector<std::size_t> pictures;
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (rows[i].layer) pictures.push_back(i);
  // The view's picture goes with the first batch, on its preview's unit when
  // that is in the batch, else on a unit of its own.
  const bool with_view = view && view->has_view_picture();
  bool view_batched = false;
  // Runs once even without previews when the view has a picture. Otherwise it goes through the
  // pictures by units: with 4 units, 10 pictures would go as 4, 4 and 2.
  for (std::size_t first = 0; first < pictures.size() || (with_view && first == 0);
       first += textured_quad_batch::k_units) {
    std::size_t count = std::min<std::size_t>(textured_quad_batch::k_units, pictures.size() - first);
    std::array<unsigned int, textured_quad_batch::k_units> textures{};
    for (std::size_t k = 0; k < count; ++k) textures[k] = rows[pictures[first + k]].texture;
    int view_unit = -1;
    if (with_view && first == 0) {
      for (std::size_t k = 0; k < count && view_unit < 0; ++k)
        if (rows[pictures[k]].layer == view) view_unit = static_cast<int>(k);
      // If the first batch is full and does not contain the view's layer, view_unit stays -1. The
      // function then returns false and draw() paints the picture itself.
      if (view_unit < 0 && count < textures.size()) {
        view_unit = static_cast<int>(count);
        textures[count++] = view->clip->output_texture;
      }
    }
    std::array<float, 16> view_matrix{};
    if (view_unit >= 0) view_matrix = view->get_texture_matrix();  // binds: before the batch
    const bool batched = preview_batch_.begin(textures.data(), static_cast<int>(count));
    // If the batch cannot begin, view_batched stays false and the rows below fall back to one
    // textured rectangle each.
    if (batched && view_unit >= 0) {
      view->draw_view_picture(&preview_batch_, view_unit, view_matrix.data());
      view_batched = true;
    }
    matrix_pop();  // back to the column's origin
    matrix_push();
    for (std::size_t i = 0, k = 0; i < rows.size(); ++i) {
      const row& r = rows[i];
      // k is the next picture of this batch and i the row walked over. With pictures in rows 0, 2
      // and 3, row 1 matches nothing and is only stepped over. The size test is needed because
      // count may include the view's extra unit, which has no row.
      if (k < count && first + k < pictures.size() && pictures[first + k] == i) {
        matrix_push();
        matrix_translate(0.0f, 0.0f, 0.02f);
        matrix_mode(GL_TEXTURE);
        matrix_push();
        matrix_load_array(r.texture_matrix.data());
        matrix_mode(GL_MODELVIEW);
        const t_rect4f& b = r.button->box;
        // The inset leaves the frame from the first pass visible around the picture: a box from 0
        // to 1 is filled from 0.1 to 0.9.
        const t_rect4f inset{b.x1 + 0.1f, b.y1 + 0.1f, b.x2 - 0.1f, b.y2 - 0.1f};
        if (batched)
          preview_batch_.draw(static_cast<int>(k), {0.0f, 0.0f, 1.0f, 1.0f}, inset, white);
        else
          draw_textured_rect({0.0f, 0.0f, 1.0f, 1.0f}, inset, r.texture, false, white, preview_outline);
        matrix_mode(GL_TEXTURE);
        matrix_pop();
        matrix_mode(GL_MODELVIEW);
        matrix_pop();
        ++k;
      }
      matrix_translate(0.0f, r.step, 0.0f);
    }
    if (batched) preview_batch_.end();
  }

  matrix_pop();
  matrix_push();
  for (const row& r : rows) {
    if (zvr_layer* layer = r.layer) {
      const t_rect4f& b = r.button->box;
      const float k = scrolling ? 0.4f : 0.5f;
      matrix_push();
      matrix_translate(0.0f, 0.0f, 0.03f);
      // Puts the button's origin k below and left of the row's upper-right corner, so that after
      // scaling a unit-sized button ends at that corner.
      matrix_translate(b.x2 - k, b.y2 - k, 0.0f);
      matrix_scale(k, k, 1.0f);
      gl_set_color(control_grey);
      // The qualified calls bypass virtual dispatch: the skinned look shows a chain that is on,
      // the plain button one that is off.
      if (layer->chain_button.getValue() > 0.5f)
        layer->chain_button.zvr_skinnedbutton::draw();
      else
        layer->chain_button.zvr_button::draw();
      matrix_pop();
    }
    matrix_translate(0.0f, r.step, 0.0f);
  }
  matrix_pop();
  return view_batched;
}

void zvr_layermanager::setValue(float v) {
  SingletonAccessor<zvr_config> cfg;
  int32_t n = 0;
  if (v < 1.0f) {
    const int divisor = cfg->get_int("/io", "io_media_divisor", 0);
    // The product is cut to an integer: 0.5 selects 128 with divisor 0 and 64 with divisor 1. With
    // other divisors the factor is 1, so values from 0 up to 1 select index 0.
    const double factor = divisor == 0 ? 256.0 : (divisor == 1 ? 128.0 : 1.0);
    n = static_cast<int32_t>(static_cast<double>(v) * factor);
  } else {
    n = static_cast<int32_t>(v);
  }
  if (zvr_trackmanager* m = zvr_trackmanager::instance) {
    // In this mode the index goes to each existing track, otherwise to the manager alone.
    if (cfg->get_bool("/io/", "translate_active_to_fixture_mode", false)) {
      for (const zvr_wptr<zvr_track>& t : m->tracks)
        if (t) t->set_active_layer(n);
    } else {
      m->set_active_layer_index(n);
    }
  }
  // The widget keeps the value as it came in, not the index derived from it, and does so even
  // without a track manager.
  zvr_widget::setValue(v);
}

void zvr_layermanager::on_mouse(const t_widget_mouse_event& event) {
  zvr_widget::on_mouse(event);
  // The base class handles the event first. After that only kind 1 goes on, and a release over
  // nothing or over the panel itself asks for no patch.
  if (event.kind != 1 || !g_widgetregistry) return;
  const zvr_widget* under = g_widgetregistry->drop_target.get();
  if (!under || under == this) return;
  const int32_t type = under->get_type_id();
  if (type != 7 && type != 8) return;
  ask_for_patch(snapshot_track_count_for_modifiers(shift_held(), alt_held()));
}

void zvr_layermanager::child_changed(float child_index_value, float, float, float kind) {
  if (static_cast<int32_t>(kind) != 1) return;
  const int32_t id = static_cast<int32_t>(child_index_value);
  if (id == 0) {
    // The selected row counts from 0, so row 0 asks for one track.
    ask_for_patch(tracks_choice.selected + 1);
    return;
  }
  if (id >= 1 && static_cast<std::size_t>(id) <= preview_buttons.size())
    preview_released(static_cast<uint32_t>(id - 1));
}

// The pressed slot becomes active before the drop target is looked at, so a plain click selects
// and a drag also selects the layer it moves. An empty slot or a layer without a clip does
// nothing.
void zvr_layermanager::preview_released(uint32_t s) {
  zvr_trackmanager& m = manager();
  const zvr_wptr<zvr_layer> layer = m.get_active_track_layer(s);
  if (!layer || !layer->clip) return;
  m.set_active_layer_index(static_cast<int32_t>(s));

  const zvr_widget* under = g_widgetregistry ? g_widgetregistry->drop_target.get() : nullptr;
  if (!under) return;
  switch (under->get_type_id()) {
    case 15: {
      std::size_t t = 0;
      while (t < preview_buttons.size() && preview_buttons[t].get() != under) ++t;
      // A widget of this type that is not one of the panel's own previews ends the drag here, with
      // the pressed slot still active.
      if (t == preview_buttons.size()) return;
      if (t != s) {
        zvr_track& track = active_track();
        // There can be more preview buttons than layers in the track; a drag that reaches past the
        // end swaps nothing.
        if (t >= track.layers.size() || s >= track.layers.size()) return;
        // Dragging slot 1 onto slot 3 exchanges those two and leaves slot 2 in place. Afterwards
        // each layer's position_in_stack is rewritten, because it has to agree with its index.
        const zvr_wptr<zvr_layer> moved = track.layers[s];
        track.layers[s] = track.layers[t];
        track.layers[t] = moved;
        for (std::size_t j = 0; j < track.layers.size(); ++j)
          if (zvr_layer* l = track.layers[j].get()) l->position_in_stack = static_cast<int32_t>(j);
        track.mark_stale();  // nothing while shutting down
      }
      // The selection follows the dragged layer to its new slot. Dropped on its own button, t
      // equals s and the selection stays.
      m.set_active_layer_index(static_cast<int32_t>(t));
      break;
    }
    case 3:  // the lower-left panel's free area: the deletion area
      active_track().delete_layer_at(static_cast<int32_t>(s));
      break;
    default:
      break;
  }
}

bool zvr_layermanager::drop_files(const std::set<wxString>& files) { return active_track().drop_files(files); }

std::vector<std::string> t_layermanager_links::unfilled() const {
  // Adding an entry to the table changes its size and stops the build here until the list below is
  // extended.
  static_assert(sizeof(t_layermanager_links) == link_table_size(3), "every entry is listed here");
  return unfilled_link_entries({
      link_entry("create_patch_snapshot", create_patch_snapshot),
      link_entry_with_default("shift_held", shift_held),
      link_entry_with_default("alt_held", alt_held),
  });
}
