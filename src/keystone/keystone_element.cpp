/*
 * Builds a keystone element, answers the messages of its parts, and saves, restores and copies its
 * state. Each part is given a numeric code when it is attached, and child_changed sorts incoming
 * messages by that code and by kind. Changes to the grid only set mesh_dirty, which leaves the
 * rebuilding to the next draw. Undo snapshots share ownership of the pivots with the element, so
 * the pointers in base.pivots stay good only as long as pivot_owners or a snapshot holds their
 * targets.
 */
#include "keystone/keystone_element.h"

#include <stdexcept>

#include <tinyxml.h>
#include <wx/intl.h>

#include "controls/dropdown_choice.h"
#include "controls/spline_control.h"
#include "controls/text_buttons.h"
#include "core/process_state.h"
#include "keystone/element_control_panel.h"
#include "keystone/keystone_editor.h"
#include "keystone/keystone_update_guard.h"

namespace {

// These codes arrive in child_changed as floats, which hold whole numbers of this size exactly.
// Grid pivots are recognised there merely by a code of 2 or more, so the codes here have to be
// tested first.
constexpr int32_t track_receiver_code = 10002;
constexpr int32_t layer_receiver_code = 10003;
constexpr int32_t delete_button_code = 10000;
constexpr int32_t curve_code = 10001;
constexpr int32_t kind_dragged = 43;
constexpr int32_t kind_moved = 44;
constexpr int32_t kind_curve_changed_a = 46;
constexpr int32_t kind_curve_changed_b = 47;
constexpr int32_t io_receiver_delay_ms = 10;

}  // namespace

zvr_keystone2element::zvr_keystone2element(const rect& position, const rect& texture, float overlap,
                                           int32_t precision, int32_t element_type)
    : track_receiver(io_receiver_delay_ms), layer_receiver(io_receiver_delay_ms), type(element_type) {
  construct(position, texture, overlap, 2, precision, element_type);
}

zvr_keystone2element::zvr_keystone2element(const rect& position, const rect& texture, float overlap,
                                           int32_t pivots_per_side, int32_t precision, int32_t element_type)
    : track_receiver(io_receiver_delay_ms), layer_receiver(io_receiver_delay_ms), type(element_type) {
  construct(position, texture, overlap, pivots_per_side, precision, element_type);
}

void zvr_keystone2element::construct(const rect& position, const rect& texture, float overlap,
                                     int32_t pivots_per_side, int32_t precision, int32_t element_type) {
  // The geometry and the type have to be in place before the grid and the curves are made further
  // down, since those are built from them.
  base.position_rect = position;
  base.texture_rect = texture;
  base.overlap = overlap;
  base.iprecision = precision;
  base.inumpivots = pivots_per_side;
  type = element_type;
  element_name = wxGetTranslation(get_type_name(type));

  const zvr_wptr<zvr_widget> self(this);
  add_child("video_track_number", zvr_wptr<zvr_widget>(&track_receiver));
  add_child("video_layer_number", zvr_wptr<zvr_widget>(&layer_receiver));
  track_receiver.set_parent(self, track_receiver_code);
  layer_receiver.set_parent(self, layer_receiver_code);
  set_box(0.0f, 0.0f, 0.08f, 0.04f);
  set_label(wxGetTranslation("Doubleclick to toggle geometry"));
  delete_button = std::make_unique<zvr_deletebutton>();
  delete_button->set_parent(self, delete_button_code);

  create_pivots(false);
  create_softedge_curves();
  mesh_curve_type = 0;
  mesh_dirty = true;
}

zvr_keystone2element::~zvr_keystone2element() {
  // The pivots and curves go while the element they report to still lives.
  history.clear();
  // The pointers go before their owners, so the list never names a pivot that has been destroyed.
  base.pivots.clear();
  pivot_owners.clear();
  curves.clear();
  curve_owners.clear();
  curve_choice.reset();
  curve_anchor.reset();
}

// These names are addresses as well as labels: find_element_by_type_name matches the part before
// the underscore, so changing a string changes which elements can be found. They are returned
// untranslated for that reason; construct translates its own copy for display.
wxString zvr_keystone2element::get_type_name(int32_t element_type) {
  switch (element_type) {
    case keystone_warp:
    case keystone_warp_overlap_right:
    case keystone_warp_overlap_left:
    case keystone_warp_overlap_both:
      return "element";
    case keystone_bitmask:
      return "bitmask";
    case keystone_softedge_rising:
    case keystone_softedge_falling:
      return "softedge";
    case keystone_grabber_dmx:
      return "grabber_dmx";
    case keystone_grabber_ip:
      return "grabber_ip";
    default:
      return "unknown";
  }
}

void zvr_keystone2element::child_changed(float child_index_value, float value, float extra, float kind_value) {
  const auto code = static_cast<int32_t>(child_index_value);
  const auto kind = static_cast<int32_t>(kind_value);
  if (code == curve_code) {
    // Either kind of curve change recomputes the ramp; other messages from a curve end here
    // without effect.
    if (kind == kind_curve_changed_a || kind == kind_curve_changed_b) update_softedge_texture();
    return;
  }
  if (code == delete_button_code) {
    if (kind == 1 && base.deletable) delete_from_editor();
    return;
  }
  if (kind == 4 && (code == track_receiver_code || code == layer_receiver_code)) {
    // The source changes; the mesh stays.
    (code == track_receiver_code ? video_track_number : video_layer_number) = static_cast<int32_t>(value);
    return;
  }
  if (kind == kind_dragged || kind == kind_moved) {
    if (code >= 2) {
      // A pivot of the grid moved: the output mesh follows at its next draw.
      mesh_dirty = true;
      // The message goes on under the element's own child_index, so the parent learns which
      // element changed, not which pivot.
      if (zvr_widget* p = parent.get()) p->child_changed(static_cast<float>(child_index), value, extra, kind_value);
      return;
    }
  }
  // What is left, such as messages with codes below 2, gets the ordinary pivot treatment.
  zvr_pivot::child_changed(child_index_value, value, extra, kind_value);
}

std::shared_ptr<void> zvr_keystone2element::create_undo_snapshot() {
  auto s = std::make_shared<t_zvr_keystone2element_undoable>();
  // This copies the list of pointers, not the pivots' positions. Each pivot keeps its own
  // checkpoints for those, which is why store_undo_checkpoints visits them too.
  s->base = base;
  s->transX = transX;
  s->transY = transY;
  s->pivot_owners = pivot_owners;
  return s;
}

void zvr_keystone2element::restore_undo_snapshot(std::shared_ptr<void> snapshot) {
  // The snapshot must be one made by create_undo_snapshot, as the cast cannot check it. A null
  // snapshot changes nothing.
  const auto* s = static_cast<const t_zvr_keystone2element_undoable*>(snapshot.get());
  if (!s) return;
  {
    const keystone_update_scope guard;
    transX = static_cast<float>(s->transX);
    transY = static_cast<float>(s->transY);
    base = s->base;
    base.pivots.cursor = 0;
    // Replacing the owners after base means that a pivot freed here is no longer named by the
    // list.
    pivot_owners = s->pivot_owners;
  }
  // The restored grid may differ from the one the buffers hold.
  mesh_dirty = true;
  // Listeners are told once the guard's scope has ended and all fields are restored, so they do
  // not see a half-restored element.
  notify_changed();
  // The element page shows the values brought back.
  if (auto* editor = dynamic_cast<zvr_keystone2*>(parent.get()))
    if (editor->element_control) editor->element_control->update_from_selection();
}

void zvr_keystone2element::store_undo_checkpoints() {
  store_undo_checkpoint(ignore_lock);
  for (const zvr_wptr<zvr_keystone2pivot>& p : base.pivots) p->store_undo_checkpoint(ignore_lock);
}

std::shared_ptr<zvr_keystone2element> zvr_keystone2element::duplicate() {
  if (!can_duplicate()) throw std::runtime_error("M011: Cannot duplicate this type of keystone2 element");
  TiXmlElement dummy("dummy");
  save_xml(&dummy);
  // The arguments only make a valid element to load into; the 10 is the precision, and the grid
  // starts with two pivots per side. What the copy takes from this element is what save_xml writes
  // and load_xml reads back, so a new field must pass through both to be duplicated.
  auto copy = std::make_shared<zvr_keystone2element>(rect{{-0.5f, -0.5f, 0.5f, 0.5f}},
                                                     rect{{0.0f, 0.0f, 1.0f, 1.0f}}, 0.1f, 10, 0);
  const TiXmlElement* saved = dummy.FirstChildElement();
  if (!saved) throw std::runtime_error("M010: Cannot duplicate keystone2 element");
  copy->load_xml(saved, frame_time_ms.load());
  return copy;
}
