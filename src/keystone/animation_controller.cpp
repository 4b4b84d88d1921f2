/*
 * Moves a group of keystone pivots between two stored states as one slider travels, with an
 * editable curve between slider position and blend value. Button, slider and curve events arrive
 * in child_changed; a slider event just records the value there, and run_routes later compares the
 * slider with the last value it applied and sends the curve's result to the members. store_states,
 * run_routes and save_xml reach the group through members(), which drops vanished pivots and sorts
 * the rest, so they share one order. draw() lays the child widgets out anew on each call.
 */
#include <GL/glew.h>

#include "keystone/animation_controller.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <unordered_map>

#include <tinyxml.h>
#include <wx/intl.h>

#include "controls/control_drawing.h"
#include "core/float_compare.h"
#include "core/gl_state_cache.h"
#include "core/matrix_stack.h"
#include "core/messagebox.h"
#include "core/text_codec.h"
#include "keystone/keystone_element.h"
#include "keystone/keystone_element_list.h"
#include "keystone/keystone_pivot.h"
#include "widgets/widget_registry.h"

namespace {

constexpr t_color4f grey{0.45f, 0.45f, 0.45f, 1.0f};
constexpr float row_height = 1.0f;
// Distance from one row's origin to the next, 0.9. Three steps plus one row height give the curve
// its height in draw().
constexpr float row_step = row_height - 0.1f;


// The callers compare the answer with wxID_YES, so No and Cancel both stop what was asked about.
int ask(const wxString& message, const wxString& caption) {
  zvr_messagebox box(nullptr, wxGetTranslation(message), wxGetTranslation(caption), wxYES_NO | wxCANCEL | wxICON_WARNING);
  return box.ShowModal();
}

}  // namespace

zvr_animationcontroller::zvr_animationcontroller() {
  const zvr_wptr<zvr_widget> self(this);
  set_box(0.0f, 0.0f, 20.0f, 7.0f);
  fold_toggle.set_x2(1.0f);
  // -33 is none of the ids child_changed tests, so the fold toggle and the title trigger no action
  // there.
  fold_toggle.set_parent(self, -33);
  title.text = wxGetTranslation("(title)");
  title.set_x2(10.2f);
  title.set_parent(self, -33);
  auto button = [&](zvr_textbutton& b, const char* text, int32_t id) {
    b.text = wxGetTranslation(text);
    b.set_x2(5.6f);
    b.set_parent(self, id);
  };
  button(state_1_button, "State 1", id_state_1);
  button(state_2_button, "State 2", id_state_2);
  button(set_selection_button, "Set Selection", id_set_selection);
  button(show_button, "Show", id_show);
  position_slider.horizontal = true;
  position_slider.set_box(0.0f, 0.0f, 8.75f, 0.8f);
  position_slider.setValue(0.0f);
  position_slider.setDefaultValue(0.0f);
  position_slider.set_parent(self, id_slider);
  position_slider.set_name(slider_name);
  position_field.set_box(0.0f, 0.0f, 2.45f, 0.8f);
  position_field.attach(zvr_wptr<zvr_widget>(&position_slider), 1.0f, 0);
  curve.curve_type = curve_catmull;
  // curve_type is assigned directly, so the curve has to be told of the change by hand.
  curve.mark_curve_changed();
  curve.set_box(0.0f, 0.0f, 8.5f, 1.0f);
  curve.set_parent(self, id_curve);
  if (g_widgetregistry) g_widgetregistry->add_to_update_set(self);
}

zvr_animationcontroller::~zvr_animationcontroller() = default;

// Prunes and sorts animation_set in place and returns a reference to it, so right after the call
// the entries can be dereferenced without a null test. Adding a member while looping over the
// result would invalidate the loop.
const std::vector<zvr_wptr<zvr_keystone2pivot>>& zvr_animationcontroller::members() {
  animation_set.erase(std::remove_if(animation_set.begin(), animation_set.end(),
                                     [](const zvr_wptr<zvr_keystone2pivot>& p) { return !p; }),
                      animation_set.end());
  if (!element_list_ || animation_set.size() < 2) return animation_set;
  // Not by address: a saved file lists the members, and two saves of the
  // same setup must read alike.
  std::unordered_map<const zvr_keystone2pivot*, std::size_t> place;
  // Places run on across elements: after a first element with four pivots, the second one's first
  // pivot gets place 4. emplace keeps the first place of a pivot met twice.
  std::size_t next = 0;
  for (const auto& element : element_list_->elements())
    if (element)
      for (const zvr_wptr<zvr_keystone2pivot>& p : element->base.pivots) place.emplace(p.get(), next++);
  // A pivot found in no element ranks SIZE_MAX and so lands last; the stable sort leaves several
  // such pivots in the order they already had.
  const auto rank = [&place](const zvr_wptr<zvr_keystone2pivot>& p) {
    const auto found = place.find(p.get());
    return found == place.end() ? SIZE_MAX : found->second;
  };
  std::stable_sort(animation_set.begin(), animation_set.end(),
                   [&rank](const zvr_wptr<zvr_keystone2pivot>& a, const zvr_wptr<zvr_keystone2pivot>& b) {
                     return rank(a) < rank(b);
                   });
  return animation_set;
}

void zvr_animationcontroller::add_member(zvr_keystone2pivot& pivot) {
  // members() puts the set in order when it is read.
  for (const zvr_wptr<zvr_keystone2pivot>& p : animation_set)
    if (p.get() == &pivot) return;
  animation_set.emplace_back(&pivot);
}

// Sets widget, slider and stored value together. The slider reports its change to child_changed,
// which calls the base setValue and not this one; otherwise the two would call each other without
// end.
void zvr_animationcontroller::setValue(float v) {
  zvr_widget::setValue(v);
  position_slider.setValue(v);
  stored_value = v;
}

void zvr_animationcontroller::run_routes() {
  zvr_widget::run_routes();
  const double s = position_slider.getValue();
  // While the slider rests, nothing here overwrites the pivots, so they can be edited between
  // moves. last_slider_value starts at -1, which makes a slider resting at 0 apply once on the
  // first pass.
  if (fp_eq(s, last_slider_value)) return;
  last_slider_value = s;
  const auto y = static_cast<float>(curve.get_value(s).y);
  for (const zvr_wptr<zvr_keystone2pivot>& p : members()) p->apply_state(y);
}

void zvr_animationcontroller::store_states(int32_t index) {
  for (const zvr_wptr<zvr_keystone2pivot>& p : members()) p->store_state(index);
}

void zvr_animationcontroller::take_selection() {
  if (!members().empty()) {
    if (ask("Animation set not empty, do you want to change?", "Change animation set") != wxID_YES) return;
    for (const zvr_wptr<zvr_keystone2pivot>& p : animation_set) p->clear_states();
  }
  const std::vector<zvr_wptr<zvr_keystone2pivot>> selected = zvr_keystone2pivot::get_selection();
  if (selected.empty() && ask("No pivots selected", "Set animation set") != wxID_YES) return;
  // add_member ignores a pivot that is in the set already, so an overlapping selection makes no
  // second entry.
  for (const zvr_wptr<zvr_keystone2pivot>& p : selected)
    if (p) add_member(*p);
}

void zvr_animationcontroller::show_members() { zvr_keystone2pivot::set_selection(members()); }

void zvr_animationcontroller::child_changed(float child, float v, float extra, float kind_value) {
  (void)extra;
  // Ids and kinds travel as floats; whole numbers this small convert back exactly.
  const auto index = static_cast<int32_t>(child);
  const auto kind = static_cast<int32_t>(kind_value);
  if (kind == 1) {
    switch (index) {
      case id_state_1:
        store_states(0);
        return;
      case id_state_2:
        store_states(1);
        return;
      case id_set_selection:
        take_selection();
        return;
      case id_show:
        show_members();
        return;
      default:
        return;
    }
  }
  if (kind == -1 || kind == 4) {
    if (index == id_slider) {
      // The slider has the value already; telling it again would come back here.
      zvr_widget::setValue(v);
      stored_value = position_slider.getValue();
    } else if (index == id_curve) {
      setValue(stored_value);
    }
  }
}

void zvr_animationcontroller::save_xml(TiXmlElement* parent_element) {
  if (!parent_element) return;
  // InsertEndChild stores a copy, so these elements can live on the stack, but the references must
  // be in place before the parent takes its copy.
  TiXmlElement element("AnimationController");
  element.SetAttribute("animationtitle", to_bytes(title.text));
  curve.save_xml(&element);
  for (const zvr_wptr<zvr_keystone2pivot>& p : members()) {
    TiXmlElement ref("AnimateableRef");
    ref.SetAttribute("id", std::string(p->get_address_name().utf8_str()));
    element.InsertEndChild(ref);
  }
  parent_element->InsertEndChild(element);
}

// Without an "AnimationController" child nothing is touched. With one, the present members lose
// their states before title and curve are replaced; a missing title becomes empty.
void zvr_animationcontroller::load_xml(const TiXmlElement* parent_element, int32_t offset) {
  if (!parent_element) return;
  const TiXmlElement* element = parent_element->FirstChildElement("AnimationController");
  if (!element) return;
  for (const zvr_wptr<zvr_keystone2pivot>& p : members()) p->clear_states();
  const char* text = element->Attribute("animationtitle");
  title.text = text ? from_bytes(text) : wxString();
  curve.load_xml(element, offset);
  for (const TiXmlElement* ref = element->FirstChildElement("AnimateableRef"); ref;
       ref = ref->NextSiblingElement("AnimateableRef")) {
    const char* id = ref->Attribute("id");
    if (!id || !*id || !g_widgetregistry) continue;
    char* end = nullptr;
    const long saved = std::strtol(id, &end, 10);
    // The whole text must be a number: "12" is looked up, "12a" is skipped.
    if (*end != '\0') continue;
    const zvr_wptr<zvr_widget> w = g_widgetregistry->find_loaded_widget(static_cast<int32_t>(saved), offset);
    // A lookup that finds nothing, or a widget of another type, gives a null cast, and the
    // reference is passed over without a message.
    if (auto* pivot = dynamic_cast<zvr_keystone2pivot*>(w.get())) add_member(*pivot);
  }
}

void zvr_animationcontroller::draw() {
  // From the top edge (the current origin) downwards.
  const bool open = fold_toggle.getValue() > 0.5f;
  // Folded, the panel is 1.4 high: one row with 0.2 above and below it.
  const float height = open ? 6.0f : row_height + 0.4f;
  set_box(0.0f, -height, 19.4f, 0.0f);
  gl_set_color(0.25f, 0.25f, 0.25f, 1.0f);
  zvr_widget::draw();
  matrix_push();
  matrix_translate(0.2f, -0.2f - row_height, 0.01f);
  fold_toggle.set_box(0.0f, 0.0f, 1.0f, row_height);
  gl_set_color(grey);
  fold_toggle.draw();
  matrix_push();
  matrix_translate(fold_toggle.get_width() + 0.1f, 0.0f, 0.0f);
  title.set_y2(row_height);
  gl_set_color(grey);
  title.draw();
  matrix_pop();
  if (open) {
    // The row shift is made outside the inner push, so it adds up: the three calls draw at -0.9,
    // -1.8 and -2.7 from the title row's origin, and the single pop after them undoes the sum.
    auto pair = [&](zvr_widget& a, zvr_widget& b) {
      matrix_translate(0.0f, -row_step, 0.0f);
      gl_set_color(grey);
      a.draw();
      matrix_push();
      matrix_translate(a.get_width() + 0.1f, 0.0f, 0.0f);
      gl_set_color(grey);
      b.draw();
      matrix_pop();
    };
    matrix_push();
    pair(set_selection_button, show_button);
    pair(state_1_button, state_2_button);
    pair(position_slider, position_field);
    matrix_pop();
    // The curve beside the buttons, as high as their rows.
    matrix_push();
    // Down to the third row's origin, then 3 * 0.9 + 1.0 = 3.7 high, so the curve reaches from
    // there up to the top of the title row.
    matrix_translate(11.5f, -3.0f * row_step, 0.0f);
    curve.set_box(0.0f, 0.0f, 7.7f, 3.0f * row_step + row_height);
    gl_set_color(0.15f, 0.15f, 0.15f, 1.0f);
    curve.draw();
    matrix_pop();
  }
  matrix_pop();
}
