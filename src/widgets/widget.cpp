// Before any toolkit header: the toolkit defines _UNICODE, which would switch
// the parser's header to wide strings that the installed library does not have.
#include <muParser.h>
#include <string>
#include <type_traits>
static_assert(std::is_same<mu::string_type, std::string>::value,
              "muParser.h must come before every toolkit header");

#include "widgets/widget.h"

#include <cmath>
#include <stdexcept>

#include <wx/log.h>
#include <wx/regex.h>
#include <wx/translation.h>

#include "core/canvas_mouse.h"
#include "core/matrix_stack.h"
#include "core/process_state.h"
#include "widgets/value_ramp.h"
#include "widgets/widget_registry.h"

namespace {

void log_debug_record(const char* function, const wxString& text) {
  if (!wxLog::IsLevelEnabled(wxLOG_Debug, wxASCII_STR(wxLOG_COMPONENT))) return;
  wxLogRecordInfo info("zvr_widget", 0, function, wxLOG_COMPONENT);
  wxLog::OnLog(wxLOG_Debug, text, info);
}

// The bounds may come in either order and both belong to the range; a NaN lies outside.
bool between(float v, float a, float b) { return (a <= v && v <= b) || (b <= v && v <= a); }

// The pointer in window pixels, origin bottom left.
void pointer_in_window(float& x, float& y) {
  const wxPoint p = canvas_mouse_position();
  x = static_cast<float>(p.x);
  // Mouse positions count down from the top edge: in a canvas 600 high, y = 100 becomes 500.
  y = static_cast<float>(canvas_height - p.y);
}

}  // namespace

// When this throws, the destructor does not run, so a widget without a registry is never
// unregistered either.
zvr_widget::zvr_widget() {
  if (!g_widgetregistry) throw std::logic_error("No widget registry");
  // Last: registration ends any mouse capture and makes weak pointers possible.
  id = g_widgetregistry->register_widget(this);
}

// Routes go first, while both lists still exist for detach_route to work on. Dropping children
// deletes no child, as the list holds weak pointers. Derived parts are already destroyed here, so
// a virtual call would reach this class's own version.
zvr_widget::~zvr_widget() {
  release_routes(outgoing_routes.get(), true);
  release_routes(incoming_routes.get(), false);
  incoming_routes.reset();
  outgoing_routes.reset();
  value_ramp.reset();
  free_conditions();
  children.reset();
  if (g_widgetregistry) {
    try {
      g_widgetregistry->unregister_widget(zvr_wptr<zvr_widget>(this));
    } catch (...) {
      // Not registered with this registry: nothing to drop.
    }
  }
}

// Detaches every route of the list from its other end and queues it for
// deletion; the route is deleted at the registry's next flush.
void zvr_widget::release_routes(std::vector<zvr_wptr<zvr_route>>* routes, bool outgoing) {
  if (!routes) return;
  // A copy: detaching may touch this widget's own lists.
  const std::vector<zvr_wptr<zvr_route>> entries = *routes;
  for (const zvr_wptr<zvr_route>& entry : entries) {
    try {
      zvr_route& route = *entry;  // "Null pointer" for an empty entry
      const zvr_wptr<zvr_widget> far_end = outgoing ? zvr_route_target(route) : zvr_route_source(route);
      // For a route from this widget to itself the far end is this widget: detach_route then
      // erases it from both lists, and the second release_routes call does not meet it again.
      if (zvr_widget* w = far_end.get()) w->detach_route(&route);
      if (g_widgetregistry) g_widgetregistry->delete_later(zvr_route_as_widget(route));
    } catch (...) {
      // The destructor lets no error out; the other routes still go.
    }
  }
}

void zvr_widget::set_x2(float x2) { box.x2 = x2; }
void zvr_widget::set_y2(float y2) { box.y2 = y2; }
// Signed: a box whose x2 lies left of x1 has a negative width, and the translations then go the
// other way.
float zvr_widget::get_width() const { return box.x2 - box.x1; }
float zvr_widget::get_height() const { return box.y2 - box.y1; }

void zvr_widget::set_box(float x1, float y1, float x2, float y2) { box = {x1, y1, x2, y2}; }

void zvr_widget::translate_x(float a, float b) { matrix_translate(get_width() * a + b, 0.0f, 0.0f); }

void zvr_widget::translate_y(float a, float b) { matrix_translate(0.0f, get_width() * a + b, 0.0f); }

void zvr_widget::expand() {
  // Creates the entry or refreshes the one there. Both fields are written again because an entry
  // left at this address may belong to an earlier widget.
  t_touched_entry& entry = touched_widgets()[this];
  entry.widget = zvr_wptr<zvr_widget>(this);
  entry.time_ms = frame_time_ms;
}

void zvr_widget::collapse() {}
bool zvr_widget::is_expanded() const { return false; }
bool zvr_widget::get_flag() const { return pressed; }
void zvr_widget::set_enabled(bool on) { enabled = on; }

int32_t zvr_widget::get_hover_time() {
  float x, y;
  pointer_in_window(x, y);
  if (between(x, screen_rect.x1, screen_rect.x2) && between(y, screen_rect.y1, screen_rect.y2)) {
    const int32_t now = frame_time_ms;
    // One millisecond back, so that the first frame inside already returns 1: entering at 5000
    // stores 4999, and at 5016 the result is 17.
    if (hover_start == 0) hover_start = now - 1;
    return now - hover_start;
  }
  // The start is cleared only when this method is called with the pointer outside; without such a
  // call between two visits, it counts on from the first.
  hover_start = 0;
  return 0;
}

bool zvr_widget::is_mouse_near() const {
  float x, y;
  pointer_in_window(x, y);
  const float near_px = 50.0f;
  // The edges are put in order first, since the margin must widen the rectangle even if its
  // corners are swapped. Edges at 100 and 200 accept x from 50 to 250.
  const float left = std::fmin(screen_rect.x1, screen_rect.x2) - near_px;
  const float right = std::fmax(screen_rect.x1, screen_rect.x2) + near_px;
  const float bottom = std::fmin(screen_rect.y1, screen_rect.y2) - near_px;
  const float top = std::fmax(screen_rect.y1, screen_rect.y2) + near_px;
  return left <= x && x <= right && bottom <= y && y <= top;
}

// The files pass from delegate to delegate until an override handles them or no live delegate is
// left, which gives false. Delegates must not form a ring, or the calls would not end.
bool zvr_widget::drop_files(const std::set<wxString>& files) {
  zvr_wptr<zvr_widget> delegate = drop_delegate;
  if (zvr_widget* w = delegate.get()) return w->drop_files(files);
  return false;
}

void zvr_widget::set_drop_delegate(const zvr_wptr<zvr_widget>& delegate) { drop_delegate = delegate; }

bool zvr_widget::accepts_dragged() const {
  if (!g_widgetregistry) return false;
  const zvr_widget* source = g_widgetregistry->copy_source.get();
  return source && source != this && source->get_type_id() == get_type_id();
}

bool zvr_widget::take_dragged_value() {
  if (!accepts_dragged()) return false;
  // Relies on accepts_dragged having found both a registry and a live copy source; an override
  // that accepts more must still check these two. The value goes through setValue, so it is
  // clamped or handled as the class defines.
  setValue(g_widgetregistry->copy_source->getValue());
  return true;
}

bool zvr_widget::notify_hook() { return true; }

void zvr_widget::set_highlight_enabled(bool on) { highlight_enabled = on; }

void zvr_widget::child_changed(float, float, float, float) {}

// Records the relation at this end only: the parent's children list is not touched. add_child
// fills that list, and sets link rather than parent.
void zvr_widget::set_parent(const zvr_wptr<zvr_widget>& new_parent, int32_t index) {
  parent = new_parent;  // self-assignment safe
  child_index = index;
}

bool zvr_widget::has_conditions() const { return conditions && !conditions->empty(); }

zvr_wptr<zvr_widget> zvr_widget::find_child(const wxString& child_name) const {
  if (!children) return zvr_wptr<zvr_widget>();
  for (const zvr_wptr<zvr_widget>& entry : *children) {
    const zvr_widget* child = entry.get();
    if (!child) continue;  // deleted by its owner meanwhile
    // A label without a colon is compared whole. "Gain:x" is found as "gain"; of several equal
    // labels the first in the list wins.
    if (child->label.BeforeFirst(':').IsSameAs(child_name, false)) return entry;
  }
  return zvr_wptr<zvr_widget>();
}

void zvr_widget::set_link(const zvr_wptr<zvr_widget>& container) { link = container; }

zvr_wptr<zvr_widget> zvr_widget::get_link() const { return link; }

void zvr_widget::set_label(const wxString& text) {
  // These types keep their text as given. For the others label holds the translation, and that is
  // what find_child compares with.
  switch (get_type_id()) {
    case 1:
    case 2:
    case 11:
    case 20:
    case 37:
      label = text;
      return;
    default:
      // The untranslated text when no catalogue has it.
      label = text.empty() ? text : wxString(wxGetTranslation(text));
  }
}

float zvr_widget::getValue() const { return static_cast<float>(value); }
float zvr_widget::getDefaultValue() const { return default_value; }

void zvr_widget::setValue(float v) {
  // A NaN passes both tests unchanged.
  const float clamped = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
  value = clamped;
  if (std::isnan(value)) {
    log_debug_record("setValue", "NaN in zvr_widget::setValue");
    value = 0.0;
  }
}

// Stored without clamping; resetValue passes it through setValue, so a default of 1.5 resets the
// value to 1.
void zvr_widget::setDefaultValue(float v) { default_value = v; }
void zvr_widget::resetValue() { setValue(default_value); }
void zvr_widget::undo() {}
void zvr_widget::redo() {}
void zvr_widget::on_box_changed(float, float, float, float) {}

void zvr_widget::register_root() {
  if (g_widgetregistry) g_widgetregistry->raise_root(zvr_wptr<zvr_widget>(this));
}

wxString zvr_widget::get_address_name() const {
  if (!name.empty()) return name;
  // The precision pads with zeros: id 42 gives "000042", and longer ids are not cut.
  return wxString::Format("%.6d", id);
}

void zvr_widget::set_name(const wxString& new_name) {
  if (&new_name != &name) name = new_name;
  // Also runs when the widget's own name is passed in, so set_name(name) enters the present name
  // again.
  if (g_widgetregistry) g_widgetregistry->enter_name(name, zvr_wptr<zvr_widget>(this));
}

// A child that is already gone is ignored. Nothing checks for duplicates, so adding a child twice
// lists it twice.
void zvr_widget::add_child(const wxString& child_label, const zvr_wptr<zvr_widget>& child) {
  zvr_widget* c = child.get();
  if (!c) return;
  c->set_label(child_label);
  if (!children) children = std::make_unique<std::vector<zvr_wptr<zvr_widget>>>();
  children->push_back(child);
  c->set_link(zvr_wptr<zvr_widget>(this));
}

t_value_ramp& zvr_widget::get_value_ramp() {
  if (!value_ramp) {
    value_ramp = std::make_unique<t_value_ramp>();
    // Only the call that creates the ramp enters the widget into the update set; later calls just
    // return the same ramp.
    if (g_widgetregistry) g_widgetregistry->add_to_update_set(zvr_wptr<zvr_widget>(this));
  }
  return *value_ramp;
}

// The parser, the regular expression and the cache serve the conditions, so they go together and
// no parsed text outlives its condition.
void zvr_widget::free_conditions() {
  conditions.reset();
  condition_regex.reset();
  condition_parser.reset();
  condition_cache.reset();
}

void zvr_widget::attach_route(const zvr_wptr<zvr_route>& route, bool incoming) {
  // A reference to the member itself, so that a list created below stays with the widget.
  std::unique_ptr<std::vector<zvr_wptr<zvr_route>>>& list = incoming ? incoming_routes : outgoing_routes;
  if (!list) list = std::make_unique<std::vector<zvr_wptr<zvr_route>>>();
  list->push_back(route);
  if (g_widgetregistry) g_widgetregistry->add_to_update_set(zvr_wptr<zvr_widget>(this));
}

// Looks in both lists, as the caller does not say which end this is. At most one entry goes from
// each, so a route attached twice to one list would stay listed once.
void zvr_widget::detach_route(const zvr_route* route) {
  for (std::vector<zvr_wptr<zvr_route>>* list : {incoming_routes.get(), outgoing_routes.get()}) {
    if (!list) continue;
    for (auto it = list->begin(); it != list->end(); ++it) {
      if (it->get() == route) {
        list->erase(it);
        // erase invalidates the iterator, so the loop has to end here.
        break;
      }
    }
  }
}

// A list stays allocated after its last route is detached, hence the test for empty. Entries whose
// route is already gone still count.
bool zvr_widget::has_routes() const {
  return (outgoing_routes && !outgoing_routes->empty()) ||
         (incoming_routes && !incoming_routes->empty());
}

zvr_widget::touched_map& zvr_widget::touched_widgets() {
  // Built on the first call, so it can be used whatever the order in which static objects are set
  // up. The widget destructor does not erase its entry itself; test the entry's weak pointer
  // before using the key.
  static touched_map map;
  return map;
}
