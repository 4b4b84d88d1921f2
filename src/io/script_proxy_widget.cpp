// The script classes "widget", "media" and "grabber": show objects reached
// from map-line scripts through bindings that never outlive their targets.
#include "io/script_bindings.h"  // first: it sets up the engine header
#include <algorithm>
#include <memory>
#include <vector>

#include <js/Array.h>
#include <js/Conversions.h>
#include <js/Object.h>
#include <js/PropertyAndElement.h>
#include <jsapi.h>
#include <wx/log.h>

#include "core/logging.h"
#include "core/process_state.h"
#include "core/singleton.h"
#include "io/script_host.h"
#include "io/script_widget_binding.h"
#include "widgets/value_ramp.h"
#include "widgets/widget.h"
#include "widgets/widget_resolver.h"

// ---- the native widget binding ----

double widget::get_value() const {
  // The target is read once into a local and tested, so the test and the use concern the same
  // pointer.
  const zvr_widget* w = target_.get();
  return w ? static_cast<double>(w->getValue()) : -33.0;
}

void widget::set_value(double x) {
  if (zvr_widget* w = target_.get()) w->setValue(static_cast<float>(x));
}

// The bounds are ordered for the clamp, but the mapping keeps their given direction, so a reversed
// range works too. With low 10 and high 20, x = 25 clamps to 20 and sets 1.0. With low 20 and high
// 10, x = 12 stays 12 and sets (12 - 20) / -10 = 0.8.
void widget::set_value_in_range(double x) {
  zvr_widget* w = target_.get();
  if (!w) return;
  const double low = w->value_low, high = w->value_high;
  const double clamped = std::min(std::max(x, std::min(low, high)), std::max(low, high));
  const float span = static_cast<float>(high - low);
  // An empty range has no position to map onto: the widget keeps its value and the division by
  // zero below is not reached.
  if (span == 0.0f) return;
  w->setValue(static_cast<float>((clamped - low) / span));
}

// The ramp counts from the current frame time, read here, so a script passes no start time;
// `start` is a value handed to the ramp and not a moment.
void widget::animate(double start, double input, double duration, double delta, int32_t mode) {
  if (zvr_widget* w = target_.get())
    w->get_value_ramp().set(mode, static_cast<double>(frame_time_ms.load()), start, input, duration, delta);
}

namespace {

// What a "media" object holds: the medium as it was when made; never owned.
struct t_media_cell {
  // Can outlast the medium it points to, so the script methods take it through live_medium() again
  // on each call and never keep the result.
  zvr_cached_media* medium = nullptr;
};

// A medium is used only while the media cache still holds it.
zvr_cached_media* live_medium(const t_media_cell* cell) {
  if (!cell || !cell->medium) return nullptr;
  const auto& alive = script_host().medium_alive;
  // Without a medium_alive function from the host nothing can vouch for the pointer, so the medium
  // then counts as gone.
  return alive && alive(cell->medium) ? cell->medium : nullptr;
}

using t_grab_binding = std::weak_ptr<zvr_script_grab_source>;

// An object whose constructor failed before filling slot 0 still reaches its finalizer; the slot
// is then undefined, the pointer null and the delete does nothing.
void widget_finalize(JS::GCContext*, JSObject* obj) { delete JS::GetMaybePtrFromReservedSlot<widget>(obj, 0); }
void media_finalize(JS::GCContext*, JSObject* obj) { delete JS::GetMaybePtrFromReservedSlot<t_media_cell>(obj, 0); }
void grabber_finalize(JS::GCContext*, JSObject* obj) {
  delete JS::GetMaybePtrFromReservedSlot<t_grab_binding>(obj, 0);
}
// Empty on purpose: the slot points to a medium the carrier does not own, so deleting it here
// would pull it from under its holder.
void carrier_finalize(JS::GCContext*, JSObject*) {}

// The entries go by position, and the seventh is the finalizer. No trace hook is given, since the
// slots hold plain native pointers and no script values the collector would have to follow.
const JSClassOps widget_ops = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, widget_finalize, nullptr, nullptr, nullptr};
const JSClassOps media_ops = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, media_finalize, nullptr, nullptr, nullptr};
const JSClassOps grabber_ops = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, grabber_finalize, nullptr, nullptr, nullptr};
const JSClassOps carrier_ops = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, carrier_finalize, nullptr, nullptr, nullptr};
// One slot holds the native pointer. Foreground finalizing makes the engine run the deletes on its
// own thread and not on a helper thread, so weak pointers are not dropped while a script method is
// using them.
constexpr uint32_t binding_flags = JSCLASS_HAS_RESERVED_SLOTS(1) | JSCLASS_FOREGROUND_FINALIZE;
const JSClass widget_class = {"widget", binding_flags, &widget_ops, nullptr, nullptr, nullptr};
const JSClass media_class = {"media", binding_flags, &media_ops, nullptr, nullptr, nullptr};
const JSClass grabber_class = {"grabber", binding_flags, &grabber_ops, nullptr, nullptr, nullptr};
// Hands a medium from a widget's `media` to the "media" constructor; scripts never see one.
const JSClass carrier_class = {"media_carrier", binding_flags, &carrier_ops, nullptr, nullptr, nullptr};

// Gives the native object behind `this`, or null. The class test must come before the slot is
// read: a script can call a method on any object, and slot 0 of another class holds a pointer of
// another type. T must be the type that the constructor of `clasp` stored.
template <class T>
T* binding_of(const JS::CallArgs& args, const JSClass& clasp) {
  if (!args.thisv().isObject()) return nullptr;
  JSObject* obj = &args.thisv().toObject();
  if (JS::GetClass(obj) != &clasp) return nullptr;  // another class acts as unbound
  return JS::GetMaybePtrFromReservedSlot<T>(obj, 0);
}

// ---- "widget" ----

bool widget_construct(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  if (!args.isConstructing()) {
    JS_ReportErrorASCII(cx, "not yet implemented");
    return false;
  }
  // Returning false with no exception set is uncatchable for the engine: the script ends here, and
  // its own try/catch does not see it.
  if (args.length() != 1) return false;
  wxString address;
  if (!script_to_wx(cx, args[0], address)) return false;
  JS::RootedObject obj(cx, JS_NewObjectForConstructor(cx, &widget_class, args));
  if (!obj) return false;
  zvr_wptr<zvr_widget> target;
  {
    // The accessor lives only for this block. An empty target is not refused: the object is made
    // all the same, and its isvalid() then answers false.
    SingletonAccessor<zvr_widgetresolver> resolver;
    target = resolver->resolve(address);
  }
  // From here the script object owns the binding, and widget_finalize deletes it.
  JS::SetReservedSlot(obj, 0, JS::PrivateValue(new widget(target)));
  wxLogDebug("js widget contructed");
  args.rval().setObject(*obj);
  return true;
}

// Reports an error only when `this` has no binding. A binding whose widget is gone still passes,
// so callers that care ask alive() themselves.
widget* bound_widget(JSContext* cx, const JS::CallArgs& args) {
  widget* w = binding_of<widget>(args, widget_class);
  if (!w) JS_ReportErrorASCII(cx, "no valid widget resolved");
  return w;
}

// For a gone widget this hands the script -33 as an ordinary number and raises no error; isvalid()
// is the way to tell the two apart.
bool widget_get_value(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  const widget* w = bound_widget(cx, args);
  if (!w) return false;
  args.rval().setNumber(w->get_value());
  return true;
}

bool widget_set_value(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  if (args.length() != 1) {
    JS_ReportErrorASCII(cx, "setValue() not exactly one argument");
    return false;
  }
  double x = 0.0;
  // The conversion can run the script's own valueOf, so whether the widget is alive is asked only
  // after it.
  if (!JS::ToNumber(cx, args[0], &x)) {
    // The engine's own exception is dropped first, so that the script sees the message below in
    // its place.
    JS_ClearPendingException(cx);
    JS_ReportErrorASCII(cx, "setValue() not a number argument");
    return false;
  }
  // Looked up without bound_widget(): a wrong `this` gives false here, where the other methods
  // raise an error.
  widget* w = binding_of<widget>(args, widget_class);
  // A widget that is gone takes nothing: the script learns it from the result.
  if (!w || !w->alive()) {
    args.rval().setBoolean(false);
    return true;
  }
  w->set_value(x);
  args.rval().setBoolean(true);
  return true;
}

bool widget_is_valid(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  const widget* w = bound_widget(cx, args);
  if (!w) return false;
  args.rval().setBoolean(w->alive());
  return true;
}

bool widget_animate(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  widget* w = bound_widget(cx, args);
  if (!w) return false;
  if (args.length() != 5) {
    JS_ReportErrorASCII(cx, "animate() not exactly 5 arguments");
    return false;
  }
  double v[5];
  for (unsigned i = 0; i < 5; ++i)
    if (!JS::ToNumber(cx, args[i], &v[i])) {
      JS_ClearPendingException(cx);
      JS_ReportErrorASCII(cx, "setValue() not a number argument");
      return false;
    }
  // Asked after the conversions, which may run script code, and right before the ramp is started.
  if (!w->alive()) {
    args.rval().setBoolean(false);
    return true;
  }
  // The mode is cut to a whole number by the script language's rules: 3.9 gives 3, -1.5 gives -1
  // and NaN gives 0.
  w->animate(v[0], v[1], v[2], v[3], JS::ToInt32(v[4]));
  args.rval().setBoolean(true);
  return true;
}

// Builds a "media" object for the widget's medium by calling the script-side constructor. The raw
// pointer travels in a carrier object, because a constructor takes only script values.
bool widget_media(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  const widget* w = bound_widget(cx, args);
  if (!w) return false;
  zvr_cached_media* medium = nullptr;
  // A gone widget or a host without clip_medium leaves the medium null. A media object is still
  // made, and its getters then give undefined.
  if (zvr_widget* target = w->target())
    if (const auto& clip_medium = script_host().clip_medium) medium = clip_medium(*target);
  JS::RootedObject carrier(cx, JS_NewObject(cx, &carrier_class));
  if (!carrier) return false;
  JS::SetReservedSlot(carrier, 0, JS::PrivateValue(medium));
  JS::RootedValueArray<1> construct_args(cx);
  construct_args[0].setObject(*carrier);
  JS::RootedObject global(cx, JS::CurrentGlobalOrNull(cx));
  JS::RootedValue constructor(cx);
  // The constructor is found by its global name at each call, so a script that replaces `media`
  // gets its own version called. A lookup that throws gives the script null and no error.
  if (!global || !JS_GetProperty(cx, global, "media", &constructor)) {
    JS_ClearPendingException(cx);
    args.rval().setNull();
    return true;
  }
  JS::RootedValue result(cx);
  if (!construct_with(cx, constructor, construct_args, &result)) {
    // A noted program error must go on ending the script, so the failure is passed up. Any other
    // failure of the constructor is reported here, and the script carries on with null.
    if (script_program_error_pending()) return false;
    report_pending_script_error(cx);
    result.setNull();
  }
  args.rval().set(result);
  return true;
}

// ---- "media" ----

bool media_construct(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  if (!args.isConstructing()) {
    JS_ReportErrorASCII(cx, "not yet implemented");
    return false;
  }
  if (args.length() != 1) return false;
  // Null and undefined throw here. Other plain values are wrapped, so `new media(5)` succeeds and
  // gives an object without a medium.
  JS::RootedObject from(cx, JS::ToObject(cx, args[0]));
  if (!from) return false;
  JS::RootedObject obj(cx, JS_NewObjectForConstructor(cx, &media_class, args));
  if (!obj) return false;
  // Made even when there is no medium to hold: a missing cell means "not a media object" to
  // bound_cell() and raises an error, while an empty one makes the getters answer undefined.
  auto* cell = new t_media_cell();
  // Only our carrier hands over a medium; any other object gives none.
  if (JS::GetClass(from) == &carrier_class) cell->medium = JS::GetMaybePtrFromReservedSlot<zvr_cached_media>(from, 0);
  JS::SetReservedSlot(obj, 0, JS::PrivateValue(cell));
  args.rval().setObject(*obj);
  return true;
}

// Reports an error only for a `this` that is no media object; whether the medium still exists is
// left to live_medium().
t_media_cell* bound_cell(JSContext* cx, const JS::CallArgs& args) {
  t_media_cell* cell = binding_of<t_media_cell>(args, media_class);
  if (!cell) JS_ReportErrorASCII(cx, "no valid zvr object");
  return cell;
}

bool media_get_variable(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  args.rval().setUndefined();
  // A wrong number of arguments gives undefined and no error, even on a foreign `this`, as the
  // object is checked only further down.
  if (args.length() != 1) return true;
  wxString name;
  if (!script_to_wx(cx, args[0], name)) return false;
  const t_media_cell* cell = bound_cell(cx, args);
  if (!cell) return false;
  zvr_cached_media* medium = live_medium(cell);
  const auto& get = script_host().get_variable;
  wxString value;
  // A gone medium, a host without the function and a refused name all look the same to the script:
  // undefined.
  if (medium && get && get(medium, name, value)) {
    JSString* s = script_from_wx(cx, value);
    if (!s) return false;
    args.rval().setString(s);
  }
  return true;
}

// The result is undefined whether or not the value was taken, so the script is not told when the
// medium is gone.
bool media_set_variable(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  args.rval().setUndefined();
  if (args.length() != 2) return true;
  wxString name, value;
  if (!script_to_wx(cx, args[0], name) || !script_to_wx(cx, args[1], value)) return false;
  const t_media_cell* cell = bound_cell(cx, args);
  if (!cell) return false;
  zvr_cached_media* medium = live_medium(cell);
  if (const auto& set = script_host().set_variable; medium && set) set(medium, name, value);
  return true;
}

bool media_get_media_name(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  const t_media_cell* cell = bound_cell(cx, args);
  if (!cell) return false;
  args.rval().setUndefined();
  zvr_cached_media* medium = live_medium(cell);
  const auto& file_name = script_host().medium_file_name;
  // Undefined was set as the result above, so this return leaves the script with that and no
  // error.
  if (!medium || !file_name) return true;
  JSString* s = script_from_wx(cx, file_name(medium));
  if (!s) return false;
  args.rval().setString(s);
  return true;
}

// ---- "grabber" ----

bool grabber_construct(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  if (!args.isConstructing()) {
    JS_ReportErrorASCII(cx, "not yet implemented");
    return false;
  }
  if (args.length() != 1) return false;
  wxString name;
  if (!script_to_wx(cx, args[0], name)) return false;
  JS::RootedObject obj(cx, JS_NewObjectForConstructor(cx, &grabber_class, args));
  if (!obj) return false;
  // Held by a unique_ptr until the end, so that the early return in the loop frees it. Only
  // release() below hands it to the script object, whose finalizer deletes it from then on.
  auto binding = std::make_unique<t_grab_binding>();
  if (const auto& elements = script_host().grab_elements) {
    // The first element with the name wins. When none has it, the binding stays empty, and the
    // object acts like one whose element is gone.
    for (const t_grab_binding& entry : elements()) {
      const std::shared_ptr<zvr_script_grab_source> element = entry.lock();
      // An expired entry met before the match fails the whole construction and is noted as a
      // program error; entries after the match are not looked at.
      if (!element) {
        note_script_program_error("Null pointer");
        return false;
      }
      if (element->element_name() == name) {
        *binding = element;
        break;
      }
    }
  }
  JS::SetReservedSlot(obj, 0, JS::PrivateValue(binding.release()));
  args.rval().setObject(*obj);
  return true;
}

// The element a grabber object is bound to; null with `bound` false when the
// object is no bound grabber (reported), null with `bound` true when gone.
std::shared_ptr<zvr_script_grab_source> grab_element(JSContext* cx, const JS::CallArgs& args, bool& bound) {
  const t_grab_binding* binding = binding_of<t_grab_binding>(args, grabber_class);
  bound = binding != nullptr;
  if (!binding) {
    JS_ReportErrorASCII(cx, "no valid grabber object");
    return nullptr;
  }
  // The shared pointer keeps the element alive while the caller uses it; callers hold it only for
  // the length of one script call.
  return binding->lock();
}

// Serves both size getters: the element gives width and height together, and `width` picks one.
bool grab_size(JSContext* cx, unsigned argc, JS::Value* vp, bool width) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  bool bound = false;
  const auto element = grab_element(cx, args, bound);
  if (!element) return false;  // gone: fails without a message
  int32_t w = 0, h = 0;
  element->grab_size(w, h);
  args.rval().setInt32(width ? w : h);
  return true;
}

bool grabber_size_x(JSContext* cx, unsigned argc, JS::Value* vp) { return grab_size(cx, argc, vp, true); }
bool grabber_size_y(JSContext* cx, unsigned argc, JS::Value* vp) { return grab_size(cx, argc, vp, false); }

bool grabber_get_data(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  bool bound = false;
  const auto element = grab_element(cx, args, bound);
  args.rval().setUndefined();
  if (!element) return bound;  // gone: nothing, no error
  int32_t w = 0, h = 0;
  element->grab_size(w, h);
  // Four bytes per pixel: 2 by 3 gives 24, and a zero or negative side gives an empty array.
  // Widening before multiplying matters for large sizes, as 20000 by 30000 needs 2400000000 bytes,
  // more than an int holds.
  const std::size_t count = w > 0 && h > 0 ? 4u * static_cast<std::size_t>(w) * static_cast<std::size_t>(h) : 0;
  std::vector<uint8_t> bytes(count, 0);
  // copy_pixels() is given no length, so the buffer must match the size the element has just
  // reported.
  if (count > 0) element->copy_pixels(bytes.data());
  // A failed array gives the script null, while a failed element write below ends the call as an
  // error.
  JS::RootedObject array(cx, JS::NewArrayObject(cx, count));
  if (!array) {
    JS_ClearPendingException(cx);
    args.rval().setNull();
    return true;
  }
  for (std::size_t i = 0; i < count; ++i)
    if (!JS_SetElement(cx, array, static_cast<uint32_t>(i), static_cast<int32_t>(bytes[i]))) return false;
  args.rval().setObject(*array);
  return true;
}

// The number after each function is only the `length` a script sees. The engine does not enforce
// it, which is why the functions count their arguments themselves.
const JSFunctionSpec widget_methods[] = {
    JS_FN("media", widget_media, 0, 0),
    JS_FN("isvalid", widget_is_valid, 0, 0),
    JS_FN("getValue", widget_get_value, 0, 0),
    JS_FN("setValue", widget_set_value, 1, 0),
    JS_FN("animate", widget_animate, 5, 0),
    JS_FS_END,
};
const JSFunctionSpec media_methods[] = {
    JS_FN("getVariable", media_get_variable, 1, 0),
    JS_FN("setVariable", media_set_variable, 2, 0),
    JS_FN("getMediaName", media_get_media_name, 0, 0),
    JS_FS_END,
};
const JSFunctionSpec grabber_methods[] = {
    JS_FN("getGrabSizeX", grabber_size_x, 0, 0),
    JS_FN("getGrabSizeY", grabber_size_y, 0, 0),
    JS_FN("getData", grabber_get_data, 0, 0),
    JS_FS_END,
};

}  // namespace

// Must run once per global, whose class has to reserve the two slots filled below. On false some
// classes may already be defined.
bool define_proxy_classes(JSContext* cx, JS::HandleObject global) {
  if (!JS_InitClass(cx, global, nullptr, &media_class, media_construct, 1, nullptr, media_methods, nullptr, nullptr))
    return false;
  JS::RootedObject widget_proto(cx, JS_InitClass(cx, global, nullptr, &widget_class, widget_construct, 1, nullptr,
                                                 widget_methods, nullptr, nullptr));
  JS::RootedObject grabber_proto(cx, JS_InitClass(cx, global, nullptr, &grabber_class, grabber_construct, 1,
                                                  nullptr, grabber_methods, nullptr, nullptr));
  if (!widget_proto || !grabber_proto) return false;
  JSObject* widget_ctor = JS_GetConstructor(cx, widget_proto);
  JSObject* grabber_ctor = JS_GetConstructor(cx, grabber_proto);
  if (!widget_ctor || !grabber_ctor) return false;
  // A script can overwrite the global names, but not these slots, which also keep the constructors
  // alive. "media" has no slot: widget_media() finds it by name.
  JS::SetReservedSlot(global, global_slot_widget_class, JS::ObjectValue(*widget_ctor));
  JS::SetReservedSlot(global, global_slot_grabber_class, JS::ObjectValue(*grabber_ctor));
  return true;
}
