// Before any toolkit header: the toolkit defines _UNICODE, which would switch
// the parser's header to wide strings that the installed library does not have.
#include <muParser.h>
#include <string>
#include <type_traits>
static_assert(std::is_same<mu::string_type, std::string>::value,
              "muParser.h must come before every toolkit header");

#include "widgets/route.h"

#include <array>
#include <cfloat>
#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>

#include <tinyxml.h>
#include <wx/log.h>

#include "core/messagebox.h"
#include "core/process_state.h"
#include "core/text_codec.h"
#include "widgets/widget_registry.h"

namespace {

void log_debug_record(const char* function, const wxString& text) {
  if (!wxLog::IsLevelEnabled(wxLOG_Debug, wxASCII_STR(wxLOG_COMPONENT))) return;
  wxLogRecordInfo info("zvr_route", 0, function, wxLOG_COMPONENT);
  wxLog::OnLog(wxLOG_Debug, text, info);
}

// One reader per device, indexed by the enum value and shared by all routes. An entry is empty
// until set_route_device_reader fills it.
std::array<t_route_device_reader, 3>& device_readers() {
  static std::array<t_route_device_reader, 3> readers;
  return readers;
}

// A device key from a formula argument: truncated, NaN as 0, kept in range.
int32_t device_key(double a) {
  if (std::isnan(a)) return 0;
  // The limits are tested before the cast, because converting a double outside the int32_t range
  // is undefined. Inside it, 2.9 becomes 2 and -2.9 becomes -2.
  if (a <= static_cast<double>(std::numeric_limits<int32_t>::min()))
    return std::numeric_limits<int32_t>::min();
  if (a >= static_cast<double>(std::numeric_limits<int32_t>::max()))
    return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(a);
}

double device_value(t_route_device device, double a, double b) {
  const t_route_device_reader& reader = device_readers()[static_cast<std::size_t>(device)];
  // A device without a reader counts as 0, so formulas that use it still evaluate.
  if (!reader) return 0.0;
  const float v = reader(device_key(a), device_key(b));
  // -33 is the devices' "no value seen".
  if (std::fabs(v - (-33.0f)) < FLT_EPSILON) return 0.0;
  return v;
}

double formula_ceil(double v) { return std::ceil(v); }
double formula_mod(double a, double b) { return std::fmod(a, b); }
// clamp(2, 0, 1) is 1 and clamp(-1, 0, 1) is 0. A NaN v fails the first test, and fmax then
// returns lo.
double formula_clamp(double v, double lo, double hi) { return v > hi ? hi : std::fmax(lo, v); }
double formula_midi(double a, double b) { return device_value(t_route_device::midi, a, b); }
double formula_keyboard(double a, double b) { return device_value(t_route_device::keyboard, a, b); }
// The one argument is passed as the second key; the first is fixed at 0.
double formula_dmx(double c) { return device_value(t_route_device::dmx, 0.0, c); }
// Lets formulas that name it parse; the result is 0 whatever the arguments.
double formula_wii(double, double) { return 0.0; }

// The formula text without its "//" comment.
std::string formula_expression(const wxString& text) {
  // "x*0.5 // half" is evaluated as "x*0.5 ".
  const int cut = text.Find("//");
  return to_bytes(cut == wxNOT_FOUND ? text : text.Left(static_cast<size_t>(cut)));
}

}  // namespace

void set_route_device_reader(t_route_device device, t_route_device_reader reader) {
  // Takes effect for existing routes at their next evaluation, since they look the reader up on
  // each call. An empty reader makes the device read as 0.
  device_readers()[static_cast<std::size_t>(device)] = std::move(reader);
}

zvr_route::zvr_route(const zvr_wptr<zvr_widget>& from, const zvr_wptr<zvr_widget>& to)
    : source(from), target(to) {
  setup();
}

// For a target known only by id or name: target stays empty until connect_loaded_target finds the
// widget.
zvr_route::zvr_route(const zvr_wptr<zvr_widget>& from, int32_t target_id, int32_t load_offset,
                     const wxString& target_name)
    : source(from),
      saved_target_id(target_id),
      target_load_offset(load_offset),
      saved_target_name(target_name),
      target_pending(true) {
  setup();
}

zvr_route::~zvr_route() {
  // Local copies, so the second detach does not depend on what the first does to the members.
  const zvr_wptr<zvr_widget> to = target;
  const zvr_wptr<zvr_widget> from = source;
  if (zvr_widget* w = to.get()) w->detach_route(this);
  if (zvr_widget* w = from.get()) w->detach_route(this);
}

void zvr_route::setup() {
  set_label("expression route - doubleclick to edit formula");
  // Set before set_formula, which binds delta as a variable and evaluates the formula once.
  delta = 0.0;
  previous_x = 0.0;
  press_position[0] = press_position[1] = 0.0f;
  offset[0] = offset[1] = 0.0f;
  drag_delta[0] = drag_delta[1] = 0.0f;
  set_formula(default_formula);
  // True means running: evaluate writes to the target only while this is set.
  pause_button.toggle_state = true;
  const zvr_wptr<zvr_widget> self(this);
  delete_button.set_parent(self, 0);
  minimize_button.set_parent(self, 1);
  maximize_button.set_parent(self, 2);
}

namespace {

// A parser for a route's formula with the formula functions and the route's
// variables; parsed by its first evaluation, evaluated from bytecode after.
std::unique_ptr<mu::Parser> compile_route_parser(const wxString& text, double* x, double* millis,
                                                 double* delta) {
  auto parser = std::make_unique<mu::Parser>();
  // True lets muParser fold calls with constant arguments while parsing, so mod(7, 4) is stored as
  // 3.
  parser->DefineFun("ceil", formula_ceil, true);
  parser->DefineFun("mod", formula_mod, true);
  parser->DefineFun("clamp", formula_clamp, true);
  // Their values change between evaluations: never folded into constants.
  parser->DefineFun("midi", formula_midi, false);
  parser->DefineFun("keyboard", formula_keyboard, false);
  parser->DefineFun("dmx", formula_dmx, false);
  parser->DefineFun("wii", formula_wii, false);
  parser->SetExpr(formula_expression(text));
  // The parser keeps these addresses, not the values. Later evaluations therefore see the current
  // contents, and the variables must outlive the parser.
  parser->DefineVar("x", x);
  parser->DefineVar("millis", millis);
  parser->DefineVar("delta", delta);
  // Parsing happens here, so a malformed formula throws before the parser is handed out.
  parser->Eval();
  return parser;
}

}  // namespace

void zvr_route::compile_formula(const wxString& text) const {
  // A scratch parser, so that a failed or abandoned check never replaces
  // the formula the route runs. The variables are only read.
  auto* self = const_cast<zvr_route*>(this);
  // The returned parser is destroyed at the end of this statement. A bad formula reaches the
  // caller as mu::ParserError.
  compile_route_parser(text, &self->x, &self->millis, &self->delta);
}

void zvr_route::set_formula(const wxString& text) {
  try {
    // Compilation finishes before the assignment, so when it throws, condition_parser still holds
    // its previous parser.
    condition_parser = compile_route_parser(text, &x, &millis, &delta);
    formula = text;
    return;
  } catch (const mu::ParserError& e) {
    // Set before the message is built, which quotes the default formula.
    formula = default_formula;
    const wxString message = wxString("Expression incorrect ") + "(" + from_bytes(e.GetMsg()) + ")" +
                             " - reset to default " + "[" + formula + "]";
    zvr_messagebox box(nullptr, message, wxEmptyString, 0x8800);
    box.ShowModal();
  }
  // Compiles the default through the same path. This relies on default_formula being valid, as an
  // error in it would lead back here.
  set_formula(default_formula);
}

void zvr_route::connect_loaded_target() {
  if (!g_widgetregistry) return;
  // A saved name takes precedence; the id and load offset are used only when the name is empty.
  const zvr_wptr<zvr_widget> found =
      saved_target_name.empty()
          ? g_widgetregistry->find_loaded_widget(saved_target_id, target_load_offset)
          : g_widgetregistry->find_by_name(saved_target_name);
  zvr_widget* w = found.get();
  // target_pending stays set, so the next evaluate or save_xml tries again.
  if (!w) return;
  target = found;
  target_pending = false;
  w->attach_route(zvr_wptr<zvr_route>(this), true);
}

// Runs the formula once and writes the result, limited to 0 ... 1, to the target. A missing source
// throws even when paused; a missing target throws only when running.
void zvr_route::evaluate() {
  if (!target && target_pending) connect_loaded_target();
  const zvr_widget* from = source.get();
  if (!from) throw std::runtime_error("Null pointer");
  x = from->value;
  millis = static_cast<double>(frame_time_ms.load());
  double result = 0.0;
  try {
    result = condition_parser->Eval();
  } catch (const mu::ParserError& e) {
    log_debug_record("evaluate", wxString("expression error: ") + from_bytes(e.GetMsg()));
    // Leaves delta and previous_x alone, so a rise in x during a failed evaluation is counted at
    // the next one that succeeds.
    return;
  }
  // delta sums the rises of x and ignores falls: 0.2, 0.5, 0.1, 0.3 adds 0.3 and then 0.2 after
  // the first value. It is updated after Eval, so the formula sees the sum up to the previous
  // evaluation.
  if (x > previous_x) delta += x - previous_x;
  previous_x = x;
  // Tested after the bookkeeping above, so delta keeps following x while the route is paused.
  if (!pause_button.toggle_state) return;
  zvr_widget* to = target.get();
  if (!to) throw std::runtime_error("Null pointer");
  // A NaN fails both tests and is written as 0.
  to->setValue(result > 1.0 ? 1.0f : (result >= 0.0 ? static_cast<float>(result) : 0.0f));
}

void zvr_route::remove() {
  // Both ends are detached before the registry is asked to delete the route.
  const zvr_wptr<zvr_widget> to = target;
  const zvr_wptr<zvr_widget> from = source;
  if (zvr_widget* w = to.get()) w->detach_route(this);
  if (zvr_widget* w = from.get()) w->detach_route(this);
  if (g_widgetregistry) g_widgetregistry->delete_later(zvr_wptr<zvr_widget>(this));
}

void zvr_route::save_xml(TiXmlElement* parent) {
  // A save right after loading keeps a target that no frame has connected yet.
  if (!target && target_pending) connect_loaded_target();
  auto element = std::make_unique<TiXmlElement>("Route");
  // Writes the full text, so a "//" comment in the formula is saved with it.
  element->SetAttribute("Function", to_bytes(formula));
  // An end that is missing is left out of the element instead of being written empty.
  if (const zvr_widget* from = source.get())
    element->SetAttribute("from_id", to_bytes(from->get_address_name()));
  if (const zvr_widget* to = target.get())
    element->SetAttribute("to_id", to_bytes(to->get_address_name()));
  // LinkEndChild takes ownership, hence the release. Until then the unique_ptr frees the element
  // if a call above throws.
  parent->LinkEndChild(element.release());
}

zvr_wptr<zvr_widget> zvr_route_as_widget(zvr_route& route) { return zvr_wptr<zvr_widget>(&route); }
zvr_wptr<zvr_widget> zvr_route_source(const zvr_route& route) { return route.source; }
// Empty as long as a loaded target has not been connected.
zvr_wptr<zvr_widget> zvr_route_target(const zvr_route& route) { return route.target; }
