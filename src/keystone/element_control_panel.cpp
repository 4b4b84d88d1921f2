/*
 * Builds the panel that edits the selected keystone elements, draws it and turns its controls'
 * reports into element changes. update_from_selection copies the live selection into `selection`
 * and shows the first element's values; child_changed then sends value edits through
 * apply_to_selection, which writes to that stored list. The order buttons and Duplicate ask for
 * the live selection again and act on the editor's list. While keystone_update_guard is above 0,
 * update_from_selection and apply_to_selection both return at once, which keeps showing a value
 * from writing it back.
 */
#include "keystone/element_control_panel.h"

#include <exception>
#include <memory>
#include <cmath>
#include <set>

#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/intl.h>

#include "core/gl_state_cache.h"
#include "core/logging.h"
#include "core/matrix_stack.h"
#include "core/messagebox.h"
#include "core/resource_paths.h"
#include "core/undoable.h"
#include "keystone/element_order.h"
#include "keystone/keystone_editor.h"
#include "keystone/keystone_element.h"
#include "keystone/keystone_element_list.h"
#include "keystone/keystone_update_guard.h"
#include "show/layer_count.h"
#include "show/track_manager.h"
#include "widgets/widget_registry.h"

namespace {

constexpr int32_t kind_released = 1;
constexpr int32_t kind_dragging = 18;
constexpr int32_t kind_committed = 19;

void grey() { gl_set_color(0.45f, 0.45f, 0.45f, 1.0f); }

void set_up(zvr_intcontrol& c, const char* label, int32_t lo, int32_t hi, int32_t value) {
  c.shown_label = wxGetTranslation(label);
  c.update_text(kind_committed);
  c.min_value = lo;
  c.max_value = hi;
  c.step = 1;
  c.value = value;
  c.update_text(kind_committed);
  c.set_x2(7.75f);
}

// The list is handed over by pointer, so it must stay alive until the destructor takes it back.
// Callers fill it first, as refresh_rows runs here.
void set_up(zvr_choice2& c, wxArrayString* entries, uint32_t rows) {
  c.set_elements(entries);
  c.set_x2(9.75f);
  c.shown_text.set_x2(8.75f);
  c.refresh_rows();
  c.set_visible_rows(rows);
}

// The helper pictures of the skin: every "*.png" below the folder; names
// cut before their first ".", sizes the folders holding them.
void list_helpers(wxArrayString& names, wxArrayString& sizes) {
  // Sets sort the names and drop repeats: dot.png in folders 64 and 128 gives one name and two
  // sizes. "Video" goes in first so that it is offered even without the folder; sorting may place
  // it after other names, so it is selected by string, not by index.
  std::set<wxString> files{"Video"}, folders;
  const wxString root = resource_path("skin/keystone");
  if (wxDir::Exists(root)) {
    wxArrayString found;
    wxDir::GetAllFiles(root, &found, "*.png", wxDIR_FILES | wxDIR_DIRS);
    for (const wxString& f : found) {
      const wxFileName name(f);
      files.insert(name.GetFullName());
      const wxArrayString dirs = name.GetDirs();
      if (!dirs.IsEmpty()) folders.insert(dirs.Last());
    }
  }
  for (const wxString& f : files) names.Add(f.BeforeFirst('.'));
  for (const wxString& d : folders) sizes.Add(d);
}

// Null entries count as passing, and an empty list gives true. draw can therefore offer Duplicate
// with nothing selected, and duplicate_selection answers that case with M001.
bool all_of(const std::vector<zvr_wptr<zvr_keystone2element>>& list, bool (zvr_keystone2element::*test)() const) {
  for (const auto& e : list)
    if (e && !((*e).*test)()) return false;
  return true;
}

}  // namespace

zvr_keystone2elementcontrol::zvr_keystone2elementcontrol(zvr_keystone2& editor) : editor_(editor) {
  const zvr_wptr<zvr_widget> self(this);
  set_x2(20.0f);
  set_y2(7.0f);
  set_up(grade_control, "Grade ", 2, 128, 0);
  set_up(pivots_control, "Pivots ", 2, 8, 0);
  set_up(rotation_control, "Rotation ", -9000, 9000, 0);
  set_up(scale_control, "Scale ", 50, 150, 100);
  // Parents last, so that setting the controls up tells the panel nothing.
  grade_control.set_parent(self, id_grade);
  pivots_control.set_parent(self, id_pivots);
  rotation_control.set_parent(self, id_rotation);
  scale_control.set_parent(self, id_scale);

  const char* order_texts[4] = {"++", "+", "-", "--"};
  // The text at position i, the id id_order_first + i and entry i of `moves` in change_order
  // belong together; reordering one means reordering all three.
  for (int32_t i = 0; i < 4; ++i) {
    zvr_textbutton& b = order_buttons[static_cast<std::size_t>(i)];
    b.text = order_texts[i];
    b.set_x2(2.4375f);
    b.alignment = 1;
    b.set_label(wxGetTranslation("Change element drawing order"));
    b.set_parent(self, id_order_first + i);
  }
  duplicate_button.set_parent(self, id_duplicate);
  duplicate_button.set_x2(9.75f);
  duplicate_button.text = wxGetTranslation("Duplicate");

  list_helpers(helper_texture_names, helper_texture_size_names);
  set_up(helper_texture_size_choice, &helper_texture_size_names, 3);
  set_up(helper_texture_choice, &helper_texture_names, 4);
  helper_texture_choice.select_string("Video");
  helper_texture_size_choice.set_parent(self, id_helper_size);
  helper_texture_choice.set_parent(self, id_helper);

  // "All Tracks" takes row 0 so that row n is track n: the selected index goes unchanged into
  // video_track_number. The layer list does the same for video_layer_number. Both counts are taken
  // once, here, and without a track manager just the "All Tracks" row remains.
  track_names.Add(wxGetTranslation("All Tracks"));
  const std::size_t tracks = zvr_trackmanager::instance ? zvr_trackmanager::instance->tracks.size() : 0;
  for (std::size_t i = 1; i <= tracks; ++i) track_names.Add(wxGetTranslation("Track") + wxString::Format(" %i", static_cast<int>(i)));
  set_up(track_choice, &track_names, 3);
  track_choice.set_parent(self, id_track);
  layer_names.Add(wxGetTranslation("All Layers"));
  for (uint32_t i = 1; i <= get_layer_count(); ++i) layer_names.Add(wxGetTranslation("Layer") + wxString::Format(" %u", i));
  set_up(layer_choice, &layer_names, 2);
  layer_choice.set_parent(self, id_layer);
}

zvr_keystone2elementcontrol::~zvr_keystone2elementcontrol() {
  // The choices point at the lists: they go first.
  for (zvr_choice2* c : {&helper_texture_size_choice, &helper_texture_choice, &track_choice, &layer_choice})
    c->set_elements(nullptr);
}

void zvr_keystone2elementcontrol::update_from_selection() {
  if (keystone_update_guard > 0) return;
  selection = zvr_selectablepivot<zvr_keystone2element>::get_selection();
  // Only the edits every target takes: a grabber or the LED scaler is the
  // rectangle of its two corners, and a new grid or a turn would break it.
  bool corners = false, grade = true;
  // One element that keeps its corners switches Pivots and Rotation off for the whole selection,
  // and one without a grade switches Grade off. apply_to_selection and draw both go by these
  // flags.
  for (const auto& e : selection)
    if (e) {
      corners = corners || e->keeps_its_corners();
      grade = grade && e->uses_grade();
    }
  pivots_control.enabled = !corners;
  rotation_control.enabled = !corners;
  grade_control.enabled = grade;
  const zvr_keystone2element* first = selection.empty() ? nullptr : selection.front().get();
  // With no first element the controls keep the values they last showed, though the enabled flags
  // above are already updated.
  if (!first) return;
  // The controls show the first element as it is now (after an undo too):
  // the next edit starts from its values, not from the last ones shown.
  const keystone_update_scope guard;
  const auto show = [](zvr_intcontrol& c, int32_t value) {
    c.value = value;
    c.update_text(kind_committed);
  };
  show(pivots_control, first->base.inumpivots);
  show(grade_control, first->base.iprecision);
  // The control holds integers, the element a double: 12.6 shows as 13 and -2.5 as -3, since
  // lround takes halves away from zero.
  show(rotation_control, static_cast<int32_t>(std::lround(first->base.frotation)));
  show(scale_control, first->base.iscale);
  track_choice.select_index(first->video_track_number);
  layer_choice.select_index(first->video_layer_number);
  helper_texture_choice.select_string(first->helper_texture.empty() ? wxString("Video") : first->helper_texture);
  if (!first->helper_texture_size.empty()) helper_texture_size_choice.select_string(first->helper_texture_size);
}

void zvr_keystone2elementcontrol::child_changed(float child_index, float, float, float kind_value) {
  const auto id = static_cast<int32_t>(child_index);
  const auto kind = static_cast<int32_t>(kind_value);
  // Value edits are applied whichever control sent them, because apply_to_selection writes all
  // enabled controls; the id matters just for releases.
  if (kind == kind_dragging || kind == kind_committed) {
    apply_to_selection();
    // Dragging changes the elements at each report but stores no checkpoint, so the in-between
    // values stay out of the undo history. The commit stores one for each target that still
    // exists.
    if (kind == kind_committed && keystone_update_guard <= 0)
      for (const auto& e : selection)
        if (e) e->store_undo_checkpoints();
    return;
  }
  if (kind != kind_released) return;
  // These tests lean on the enum's order: the four order ids run from id_order_first to
  // id_order_first + 3, and id_helper to id_layer must remain one unbroken run, because the last
  // test takes that whole range.
  if (id >= id_order_first && id < id_order_first + 4) change_order(id);
  else if (id == id_duplicate) duplicate_selection();
  else if (id >= id_helper && id <= id_layer) apply_to_selection();
}

void zvr_keystone2elementcontrol::apply_to_selection() {
  if (keystone_update_guard > 0) return;
  const keystone_update_scope guard;
  for (const auto& entry : selection) {
    zvr_keystone2element* e = entry.get();
    if (!e) continue;
    // With the control at 4 and an element at 3, this pass rebuilds the grid and skips the rest;
    // the next report finds 4 equal to 4 and writes rotation, scale and the others. An element
    // already at 4 gets those values in this pass.
    if (pivots_control.enabled && pivots_control.value != e->base.inumpivots) {
      // A new grid is all this pass does to the element.
      e->base.inumpivots = pivots_control.value;
      // Has to stand before create_pivots: its destructor runs when `continue` leaves this block,
      // after the new pivots exist.
      const zvr_widgetregistry_active_widget_restorer keep_active;
      e->create_pivots(false);
      e->mesh_dirty = true;
      continue;
    }
    if (grade_control.enabled) e->base.iprecision = grade_control.value;
    if (rotation_control.enabled) {
      e->base.frotation = static_cast<double>(rotation_control.value);
      e->apply_rotation();
    }
    if (scale_control.enabled) {
      e->base.iscale = scale_control.value;
      e->apply_scale();
    }
    if (track_choice.enabled) e->video_track_number = track_choice.selected;
    if (layer_choice.enabled) e->video_layer_number = layer_choice.selected;
    // Stored by name, which update_from_selection hands back to select_string; an index would
    // change its meaning once pictures are added to the folder.
    if (helper_texture_choice.enabled) e->helper_texture = helper_texture_choice.shown_text.text;
    if (helper_texture_size_choice.enabled) e->helper_texture_size = helper_texture_size_choice.shown_text.text;
    e->mesh_dirty = true;
  }
}

void zvr_keystone2elementcontrol::change_order(int32_t button_id) {
  zvr_keystone_element_list& list = editor_.list;
  const auto live = zvr_selectablepivot<zvr_keystone2element>::get_selection();
  if (list.size() < 2 || live.empty()) return;
  std::vector<bool> selected;
  // The flags run parallel to the list: for A, B, C with B selected they are {0, 1, 0}, to_top
  // then gives the order {0, 2, 1}, and the loop below turns that into A, C, B.
  for (const auto& e : list.elements()) {
    bool is = false;
    for (const auto& s : live) is = is || s.get() == e.get();
    selected.push_back(is);
  }
  static const t_element_order_move moves[4] = {t_element_order_move::to_top, t_element_order_move::up,
                                                 t_element_order_move::down, t_element_order_move::to_bottom};
  const std::vector<std::size_t> order = zvr_element_order(selected, moves[button_id - id_order_first]);
  if (order.size() != list.size()) {
    log_error("K100: cannot swap elements");
    return;
  }
  bool changed = false;
  std::vector<std::shared_ptr<zvr_keystone2element>> reordered;
  for (std::size_t i = 0; i < order.size(); ++i) {
    reordered.push_back(list.elements()[order[i]]);
    changed = changed || order[i] != i;
  }
  // "++" on the element already drawn last gives back the old order; returning here avoids an undo
  // step that changes nothing.
  if (!changed) return;
  list.assign(std::move(reordered));
  editor_.store_undo_checkpoint(respect_lock);
}

void zvr_keystone2elementcontrol::duplicate_selection() {
  const auto live = zvr_selectablepivot<zvr_keystone2element>::get_selection();
  const auto tell = [](const char* text) {
    zvr_messagebox box(nullptr, text, wxEmptyString, wxOK | wxCENTRE);
    box.ShowModal();
  };
  if (live.empty()) {
    tell("M001: No element selected");
    return;
  }
  if (live.front() && zvr_keystone2element::get_type_name(live.front()->type) == "bitmask") {
    tell("M003: cannot duplicate bitmask");
    return;
  }
  std::vector<zvr_wptr<zvr_keystone2element>> made;
  for (const auto& entry : live) {
    zvr_keystone2element* e = entry.get();
    if (!e) continue;
    std::shared_ptr<zvr_keystone2element> copy;
    try {
      // This guard ends with the try block, so it is gone when the copy stores its checkpoints
      // below. If duplicate throws, the element is logged and passed over, and the remaining ones
      // are still copied.
      const zvr_undo_detail::restore_guard no_checkpoints;
      copy = e->duplicate();
    } catch (const std::exception& error) {
      log_error(error.what());
      continue;
    }
    if (!copy) continue;
    copy->store_undo_checkpoints();
    made.push_back(editor_.list.add(copy));
  }
  if (made.empty()) return;
  zvr_selectablepivot<zvr_keystone2element>::set_selection(made);
  editor_.store_undo_checkpoint(respect_lock);
}

void zvr_keystone2elementcontrol::draw() {
  matrix_push();
  matrix_translate(0.2f, -0.2f, 0.01f);

  // Right column: the picture source and Duplicate.
  matrix_push();
  matrix_translate(pivots_control.get_width() + 0.1f, -pivots_control.get_height(), 0.0f);
  matrix_push();
  const bool source_choice = all_of(selection, &zvr_keystone2element::has_texture_choice);
  bool stop = false;
  if (source_choice) {
    zvr_widget* above = &helper_texture_choice;
    // Steps down from the row drawn before by that row's height plus a gap of 0.1, then makes the
    // new row `above`. For "Video" with track 2 chosen and all choices enabled, the rows are
    // helper, track, layer.
    const auto next_row = [&](zvr_widget& w) {
      matrix_translate(0.0f, -(0.1f + above->get_height()), 0.0f);
      grey();
      w.draw();
      above = &w;
    };
    if (helper_texture_choice.enabled) {
      grey();
      helper_texture_choice.draw();
    }
    // An open helper list ends the column: the rows below it, Duplicate among them, are left out
    // until it closes. An open track list does the same to the layer row and Duplicate.
    if (helper_texture_choice.open) {
      stop = true;
    } else if (helper_texture_choice.shown_text.text != "Video") {
      if (helper_texture_size_choice.enabled) next_row(helper_texture_size_choice);
    } else {
      if (track_choice.enabled) next_row(track_choice);
      if (track_choice.open) stop = true;
      else if (track_choice.selected > 0 && layer_choice.enabled) next_row(layer_choice);
    }
    if (!stop) matrix_translate(0.0f, -(0.1f + above->get_height()), 0.0f);
    // The Duplicate row sits one row further down.
    if (!stop) matrix_translate(0.0f, -(duplicate_button.get_height() + 0.1f), 0.0f);
  }
  if (!stop && all_of(selection, &zvr_keystone2element::can_duplicate)) {
    grey();
    duplicate_button.draw();
  }
  matrix_pop();
  matrix_pop();

  // Left column: Pivots, Grade, Rotation, Scale and the order buttons.
  matrix_translate(0.0f, 0.0f, 0.01f);
  matrix_translate(0.0f, -pivots_control.get_height(), 0.0f);
  if (pivots_control.enabled) {
    grey();
    pivots_control.draw();
  }
  matrix_translate(0.0f, 0.0f, 0.01f);
  // A disabled control takes no row here, so those after it move up. Pivots differs: its height is
  // stepped over before its test, so its row stays empty.
  for (zvr_intcontrol* c : {&grade_control, &rotation_control, &scale_control}) {
    if (!c->enabled) continue;
    matrix_translate(0.0f, -(0.1f + c->get_height()), 0.0f);
    grey();
    c->draw();
  }
  matrix_translate(0.0f, -(0.1f + scale_control.get_height()), 0.0f);
  matrix_push();
  for (zvr_textbutton& b : order_buttons) {
    grey();
    b.draw();
    matrix_translate(b.get_width(), 0.0f, 0.0f);
  }
  matrix_pop();
  matrix_translate(0.0f, 0.0f, -0.03f);
  matrix_pop();
}
