// The entry points of the plug-in jit.zorvander as the visual patching host
// calls them: the Jitter class "jit_zorvander" whose "matrix_calc" hands
// each input matrix to the bridge writer, and the host's wrapper class
// "jit.zorvander" around it. Only this file speaks the host's calls.
#include <new>
#include <string>

#include "bridge_plugin/bridge_writer.h"
#include "media/matrix_bridge_table.h"
#include "platform/jit_host_api.h"

#define ZVR_PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

struct t_jit_zorvander {
  t_object ob;
  long index;                   // the slot written; the attribute "index", 0 .. 3
  zvr_bridge_writer* writer;    // owned; made in new, deleted in free
};

struct t_max_jit_zorvander {
  t_object ob;
  void* obex;
};

void* jit_class = nullptr;    // set once at load by the host's call of the entry
t_messlist* max_class = nullptr;

// Each function has the type the host calls it through: objects as void*.
void* jit_zorvander_new() {
  auto* x = static_cast<t_jit_zorvander*>(jit_object_alloc(jit_class));
  if (x == nullptr) return nullptr;
  x->index = 0;
  t_object* self = &x->ob;
  x->writer = new (std::nothrow) zvr_bridge_writer(
      matrix_bridge::control_name, [self](const std::string& text) { object_error(self, "jit.zorvander: %s", text.c_str()); });
  return x;
}

void jit_zorvander_free(void* object) {
  auto* x = static_cast<t_jit_zorvander*>(object);
  delete x->writer;
  x->writer = nullptr;
}

t_jit_err jit_zorvander_matrix_sink(void* object, void* inputs, void* /*outputs*/) {
  auto* x = static_cast<t_jit_zorvander*>(object);
  if (x->writer == nullptr) return JIT_ERR_GENERIC;
  void* matrix = inputs != nullptr ? jit_object_method(inputs, gensym("getindex"), 0L) : nullptr;
  if (matrix == nullptr) return x->writer->sink(static_cast<int32_t>(x->index), nullptr);

  const long saved = reinterpret_cast<long>(jit_object_method(matrix, gensym("lock"), 1L));
  t_jit_matrix_info info{};
  char* bytes = nullptr;
  jit_object_method(matrix, gensym("getinfo"), &info);
  jit_object_method(matrix, gensym("getdata"), &bytes);
  t_matrix_view view;
  view.type = info.type != nullptr ? info.type->s_name : nullptr;
  view.planecount = info.planecount;
  view.dimcount = info.dimcount;
  for (int i = 0; i < 2; ++i) {
    view.dim[i] = info.dim[i];
    view.dimstride[i] = info.dimstride[i];
  }
  view.data = reinterpret_cast<const uint8_t*>(bytes);
  const int32_t result = x->writer->sink(static_cast<int32_t>(x->index), &view);
  jit_object_method(matrix, gensym("lock"), saved);
  return result;
}

void* max_jit_zorvander_new(t_symbol* /*s*/, long argc, t_atom* argv) {
  auto* x = static_cast<t_max_jit_zorvander*>(max_jit_obex_new(max_class, gensym("jit_zorvander")));
  if (x == nullptr) return nullptr;
  void* o = jit_object_new(gensym("jit_zorvander"));
  if (o == nullptr) {
    object_error(&x->ob, "jit.zorvander: could not allocate object");
    freeobject(&x->ob);
    return nullptr;
  }
  max_jit_mop_setup_simple(x, o, argc, argv);
  max_jit_attr_args(x, static_cast<short>(argc), argv);
  return x;
}

void max_jit_zorvander_free(void* x) {
  max_jit_mop_free(x);
  jit_object_free(max_jit_obex_jitob_get(x));
  max_jit_obex_free(x);
}

// The host keeps every function as one untyped kind and calls it with the
// arguments its registration named; void(*)() is the cast's neutral step.
template <typename F>
method as_method(F f) {
  return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

}  // namespace

ZVR_PLUGIN_EXPORT t_jit_err jit_zorvander_init() {
  jit_class = jit_class_new("jit_zorvander", as_method(jit_zorvander_new), as_method(jit_zorvander_free),
                            static_cast<long>(sizeof(t_jit_zorvander)), 0L);
  void* mop = jit_object_new(gensym("jit_mop"), 1L, 1L);
  jit_mop_single_type(mop, gensym("char"));
  jit_mop_single_planecount(mop, 4L);
  jit_class_addadornment(jit_class, static_cast<t_jit_object*>(mop));
  jit_class_addmethod(jit_class, as_method(jit_zorvander_matrix_sink), "matrix_calc", A_CANT, 0L);
  void* attr = jit_object_new(gensym("jit_attr_offset"), "index", gensym("long"),
                              JIT_ATTR_GET_DEFER_LOW | JIT_ATTR_SET_USURP_LOW, static_cast<method>(nullptr),
                              static_cast<method>(nullptr), calcoffset(t_jit_zorvander, index));
  jit_attr_addfilterset_clip(attr, 0, matrix_bridge::slot_count - 1, 1L, 1L);
  jit_class_addattr(jit_class, static_cast<t_jit_object*>(attr));
  jit_class_register(jit_class);
  return JIT_ERR_NONE;
}

ZVR_PLUGIN_EXPORT void ext_main(void* /*r*/) {
  jit_zorvander_init();
  setup(&max_class, as_method(max_jit_zorvander_new), as_method(max_jit_zorvander_free),
        static_cast<short>(sizeof(t_max_jit_zorvander)), nullptr, A_GIMME, 0);
  void* p = jit_class_findbyname(gensym("jit_zorvander"));
  max_jit_classex_setup(calcoffset(t_max_jit_zorvander, obex));
  max_jit_classex_mop_wrap(max_class, p, 0L);
  max_jit_classex_standard_wrap(max_class, p, 0L);
  addmess(as_method(max_jit_mop_assist), "assist", A_CANT, 0);
}

// The older hosts' name of the same entry.
__attribute__((visibility("default"))) int main() {
  ext_main(nullptr);
  return 0;
}
