/*
 * Draws the keystone editor and turns its controls' notifications into edits of the elements and
 * the bitmask. The constructor ties controls to the editor by id, and child_changed switches on
 * the same ids. A draw fits the canvas to the output's aspect, draws it, lets the notebook follow
 * the selection and then draws the settings area and the rubber band over it. bitmask_mode, set by
 * the notebook page, decides whether the canvas shows the mask or the elements. canvas_units is
 * worked out in draw and has to be current before draw_canvas uses it. GLEW's header must precede
 * other GL headers.
 */
#include <GL/glew.h>

#include "keystone/keystone_editor.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>

#include <wx/filedlg.h>
#include <wx/intl.h>

#include "gl/render_output.h"
#include "core/config.h"
#include "core/gl_state_cache.h"
#include "core/logging.h"
#include "core/matrix_stack.h"
#include "core/modal_answers.h"
#include "core/singleton.h"
#include "core/scissor_state.h"
#include "core/textured_quad.h"
#include "core/flat_shapes.h"
#include "keystone/keystone_element.h"
#include "keystone/keystone_element_list.h"
#include "keystone/keystone_mesh.h"
#include "widgets/text_renderer.h"
#include "widgets/undo_group.h"

namespace {

constexpr t_color4f grey{0.45f, 0.45f, 0.45f, 1.0f};

// A control's id is the child index child_changed receives. 15 to 17 have to stay together, since
// that method tests them as a range; 4 and 5 are the ids of the DMX page's two buttons.
enum : int32_t {
  id_notebook = 0,
  id_build = 1,
  id_create = 2,
  id_pen_weight = 6,
  id_pen_size = 7,
  id_sharpness = 8,
  id_brightness = 9,
  id_import = 10,
  id_export = 11,
  id_clear = 12,
  id_comment = 13,
  id_tool = 14,
  id_select_elements = 15,
  id_select_softedges = 16,
  id_select_grabbers = 17,
  id_bitmask = 18,
  id_animation = 19,
};

void set_int_control(zvr_intcontrol& c, const wxString& label, int32_t lo, int32_t hi, int32_t start, float width) {
  c.shown_label = wxGetTranslation(label);
  c.min_value = lo;
  c.max_value = hi;
  c.step = 1;
  c.value = start;
  c.set_x2(width);
  c.update_text(0);
}

void set_text_button(zvr_textbutton& b, const wxString& text, float width) {
  b.text = wxGetTranslation(text);
  b.set_x2(width);
}

}  // namespace

// The id -33 matches no case in child_changed, so the element kind choice raises no action of its
// own; its text is read when Create Element is pressed. build_layout comes last, once the controls
// have their start values and the control panels exist.
zvr_keystone2::zvr_keystone2(zvr_keystone_element_list& element_list, t_keystone_editor_links editor_links)
    : list(element_list), links(std::move(editor_links)) {
  const zvr_wptr<zvr_widget> self(this);
  set_box(0.0f, 0.0f, editor_width, 31.0f);

  // The notebook and its three fixed pages.
  notebook.set_box(0.0f, 0.0f, 20.0f, 7.0f);
  notebook.add_page(wxGetTranslation("Keystone"), this, &zvr_keystone2::draw_keystone_page);
  notebook.add_page(wxGetTranslation("Bitmap"), this, &zvr_keystone2::draw_bitmap_page);
  notebook.add_page(wxGetTranslation("Animate"), this, &zvr_keystone2::draw_animate_page);
  notebook.fix_width = notebook.fix_height = true;
  // A context page may scroll; the fixed pages clear the flag as they draw.
  notebook.show_scrollbar = true;
  notebook.current_page = 0;
  notebook.set_parent(self, id_notebook);
  // The settings area starts collapsed: one unit high, its lower edge at 0,
  // to be dragged down by its grip as far as settings_open_depth.
  settings_panel.set_box(0.0f, 0.0f, editor_width, 1.0f);
  settings_panel.show_scrollbar = false;
  settings_panel.fix_width = true;
  settings_panel.fix_height = false;
  settings_panel.resize_limits = {-33.0f, -settings_open_depth, -33.0f, -33.0f};
  set_text_button(settings_caption, "Keystone Settings", editor_width - 1.0f);

  // Page "Keystone".
  for (const char* kind : {"Keystone", "Keystone 3D", "Softedge", "DMX Grabber", "Art-Net Grabber", "Network Grabber",
                           "LED Scaler"})
    element_kind_names.Add(wxGetTranslation(kind));
  element_kind_choice.set_x2(8.75f);
  element_kind_choice.shown_text.set_x2(7.75f);
  element_kind_choice.set_elements(&element_kind_names);
  element_kind_choice.set_visible_rows(7);
  element_kind_choice.set_parent(self, -33);
  add_child("select_elements_indexed", zvr_wptr<zvr_widget>(&select_elements_receiver));
  add_child("select_softedges_indexed", zvr_wptr<zvr_widget>(&select_softedges_receiver));
  add_child("select_grabbers_indexed", zvr_wptr<zvr_widget>(&select_grabbers_receiver));
  select_elements_receiver.set_parent(self, id_select_elements);
  select_softedges_receiver.set_parent(self, id_select_softedges);
  select_grabbers_receiver.set_parent(self, id_select_grabbers);
  set_text_button(create_element_button, "Create Element", element_kind_choice.get_width());
  create_element_button.set_parent(self, id_create);
  set_text_button(add_softedges_label, "Add Softedges", 9.65f);
  set_int_control(beamer_count, "Beamers", 1, 32, 1, 8.75f);
  beamer_count.set_parent(self, -33);
  set_text_button(panorama_wizard_button, "Panorama Wizard", 10.75f);
  panorama_wizard_button.set_parent(self, id_build);
  // Both buttons carry the same id, so the panorama wizard and Build lead to the same rebuild.
  set_text_button(build_button, "Build", 10.75f);
  build_button.set_parent(self, id_build);
  overlap_slider.label_text = wxGetTranslation("Overlap");
  overlap_slider.value_low = 0.0;
  overlap_slider.value_high = 0.2;
  overlap_slider.set_y2(1.0f);
  overlap_slider.set_x2(10.75f);
  overlap_slider.setValue(0.5f);
  overlap_slider.setDefaultValue(0.5f);
  overlap_slider.set_label(wxGetTranslation("Overlap in percent"));
  softedge_toggle.set_x2(1.0f);
  softedge_toggle.setValue(1.0f);

  // Page "Bitmap".
  set_text_button(import_bitmask_button, "Import from picture", 10.75f);
  import_bitmask_button.set_parent(self, id_import);
  set_text_button(export_bitmask_button, "Export to picture", 10.75f);
  export_bitmask_button.set_parent(self, id_export);
  set_text_button(clear_bitmask_button, "Clear Bitmask", 10.75f);
  clear_bitmask_button.set_parent(self, id_clear);
  {
    SingletonAccessor<zvr_config> cfg;
    wxString comment = cfg->get_string("/keystone/", "crosshair_comment", "Screen 1");
    // An empty stored comment is replaced and the replacement saved, so the crosshair has a text
    // from the start.
    if (comment.IsEmpty()) {
      comment = "Screen 1";
      cfg->set_string("/keystone/", "crosshair_comment", comment);
    }
    crosshair_comment.text = comment;
  }
  crosshair_comment.set_x2(9.75f);
  crosshair_comment.set_label(wxGetTranslation("Doubleclick to change comment"));
  crosshair_comment.set_parent(self, id_comment);
  set_int_control(pen_size, "Pen size", 1, 400, 150, 6.75f);
  // The mask keeps its own copy of the pen values. child_changed copies a value when its control
  // reports a change, so the start values have to be copied here.
  bitmask.pen_size = pen_size.value;
  pen_size.set_parent(self, id_pen_size);
  set_int_control(pen_weight, "Pen weight", 1, 100, 100, 6.75f);
  bitmask.pen_weight = pen_weight.value;
  pen_weight.set_parent(self, id_pen_weight);
  set_int_control(sharpness, "Sharpness", 1, 100, 10, 6.75f);
  bitmask.sharpness = sharpness.value;
  sharpness.set_parent(self, id_sharpness);
  set_int_control(brightness, "Brightness", 1, 100, 0, 6.75f);
  bitmask.paint_value = static_cast<int32_t>(static_cast<float>(brightness.value - 1) * 2.5757575f + 0.5f);
  brightness.set_parent(self, id_brightness);
  for (const char* tool : {"Brush", "Crosshair", "Crosshair with comment", "Polygon"})
    tool_names.Add(wxGetTranslation(tool));
  tool_choice.set_x2(8.75f);
  tool_choice.shown_text.set_x2(7.75f);
  tool_choice.set_elements(&tool_names);
  tool_choice.set_visible_rows(4);
  tool_choice.set_parent(self, id_tool);
  bitmask.tool = 0;
  bitmask.set_parent(self, id_bitmask);
  animation_controller.set_parent(self, id_animation);
  animation_controller.order_by(list);
  element_control = std::make_unique<zvr_keystone2elementcontrol>(*this);
  dmx_grabber_control = std::make_unique<zvr_keystone2grabbercontrol_dmx>(*this);
  network_grabber_control = std::make_unique<zvr_keystone2grabbercontrol_ip>(*this);
  hover_label.set_x2(1.0f);

  build_layout();
}

// The body runs before any member is destroyed, so these three are emptied while the rest of the
// editor still exists.
zvr_keystone2::~zvr_keystone2() {
  retired_elements.clear();
  history.clear();
  selected_elements.clear();
}

const std::vector<std::shared_ptr<zvr_keystone2element>>& zvr_keystone2::elements() const { return list.elements(); }

// The slider's position runs from 0 to 1 and is mapped onto value_low to value_high: the start
// position 0.5 gives 0.0 + 0.5 * 0.2 = 0.1.
float zvr_keystone2::overlap() const {
  const auto range = static_cast<float>(overlap_slider.value_high - overlap_slider.value_low);
  return static_cast<float>(overlap_slider.value_low) + overlap_slider.getValue() * range;
}

// ---- pages ----

void zvr_keystone2::draw_grey(zvr_widget& w) {
  gl_set_color(grey);
  w.draw();
}

// A widget is drawn upwards from its lower edge, so each step goes down by the height of the
// widget that comes next plus a gap of 0.1. The steps add up until the matching matrix_pop, which
// brings the next column back to the page's top.
void zvr_keystone2::draw_keystone_page() {
  notebook.show_scrollbar = false;
  matrix_push();
  matrix_translate(0.2f, -0.2f, 0.0f);
  matrix_push();
  matrix_translate(0.0f, -element_kind_choice.get_height(), 0.0f);
  // While the list is open the button under it is left out, so it can neither show through nor
  // take a pick.
  if (!element_kind_choice.open) {
    matrix_push();
    matrix_translate(0.0f, -0.1f - create_element_button.get_height(), 0.0f);
    draw_grey(create_element_button);
    matrix_pop();
  }
  matrix_translate(0.0f, 0.0f, 0.02f);  // an open list lies over the button
  {
    // The open list reaches below the settings area, over the canvas: the
    // area's clip would hide (and take the picks of) its last rows.
    const zvr_scissorstate area = scissor_current();
    const bool widen = element_kind_choice.open && area.enabled;
    if (widen)
      scissor_set_box(screen_rect.x1, screen_rect.y1, screen_rect.x2 - screen_rect.x1, screen_rect.y2 - screen_rect.y1);
    draw_grey(element_kind_choice);
    if (widen) scissor_set_box(area.x, area.y, area.width, area.height);
  }
  matrix_pop();

  matrix_push();
  matrix_translate(element_kind_choice.get_width() + 0.1f, -panorama_wizard_button.get_height(), 0.0f);
  draw_grey(panorama_wizard_button);
  matrix_translate(0.0f, -0.1f - beamer_count.get_height(), 0.0f);
  draw_grey(beamer_count);
  matrix_translate(0.0f, -0.1f - add_softedges_label.get_height(), 0.0f);
  draw_grey(add_softedges_label);
  matrix_push();
  matrix_translate(add_softedges_label.get_width() + 0.1f, 0.0f, 0.0f);
  gl_set_color(grey);
  softedge_toggle.draw();
  matrix_pop();
  // The step down happens inside the condition too, so with soft edges switched off Build moves up
  // into the slider's place.
  if (softedge_toggle.getValue() > 0.5f) {
    matrix_translate(0.0f, -0.1f - overlap_slider.get_height(), 0.0f);
    draw_grey(overlap_slider);
  }
  matrix_translate(0.0f, -0.1f - build_button.get_height(), 0.0f);
  gl_set_color(0.6f, 0.0f, 0.0f, 1.0f);
  build_button.draw();
  matrix_pop();
  matrix_pop();
}

void zvr_keystone2::draw_bitmap_page() {
  notebook.show_scrollbar = false;
  matrix_push();
  matrix_translate(0.2f, -0.2f, 0.0f);
  matrix_push();
  matrix_translate(0.0f, 0.0f, 0.01f);
  matrix_translate(0.0f, -tool_choice.get_height(), 0.0f);
  if (!tool_choice.open) {
    matrix_push();
    // The lower controls depend on the tool: tool 2, the crosshair with comment, offers the
    // comment where the others have weight and sharpness.
    std::vector<zvr_widget*> column{&pen_size, &brightness};
    if (bitmask.tool == 2) {
      column.push_back(&crosshair_comment);
    } else {
      column.push_back(&pen_weight);
      column.push_back(&sharpness);
    }
    for (zvr_widget* w : column) {
      matrix_translate(0.0f, -0.1f - w->get_height(), 0.0f);
      draw_grey(*w);
    }
    matrix_pop();
  }
  matrix_translate(0.0f, 0.0f, 0.02f);
  draw_grey(tool_choice);
  matrix_pop();

  matrix_push();
  matrix_translate(0.0f, 0.0f, 0.01f);
  matrix_translate(tool_choice.get_width() + 0.1f, -import_bitmask_button.get_height(), 0.0f);
  draw_grey(import_bitmask_button);
  matrix_translate(0.0f, -0.1f - export_bitmask_button.get_height(), 0.0f);
  draw_grey(export_bitmask_button);
  matrix_translate(0.0f, -0.1f - clear_bitmask_button.get_height(), 0.0f);
  draw_grey(clear_bitmask_button);
  matrix_pop();
  matrix_pop();
}

void zvr_keystone2::draw_animate_page() {
  notebook.show_scrollbar = false;
  matrix_push();
  matrix_translate(0.2f, -0.2f, 0.0f);
  animation_controller.draw();
  matrix_pop();
}

// ---- drawing ----

uint32_t zvr_keystone2::preview_texture_now() const { return links.preview_texture ? links.preview_texture() : 0u; }

namespace {

// The output's picture as the output window shows it: opaque. Its alpha is
// what blending in the pass left (the soft-edge ramps lower it where they
// darken), which the output window never shows.
void draw_output_picture(uint32_t texture, const t_rect4f& where, bool outlined) {
  const bool blend_was = gl_set_enabled(GL_BLEND, false);
  draw_textured_rect({0.0f, 0.0f, 1.0f, 1.0f}, where, texture, outlined, white_color, zvr_widget::dark_grey);
  gl_set_enabled(GL_BLEND, blend_was);
}

}  // namespace

// Both branches below push one matrix and leave the canvas as a square from 0 to 1, so the mask,
// the elements and their labels are drawn in the same coordinates, zoomed or not. scale is the
// number of box units per editor unit and is needed just for the clip.
void zvr_keystone2::draw_canvas(float scale) {
  const t_rect4f& c = canvas_units;
  if (!bitmask_mode) draw_output_area();
  const uint32_t preview = preview_texture_now();
  // The navigator's view of the elements; the mask is painted unzoomed.
  const bool zoomed = !bitmask_mode && !(navigator.zoom == 1.0 && navigator.offset_x == 0.0 && navigator.offset_y == 0.0);
  zvr_scissorstate saved_scissor = scissor_current();
  if (zoomed) {
    gl_set_color(zvr_widget::dark_grey);
    outline_rect(c.x1, c.y1, c.x2, c.y2);
    matrix_push();
    matrix_translate(c.x1, c.y1, 0.0f);
    matrix_scale(c.x2 - c.x1, c.y2 - c.y1, 1.0f);
    // The canvas on screen, from the editor's own screen rectangle of this draw.
    const t_rect4f& sr = screen_rect;
    // fx and fy are screen lengths per editor unit. A screen rectangle 600 wide over 30 units
    // gives fx = 20, so a canvas edge at 0.5 lies 10 from the left; fy divides by the height in
    // units, get_height() / scale.
    const float fx = (sr.x2 - sr.x1) / editor_width, fy = (sr.y2 - sr.y1) * scale / std::max(get_height(), 1e-6f);
    push_scissor(saved_scissor, sr.x1 + c.x1 * fx, sr.y1 + c.y1 * fy, sr.x1 + c.x2 * fx, sr.y1 + c.y2 * fy);
    // Translated first, scaled second, a point x lands at offset + zoom * x. With zoom 2 and
    // offset -0.5 the canvas shows 0.25 to 0.75 of the output.
    matrix_translate(static_cast<float>(navigator.offset_x), static_cast<float>(navigator.offset_y), 0.0f);
    matrix_scale(static_cast<float>(navigator.zoom), static_cast<float>(navigator.zoom), 1.0f);
    if (preview != 0) draw_output_picture(preview, {0.0f, 0.0f, 1.0f, 1.0f}, false);
    matrix_translate(0.0f, 0.0f, 0.02f);
  } else {
    if (preview != 0) draw_output_picture(preview, c, true);
    matrix_push();
    matrix_translate(c.x1, c.y1, 0.02f);
    matrix_scale(c.x2 - c.x1, c.y2 - c.y1, 1.0f);
  }
  // With the depth test off, the order of drawing decides what lies on top.
  const bool depth_was = gl_set_enabled(GL_DEPTH_TEST, false);
  const bool blend_was = gl_set_enabled(GL_BLEND, true);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  // Undoes the state on every way out, including the early return of the mask mode and the throw
  // for a null element. One matrix_pop suffices because each branch above pushed once.
  struct restore {
    bool depth, blend, zoomed;
    zvr_scissorstate& scissor;
    ~restore() {
      gl_set_enabled(GL_BLEND, blend);
      gl_set_enabled(GL_DEPTH_TEST, depth);
      if (zoomed) pop_scissor(scissor);
      matrix_pop();
    }
  } back{depth_was, blend_was, zoomed, saved_scissor};
  if (bitmask_mode) {
    bitmask.draw_mask_preview();
    matrix_translate(0.0f, 0.0f, 0.01f);
    // The mask element's outline and pivots, which warp the mask.
    zvr_keystone2element* m = bitmask.mask_element.get();
    if (m) {
      // The mesh is brought up to date before its vertices are read; the size check below then
      // skips a mesh with fewer vertices than its precision asks for.
      m->rebuild_mesh_if_dirty();
      const std::vector<float>& v = m->mesh_vertices();
      const auto samples = static_cast<std::size_t>(m->base.iprecision + 1);
      if (samples >= 2 && v.size() >= samples * samples * keystone_mesh_floats_per_vertex) {
        auto vertex = [&](std::size_t a, std::size_t b) {
          const float* p = &v[(a * samples + b) * keystone_mesh_floats_per_vertex];
          glVertex2f(p[0] + m->transX, p[1] + m->transY);
        };
        gl_set_color(0.9f, 0.9f, 0.9f, 1.0f);
        // Walks the rim of the grid once without repeating a corner. With 3 samples a side: (0,0)
        // (0,1) (0,2) (1,2) (2,2) (2,1) (2,0) (1,0), and the line loop closes back to (0,0).
        glBegin(GL_LINE_LOOP);
        for (std::size_t b = 0; b < samples; ++b) vertex(0, b);
        for (std::size_t a = 1; a < samples; ++a) vertex(a, samples - 1);
        for (std::size_t b = samples - 1; b-- > 0;) vertex(samples - 1, b);
        for (std::size_t a = samples - 1; a-- > 1;) vertex(a, 0);
        glEnd();
      }
      if (m->base.bshowconstruction) {
        matrix_push();
        matrix_translate(m->transX, m->transY, 0.05f);
        for (const zvr_wptr<zvr_keystone2pivot>& p : m->base.pivots)
          if (p) p->draw();
        matrix_pop();
      }
    }
    if (!bitmask.polygon_cursor.empty()) {
      // Dashed while a release adds a point, solid where it would close the polygon.
      const bool dashed = !bitmask.polygon_closes_at_cursor();
      // Pattern and factor are global GL state, so they are read before being changed and put back
      // after the line.
      GLint pattern = 0xFFFF, factor = 1;
      glGetIntegerv(GL_LINE_STIPPLE_PATTERN, &pattern);
      glGetIntegerv(GL_LINE_STIPPLE_REPEAT, &factor);
      const bool stipple_was = gl_set_enabled(GL_LINE_STIPPLE, dashed);
      glLineStipple(1, 0xF0F0);
      gl_set_color(0.6f, 0.0f, 0.0f, 1.0f);
      glBegin(GL_LINE_STRIP);
      for (const auto& p : bitmask.polygon_cursor) glVertex2d(p.first, p.second);
      glVertex2d(bitmask.cursor_x, bitmask.cursor_y);
      glEnd();
      glLineStipple(factor, static_cast<GLushort>(pattern));
      gl_set_enabled(GL_LINE_STIPPLE, stipple_was);
    }
    if (bitmask.tool != 3) bitmask.draw_tool_overlay(bitmask.pen_size);
    return;
  }
  draw_output_labels();
  // Every element over the ones before it; each answers the mouse itself.
  float lifted = 0.01f;
  // lifted adds up the steps in z so that one move can undo them: three elements give 0.01 + 3 *
  // 0.05 + 0.01 = 0.17.
  matrix_translate(0.0f, 0.0f, 0.01f);
  const zvr_wptr<zvr_widget> self(this);
  for (const auto& e : list.elements()) {
    if (!e) {
      matrix_translate(0.0f, 0.0f, -lifted);
      throw std::runtime_error("Null pointer");
    }
    // An element can enter the list without the editor, as through zvr_create_grabber; its first
    // draw here makes the editor its parent, and the comparison avoids repeating that each frame.
    if (e->parent.get() != this) e->set_parent(self, -33);
    e->bind_editor_texture();
    e->draw();
    matrix_translate(0.0f, 0.0f, 0.05f);
    lifted += 0.05f;
  }
  // Leaves no element's texture bound for the label and whatever is drawn after the canvas.
  glBindTexture(GL_TEXTURE_2D, 0);
  matrix_translate(0.0f, 0.0f, 0.01f);
  lifted += 0.01f;
  draw_hover_label();
  matrix_translate(0.0f, 0.0f, -lifted);
}

void zvr_keystone2::draw_output_area() {
  const t_rect4f& c = canvas_units;
  matrix_push();
  matrix_translate(c.x1, c.y1, 0.01f);
  matrix_scale(c.x2 - c.x1, c.y2 - c.y1, 1.0f);
  gl_set_color(0.45f, 0.45f, 0.45f, 1.0f);
  glBegin(GL_TRIANGLE_FAN);
  glVertex2f(0.0f, 0.0f);
  glVertex2f(0.0f, 1.0f);
  glVertex2f(1.0f, 1.0f);
  glVertex2f(1.0f, 0.0f);
  glEnd();
  matrix_translate(0.0f, 0.0f, 0.01f);
  gl_set_color(0.75f, 0.75f, 0.75f, 1.0f);
  glBegin(GL_LINE_LOOP);
  glVertex2f(0.0f, 0.0f);
  glVertex2f(0.0f, 1.0f);
  glVertex2f(1.0f, 1.0f);
  glVertex2f(1.0f, 0.0f);
  glEnd();
  matrix_pop();
}

// In canvas coordinates the labels lie just outside the square: "0,0" under the lower left corner,
// the size, such as "1920,1080", over the upper right.
void zvr_keystone2::draw_output_labels() {
  if (!g_glfont) return;
  int32_t w = 1, h = 1;
  zvr_get_render_size(w, h);
  gl_set_color(0.75f, 0.75f, 0.75f, 1.0f);
  // The text renderer places the text in pixels at the translation.
  matrix_push();
  matrix_translate(0.0f, -0.1f, 0.0f);
  g_glfont->draw_string(18, "0,0", 0.0, 4.0);
  matrix_pop();
  matrix_push();
  matrix_translate(0.9f, 1.05f, 0.0f);
  g_glfont->draw_string(18, std::to_string(w) + "," + std::to_string(h), 0.0, 4.0);
  matrix_pop();
}

void zvr_keystone2::draw_hover_label() {
  zvr_keystone2element* e = zvr_keystone2element::hovered_element.get();
  if (!e || zvr_keystone2element::hover_label_alpha <= 0.5) return;
  matrix_push();
  gl_set_color(0.45f, 0.45f, 0.45f, static_cast<float>(zvr_keystone2element::hover_label_alpha));
  // Fades by 0.04 a draw while neither the element nor the label is hovered. From 1.0 it is drawn
  // 13 times, the last at 0.52; at 0.48 the check above stops it.
  if (e->get_hover_time() == 0 && hover_label.get_hover_time() == 0) zvr_keystone2element::hover_label_alpha -= 0.04;
  matrix_translate(e->transX, e->transY, 0.0f);
  hover_label.text = e->element_name;
  hover_label.scale_pixels(-20.0, 0.0);
  hover_label.scale_to_pixels(100.0, 20.0);
  hover_label.draw();
  matrix_pop();
}

void zvr_keystone2::draw() {
  // Comes before the return below, so retired elements are let go even while the editor has no
  // box.
  retired_elements.clear();
  // Before its page first lays it out the editor has no box to draw in.
  if (!(get_width() > 0.0f && get_height() > 0.0f)) return;
  // The whole editor in its own 30-unit-wide space.
  const float scale = get_width() / editor_width;
  // A box 600 wide and 400 high gives scale 20 and 20 units of height.
  const float units_high = get_height() / scale;
  matrix_push();
  if (bitmask_mode)
    gl_set_color(0.0f, 0.0f, 0.0f, 1.0f);
  else
    gl_set_color(0.15f, 0.15f, 0.15f, 1.0f);
  zvr_widget::draw();  // the background and this widget's pick entry
  matrix_translate(box.x1, box.y1, 0.01f);
  matrix_scale(scale, scale, 1.0f);

  // The canvas: the output's aspect, above the settings area.
  int32_t rw = 1, rh = 1;
  zvr_get_render_size(rw, rh);
  // The room under the settings area, which lies one unit below the top.
  const float room_w = editor_width - 1.0f;
  const float room_h = std::max(1.0f, units_high - 2.0f - settings_panel.get_height());
  // Full width is tried first, and the height takes over when it does not fit. At 20 units high
  // with the panel at 1, room_h is 17 and a 1920 x 1080 output gets 29 x 16.31; with the panel at
  // 10, room_h is 8 and the canvas 14.22 x 8. The lower bound of 1 above keeps a size when the
  // panel fills the editor.
  float cw = room_w, ch = room_w * static_cast<float>(rh) / static_cast<float>(rw);
  if (ch > room_h) {
    ch = room_h;
    cw = room_h * static_cast<float>(rw) / static_cast<float>(rh);
  }
  const float cx = 0.5f + (room_w - cw) * 0.5f, cy = 0.5f + (room_h - ch) * 0.5f;
  canvas_units = {cx, cy, cx + cw, cy + ch};
  // The bitmask widget covers the canvas, so that painting reaches it.
  bitmask.set_box(cx, cy, cx + cw, cy + ch);
  if (bitmask_mode) {
    gl_set_color(0.0f, 0.0f, 0.0f, 0.0f);  // a pick entry only
    bitmask.draw();
  }
  draw_canvas(scale);

  // The notebook's fourth page follows the selection.
  follow_selection();
  // Drawn after the canvas, so that a list opened on a page and reaching below the area lies over
  // the canvas.
  draw_settings_area(units_high);
  matrix_pop();

  // The rubber band over everything, in the editor's box units.
  matrix_push();
  matrix_translate(box.x1, box.y1, 0.5f);
  const bool depth_was = gl_set_enabled(GL_DEPTH_TEST, false);
  draw_drag_rectangle();
  gl_set_enabled(GL_DEPTH_TEST, depth_was);
  matrix_pop();
}

// The element list prepares the elements' track and layer pictures itself,
// before the renderer's compositing and once per shared source.
void zvr_keystone2::run_routes() {}

// ---- notifications ----

void zvr_keystone2::child_changed(float child, float v, float extra, float kind_value) {
  (void)extra;
  // The index is the id given in set_parent and the kind says what happened. Selection, pivot and
  // comment messages are handled by their own kinds first; what remains acts on kinds 1 and 19
  // alone, so other messages from these controls are dropped.
  const auto index = static_cast<int32_t>(child);
  const auto kind = static_cast<int32_t>(kind_value);
  if (kind == 4 && index >= id_select_elements && index <= id_select_grabbers) {
    select_by_number(index, v);
    return;
  }
  if (kind == 44) {
    // A pivot was placed (by the arrows, undo, IO or OSC): the panel follows.
    pivot_control.update_from_selection();
    return;
  }
  if (kind == 13 && index == id_comment) {
    SingletonAccessor<zvr_config> cfg;
    cfg->set_string("/keystone/", "crosshair_comment", crosshair_comment.text);
    return;
  }
  if (kind != 1 && kind != 19) return;
  switch (index) {
    case id_notebook:
      // Opening the fourth page during mask painting leaves the mode on; any other page sets it
      // anew, and just page 1 turns it on.
      if (bitmask_mode && notebook.current_page == 3) return;
      bitmask_mode = notebook.current_page == 1;
      if (notebook.current_page == 1) {
        // Clearing the editor's own list is not enough: the selection is also handed to the
        // selectable pivots, here as empty.
        selected_elements.clear();
        zvr_selectablepivot<zvr_keystone2element>::set_selection(selected_elements);
      }
      return;
    case id_build:
      rebuild_layout_when_confirmed();
      return;
    case id_create:
      create_element(element_kind_choice.shown_text.text);
      return;
    case id_pen_weight:
      bitmask.pen_weight = pen_weight.value;
      return;
    case id_pen_size:
      bitmask.pen_size = pen_size.value;
      return;
    case id_sharpness:
      bitmask.sharpness = sharpness.value;
      return;
    case id_brightness:
      // Maps 1 to 100 onto 0 to 255, rounding by the added 0.5: 1 gives 0, 50 gives 126 and 100
      // gives 255.
      bitmask.paint_value = static_cast<int32_t>(static_cast<float>(brightness.value - 1) * 2.5757575f + 0.5f);
      return;
    case id_import: {
      const wxString file = ask_picture_file(false);
      if (!file.IsEmpty()) bitmask.load_file(file);
      return;
    }
    case id_export: {
      const wxString file = ask_picture_file(true);
      if (!file.IsEmpty()) bitmask.save_file(file);
      return;
    }
    case id_clear:
      bitmask.reset();
      return;
    case id_tool: {
      // Choosing a tool drops an unfinished polygon, even when the same tool is chosen again.
      bitmask.polygon_mask.clear();
      bitmask.polygon_cursor.clear();
      // The tool is recognised by its translated name, so these strings have to match those given
      // to tool_names in the constructor; a name not listed here counts as tool 1, the plain
      // crosshair.
      const wxString& t = tool_choice.shown_text.text;
      if (t == wxGetTranslation("Brush"))
        bitmask.tool = 0;
      else if (t == wxGetTranslation("Polygon"))
        bitmask.tool = 3;
      else if (t == wxGetTranslation("Crosshair with comment"))
        bitmask.tool = 2;
      else
        bitmask.tool = 1;
      return;
    }
    default:
      return;
  }
}

// A queued answer is taken in place of the dialog. Cancelling gives an empty string, which the
// import and export cases treat as nothing to do.
wxString zvr_keystone2::ask_picture_file(bool save) {
  wxString path;
  if (zvr_modal_answers::take_file(path, save ? "Export to picture" : "Import from picture")) return path;
  wxFileDialog dialog(nullptr, wxGetTranslation("Select a PNG File"), wxEmptyString, wxEmptyString, "*.png",
                      save ? (wxFD_SAVE | wxFD_OVERWRITE_PROMPT) : (wxFD_OPEN | wxFD_FILE_MUST_EXIST));
  return dialog.ShowModal() == wxID_OK ? dialog.GetPath() : wxString();
}

// Values from 1 up are numbers counted from 1; smaller ones are fractions scaled up first. With
// the divisor setting at 0, 0.01171875 * 256 = 3, and both that and a plain 3 give n = 2, counted
// from 0. With no match the selection ends up empty.
void zvr_keystone2::select_by_number(int32_t receiver, float v) {
  const wxString group = receiver == id_select_elements ? "element" : receiver == id_select_softedges ? "softedge" : "grabber";
  if (v < 1.0f) {
    SingletonAccessor<zvr_config> cfg;
    const int32_t divisor = cfg->get_int("/io", "io_media_divisor", 0);
    v *= divisor == 0 ? 256.0f : divisor == 1 ? 128.0f : 1.0f;
  }
  const auto n = static_cast<int32_t>(v - 1.0f);
  selected_elements.clear();
  const zvr_wptr<zvr_keystone2element> found = find_element_by_type_name(group, n);
  if (found) selected_elements.push_back(found);
  zvr_selectablepivot<zvr_keystone2element>::set_selection(selected_elements);
}
