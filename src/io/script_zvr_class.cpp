// The class "zvr": output sizes, frame time and console printing, read by
// scripts through the global "zvr".
#include "io/script_bindings.h"  // first: it sets up the engine header
#include <algorithm>

#include <js/Object.h>
#include <js/PropertyAndElement.h>
#include <jsapi.h>

#include "core/process_state.h"
#include "io/script_engine.h"
#include "io/script_host.h"

namespace {

// The native object a script-constructed instance carries; nothing else uses it.
class zvr {
 public:
  virtual ~zvr() = default;
};

// The global instance has an undefined slot, which reads as null here, so nothing is deleted for
// it.
void zvr_finalize(JS::GCContext*, JSObject* obj) { delete JS::GetMaybePtrFromReservedSlot<zvr>(obj, 0); }

const JSClassOps zvr_class_ops = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, zvr_finalize, nullptr, nullptr, nullptr};
const JSClass zvr_class = {"zvr", JSCLASS_HAS_RESERVED_SLOTS(1) | JSCLASS_FOREGROUND_FINALIZE, &zvr_class_ops, nullptr, nullptr, nullptr};

enum t_zvr_property { zvr_width = 0, zvr_height, zvr_outwidth, zvr_outheight, zvr_millis, zvr_framecounter };

// Gives 0 for both sides while the host has no render_size function.
int32_t render_dimension(bool width) {
  int w = 0, h = 0;
  if (const auto& size = script_host().render_size) size(w, h);
  return width ? w : h;
}

int32_t property_value(t_zvr_property id) {
  switch (id) {
    // Scripts never see a canvas below 900 by 600: a width of 640 reads as 900, and 1920 stays
    // 1920. The output sizes below have no such floor.
    case zvr_width: return std::max(canvas_width.load(), 900);
    case zvr_height: return std::max(canvas_height.load(), 600);
    case zvr_outwidth: return render_dimension(true);
    case zvr_outheight: return render_dimension(false);
    case zvr_millis: return frame_time_ms.load();
    case zvr_framecounter: return frame_counter.load();
  }
  return 0;
}

// A native getter is not told which property was read, so each property gets its own instance with
// the id built in. `this` is not looked at, so the getters need no native object.
template <t_zvr_property id>
bool zvr_get(JSContext*, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  args.rval().setInt32(property_value(id));
  return true;
}

bool zvr_construct(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  JS::RootedObject obj(cx, JS_NewObjectForConstructor(cx, &zvr_class, args));
  if (!obj) return false;
  JS::SetReservedSlot(obj, 0, JS::PrivateValue(new zvr()));
  args.rval().setObject(*obj);
  return true;
}

bool zvr_print_console(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  // False without an exception ends the script in a way its try/catch cannot stop.
  if (args.length() != 1) return false;
  wxString text;
  if (!script_to_wx(cx, args[0], text)) return false;
  // The line end is added here, so a script passes its text without one.
  append_jsconsole(text + "\n");
  args.rval().setUndefined();
  return true;
}

// Getters without setters: a script's assignment changes nothing, and in strict mode it throws.
const JSPropertySpec zvr_properties[] = {
    JS_PSG("width", zvr_get<zvr_width>, JSPROP_ENUMERATE),
    JS_PSG("height", zvr_get<zvr_height>, JSPROP_ENUMERATE),
    JS_PSG("outwidth", zvr_get<zvr_outwidth>, JSPROP_ENUMERATE),
    JS_PSG("outheight", zvr_get<zvr_outheight>, JSPROP_ENUMERATE),
    JS_PSG("millis", zvr_get<zvr_millis>, JSPROP_ENUMERATE),
    JS_PSG("framecounter", zvr_get<zvr_framecounter>, JSPROP_ENUMERATE),
    JS_PS_END,
};

const JSFunctionSpec zvr_methods[] = {
    JS_FN("print_console", zvr_print_console, 1, 0),
    JS_FS_END,
};

}  // namespace

// Defining the class first puts the constructor under the global name "zvr". The last line then
// puts the instance under that same name, so scripts find the instance there and reach the
// constructor only through its `constructor` property.
bool define_zvr_class(JSContext* cx, JS::HandleObject global) {
  JS::RootedObject proto(cx, JS_InitClass(cx, global, nullptr, &zvr_class, zvr_construct, 0, zvr_properties,
                                          zvr_methods, nullptr, nullptr));
  if (!proto) return false;
  // The global instance is made without the constructor: it carries no native object.
  JS::RootedObject instance(cx, JS_NewObjectWithGivenProto(cx, &zvr_class, proto));
  if (!instance) return false;
  // Set explicitly, so that the finalizer finds no pointer.
  JS::SetReservedSlot(instance, 0, JS::UndefinedValue());
  return JS_DefineProperty(cx, global, "zvr", instance, JSPROP_ENUMERATE);
}
