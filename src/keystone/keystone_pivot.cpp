/*
 * Implements one movable point of a keystone element, with a position relative to its owner, a
 * colour, a texture coordinate and a list of stored states. Mouse, OSC, stored states, undo and
 * XML all end in notify_changed, which passes the pivot's index and value to the parent. Raising
 * keystone_update_guard silences that, so a change of several fields can be reported once, when it
 * is complete.
 */
#include "keystone/keystone_pivot.h"

#include <algorithm>
#include <cmath>

#include <osc/OscReceivedElements.h>
#include <tinyxml.h>

#include "controls/control_drawing.h"
#include "core/colour_values.h"
#include "core/gl_state_cache.h"
#include "core/matrix_stack.h"
#include "keystone/keystone_element.h"
#include "keystone/keystone_update_guard.h"
#include "widgets/osc_value.h"
#include "widgets/widget_registry.h"

namespace {

constexpr float position_kind = 44.0f;

// Reads "r", "g", "b", "a" of a "color" child; absent components stay.
void read_colour(const TiXmlElement& color, float out[4]) {
  const char* names[4] = {"r", "g", "b", "a"};
  for (int i = 0; i < 4; ++i) {
    bool found = false;
    // The present value goes in as the default, and found decides whether it is replaced, so a
    // missing component is never rounded or reset.
    const double v = double_attribute(color, names[i], out[i], &found);
    if (found) out[i] = static_cast<float>(v);
  }
}

// Restores the model-view lift of a draw also when the draw throws.
class lift_scope {
 public:
  // Undone by the opposite translation, not by a push and pop, so whatever is drawn in between
  // must leave the model-view as it found it.
  lift_scope() { matrix_translate(0.0f, 0.0f, 0.01f); }
  ~lift_scope() { matrix_translate(0.0f, 0.0f, -0.01f); }
  lift_scope(const lift_scope&) = delete;
  lift_scope& operator=(const lift_scope&) = delete;
};

}  // namespace

zvr_keystone2pivot::zvr_keystone2pivot(zvr_keystone2element* owner_element) : owner(owner_element) {}

zvr_keystone2pivot::~zvr_keystone2pivot() = default;

// Without an owner the position counts from 0. An owner at 0.5 with a pivot at -0.05 gives about
// 0.45.
double zvr_keystone2pivot::get_absolute_x() const {
  return static_cast<double>(owner ? owner->transX : 0.0f) + static_cast<double>(transX);
}

double zvr_keystone2pivot::get_absolute_y() const {
  return static_cast<double>(owner ? owner->transY : 0.0f) + static_cast<double>(transY);
}

void zvr_keystone2pivot::draw() {
  const lift_scope lift;
  draw_pivot(true, 9.0f, 9.0f);
}

void zvr_keystone2pivot::on_mouse(const t_widget_mouse_event& event) {
  if (event.kind == 0 || event.kind == 1) {
    // The page's panel is built anew, which would end the press's capture
    // and leave the drag that follows to whatever lies under the pointer.
    const zvr_widgetregistry_active_widget_restorer keep_capture;
    select();
    if (owner) owner->show_pivot_page();
  }
  // Runs after the page has been built and the capture restored, so the base class handles the
  // event in the final state.
  zvr_pivot::on_mouse(event);
  if (event.kind == -1) notify_changed();
}

// A raised guard or a parent that is gone drops the notice; it is not kept for later.
void zvr_keystone2pivot::notify_changed() {
  if (keystone_update_guard > 0) return;
  if (zvr_widget* p = parent.get()) p->child_changed(static_cast<float>(child_index), getValue(), 0.0f, position_kind);
}

// Covers position, colour and texture coordinate. The stored states are not part of it, so
// restoring a snapshot leaves that list as it is.
std::shared_ptr<void> zvr_keystone2pivot::create_undo_snapshot() {
  auto s = std::make_shared<t_keystone_pivot_undoable>();
  s->u = u_coord;
  s->v = v_coord;
  s->transX = transX;
  s->transY = transY;
  s->r = colour[0];
  s->g = colour[1];
  s->b = colour[2];
  s->a = colour[3];
  return s;
}

void zvr_keystone2pivot::restore_undo_snapshot(std::shared_ptr<void> snapshot) {
  // The cast is unchecked, so only snapshots made by create_undo_snapshot may be passed in. Null
  // is ignored.
  const auto* s = static_cast<const t_keystone_pivot_undoable*>(snapshot.get());
  if (!s) return;
  {
    // Holds back notices while the fields are half old and half new. The block has to close before
    // notify_changed below, or that call would be swallowed too.
    const keystone_update_scope guard;
    transX = static_cast<float>(s->transX);
    transY = static_cast<float>(s->transY);
    colour[0] = s->r;
    colour[1] = s->g;
    colour[2] = s->b;
    colour[3] = s->a;
    u_coord = s->u;
    v_coord = s->v;
  }
  notify_changed();
}

t_keystone_pivot_animateable zvr_keystone2pivot::get_state() const {
  t_keystone_pivot_animateable s;
  s.transX = transX;
  s.transY = transY;
  s.r = colour[0];
  s.g = colour[1];
  s.b = colour[2];
  s.a = colour[3];
  return s;
}

// Gaps are filled with the present state: storing at index 3 in a list of one appends three equal
// entries, 1 to 3. An existing entry is overwritten, and a negative index is ignored.
void zvr_keystone2pivot::store_state(int32_t index) {
  if (index < 0) return;
  const t_keystone_pivot_animateable now = get_state();
  while (states.size() <= static_cast<std::size_t>(index)) states.push_back(now);
  states[static_cast<std::size_t>(index)] = now;
}

// Blends linearly between two neighbouring states. Position 1.25 takes a quarter of the way from
// state 1 to state 2, so a transX of 0.2 and 0.6 gives 0.3. A whole number gives that state
// itself.
void zvr_keystone2pivot::apply_state(float position) {
  // Written as a negation so that NaN, which fails every comparison, is turned away along with
  // negative positions.
  if (!(position >= 0.0f) || states.empty()) return;
  const auto n = static_cast<double>(states.size());
  const double lo_d = std::floor(static_cast<double>(position));
  // Capped at the last state. With three states, position 2.5 uses state 2 on both sides and holds
  // it, while 3.0 fails the test below and changes nothing.
  const double hi_d = std::min(n - 1.0, std::ceil(static_cast<double>(position)));
  if (std::max(lo_d, hi_d) >= n) return;
  const auto lo = static_cast<std::size_t>(lo_d);
  const auto hi = static_cast<std::size_t>(hi_d);
  const float t = position - static_cast<float>(lo_d);
  const t_keystone_pivot_animateable& a = states[lo];
  const t_keystone_pivot_animateable& b = states[hi];
  colour[0] = a.r + t * (b.r - a.r);
  colour[1] = a.g + t * (b.g - a.g);
  colour[2] = a.b + t * (b.b - a.b);
  colour[3] = a.a + t * (b.a - a.a);
  const auto ax = static_cast<float>(a.transX), bx = static_cast<float>(b.transX);
  const auto ay = static_cast<float>(a.transY), by = static_cast<float>(b.transY);
  transX = ax + t * (bx - ax);
  transY = ay + t * (by - ay);
  notify_changed();
}

// The last part of the address picks the axis. A value is limited to -0.5 to 1.5, so 2.0 becomes
// 1.5. Other addresses, and arguments that are not read as a number, go on to zvr_pivot.
bool zvr_keystone2pivot::receive_osc(const osc::ReceivedMessage& message, const wxString& message_id) {
  const wxString component = wxString::FromUTF8(message.AddressPattern()).AfterLast('/');
  const bool x = component == "xposition";
  if ((x || component == "yposition") && message.ArgumentCount() > 0) {
    float v = 0.0f;
    if (read_osc_value(message, message_id, v) == t_osc_value_kind::number) {
      // Tested first because std::clamp lets NaN through. The message still counts as handled, so
      // the base class does not see it.
      if (!std::isfinite(v)) return true;  // no place to go
      (x ? transX : transY) = std::clamp(v, -0.5f, 1.5f);
      notify_changed();
      return true;
    }
  }
  return zvr_pivot::receive_osc(message, message_id);
}

void zvr_keystone2pivot::save_states_xml(TiXmlElement* parent_element) const {
  if (!parent_element) return;
  // Written even when there are no states, and in index order, since the position in the list is
  // the only index the file keeps.
  TiXmlElement list("Animateable");
  for (const t_keystone_pivot_animateable& s : states) {
    TiXmlElement state("AnimateableState");
    const float c[4] = {s.r, s.g, s.b, s.a};
    write_color_xml(c, &state);
    set_double_attribute(state, "transX", s.transX);
    set_double_attribute(state, "transY", s.transY);
    list.InsertEndChild(state);
  }
  parent_element->InsertEndChild(list);
}

// Appends to the list without clearing it, so the indices match those saved only if the pivot had
// no states before.
void zvr_keystone2pivot::load_states_xml(const TiXmlElement* element) {
  if (!element) return;
  const TiXmlElement* list = element->FirstChildElement("Animateable");
  if (!list) return;
  for (const TiXmlElement* s = list->FirstChildElement("AnimateableState"); s; s = s->NextSiblingElement()) {
    t_keystone_pivot_animateable state;
    // Colour components missing from the file are taken from the current GL colour, not from the
    // pivot's; a missing position becomes 0.
    const t_color4f& current = gl_current_color();
    float c[4] = {current.r, current.g, current.b, current.a};
    if (const TiXmlElement* color = s->FirstChildElement("color")) read_colour(*color, c);
    state.r = c[0];
    state.g = c[1];
    state.b = c[2];
    state.a = c[3];
    state.transX = double_attribute(*s, "transX", 0.0);
    state.transY = double_attribute(*s, "transY", 0.0);
    states.push_back(state);
  }
}

void zvr_keystone2pivot::save_xml(TiXmlElement* parent_element) {
  if (!parent_element) return;
  TiXmlElement element("Keystone2Pivot");
  set_double_attribute(element, "u_coord", u_coord);
  set_double_attribute(element, "v_coord", v_coord);
  write_color_xml(colour, &element);
  zvr_pivot::save_xml(&element);
  save_states_xml(&element);
  // InsertEndChild copies the element, so the base part and the states have to be in it before
  // this line.
  parent_element->InsertEndChild(element);
}

// Attributes that are absent keep the pivot's present values. The base class reads from its own
// "Pivot" child, not from this element, and the parent is notified after all parts are in.
void zvr_keystone2pivot::load_xml(const TiXmlElement* element, int32_t offset) {
  if (!element) return;
  u_coord = double_attribute(*element, "u_coord", u_coord);
  v_coord = double_attribute(*element, "v_coord", v_coord);
  if (const TiXmlElement* color = element->FirstChildElement("color")) read_colour(*color, colour);
  if (const TiXmlElement* pivot = element->FirstChildElement("Pivot")) zvr_pivot::load_xml(pivot, offset);
  load_states_xml(element);
  notify_changed();
}
