/*
 * Records what a plug-in registers through the extern "C" calls and lets a test drive the result
 * through the functions of fake_jit. load_plugin runs the plug-in's entry point, which calls back
 * into the C functions, and these fill the records of one static host. An object is recognised by
 * the o_magic of its header, which holds either the address of a static tag or that of its class
 * record. Max objects can be made only after setup has run, and a side table leads from each to
 * its Jitter object.
 */
#include "fake_jit_host.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace fake_jit {
namespace {

// What an object's header says it is.
char matrix_tag, inputs_tag, mop_tag, attr_tag, max_object_tag;

// The header comes first so that a pointer to the whole can be read as a t_object and checked by
// its tag; t_attr does the same.
struct t_mop {
  t_object header{};
  t_class_record* owner = nullptr;
  long inputs = 0, outputs = 0;
  std::string type;
  long planecount = 0;
};

struct t_attr {
  t_object header{};
  t_attr_record record;
};

// An interned name and the text it points at.
struct t_symbol_entry {
  t_symbol symbol{};
  std::string text;
};

// Entries are held by unique_ptr because their addresses are handed out as handles and stored in
// o_magic; growing a vector must not move them.
struct t_host {
  std::map<std::string, std::unique_ptr<t_symbol_entry>> symbols;
  std::vector<std::unique_ptr<t_class_record>> classes;
  std::vector<std::unique_ptr<t_mop>> mops;
  std::vector<std::unique_ptr<t_attr>> attrs;
  std::unique_ptr<t_max_class_record> max_class;
  std::map<void*, void*> jitter_of;  // Max object -> Jitter object
  std::vector<std::string> console;
  void* library = nullptr;
};

t_host& host() {
  static t_host h;
  return h;
}

// Compares o_magic with the known class records, so matrices, mops and Max objects give null. The
// object itself must not be null, since its header is read.
t_class_record* class_of(void* object) {
  auto* header = static_cast<t_object*>(object);
  for (const auto& c : host().classes)
    if (header->o_magic == c.get()) return c.get();
  return nullptr;
}

// The result points into the attribute vector and holds only until another attribute is added.
const t_attr_record* attribute_of(const t_class_record* c, const std::string& name) {
  for (const t_attr_record& a : c->attributes)
    if (a.name == name) return &a;
  return nullptr;
}

}  // namespace

// The result may be copied freely: o_magic points at a static tag, not into the matrix.
t_matrix make_matrix(const char* type, long planes, std::vector<long> dims, std::vector<long> strides, uint8_t* data) {
  t_matrix m;
  m.header.o_magic = &matrix_tag;
  m.info.size = static_cast<long>(sizeof m.info);
  m.info.type = gensym(type);
  m.info.planecount = planes;
  m.info.dimcount = static_cast<long>(dims.size());
  for (std::size_t i = 0; i < dims.size() && i < 32; ++i) m.info.dim[i] = dims[i];
  for (std::size_t i = 0; i < strides.size() && i < 32; ++i) m.info.dimstride[i] = strides[i];
  m.data = data;
  return m;
}

// Keeps the pointer only, so the matrix must outlive the list.
t_input_list make_inputs(t_matrix* matrix) {
  t_input_list list;
  list.header.o_magic = &inputs_tag;
  list.first = matrix;
  return list;
}

bool load_plugin(const std::string& path, std::string& why) {
  // Once a plug-in is loaded, later calls succeed without looking at path.
  if (host().library != nullptr) return true;
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    why = dlerror();
    return false;
  }
  // The entry point registers the classes, so they exist only after this call; ext_main is
  // preferred when both are exported.
  if (void* entry = dlsym(library, "ext_main")) {
    reinterpret_cast<void (*)(void*)>(entry)(nullptr);
  } else if (void* old_entry = dlsym(library, "main")) {
    reinterpret_cast<int (*)()>(old_entry)();
  } else {
    why = "no entry point";
    return false;
  }
  host().library = library;  // stays loaded: its classes are registered
  return true;
}

bool plugin_exports(const char* name) { return host().library != nullptr && dlsym(host().library, name) != nullptr; }

const t_class_record* find_class(const std::string& name) {
  for (const auto& c : host().classes)
    if (c->name == name && c->registered) return c.get();
  return nullptr;
}

const t_max_class_record* max_class() { return host().max_class.get(); }

void* new_max_object(const std::vector<t_atom>& arguments) {
  if (!host().max_class) return nullptr;
  // The constructor takes a non-const t_atom*, so it gets a copy and the caller's arguments stay
  // unchanged.
  std::vector<t_atom> copy = arguments;
  // The cast passes through void (*)(), which GCC's function cast warning accepts as a match for
  // any type. The final type must be the plug-in's real signature.
  auto make = reinterpret_cast<void* (*)(t_symbol*, long, t_atom*)>(reinterpret_cast<void (*)()>(host().max_class->make));
  return make(gensym("jit.zorvander"), static_cast<long>(copy.size()), copy.data());
}

void free_max_object(void* object) {
  if (object == nullptr || !host().max_class) return;
  // The release function runs while the object's memory is still valid and must not free the block
  // itself, because freeobject does so next.
  reinterpret_cast<void (*)(void*)>(reinterpret_cast<void (*)()>(host().max_class->release))(object);
  freeobject(static_cast<t_object*>(object));
}

void* jitter_object(void* max_object) { return max_jit_obex_jitob_get(max_object); }

long matrix_calc(void* jit_object, t_input_list* inputs) {
  const t_class_record* c = class_of(jit_object);
  if (c == nullptr) return JIT_ERR_GENERIC;
  const auto found = c->methods.find("matrix_calc");
  if (found == c->methods.end()) return JIT_ERR_GENERIC;
  // The output list is empty: a plug-in asking it for index 0 gets null.
  t_input_list outputs = make_inputs(nullptr);
  auto calc = reinterpret_cast<t_jit_err (*)(void*, void*, void*)>(reinterpret_cast<void (*)()>(found->second));
  return calc(jit_object, inputs, &outputs);
}

bool set_long_attribute(void* jit_object, const std::string& name, long value) {
  const t_class_record* c = class_of(jit_object);
  const t_attr_record* a = c != nullptr ? attribute_of(c, name) : nullptr;
  // The write below covers sizeof(long) bytes, so an attribute of another type is refused rather
  // than risk overwriting its neighbours.
  if (a == nullptr || a->type != "long") return false;
  // With a clip of 0 to 8, a value of 12 is stored as 8 and the call still returns true.
  if (a->clipped) value = std::clamp(value, static_cast<long>(a->low), static_cast<long>(a->high));
  std::memcpy(static_cast<char*>(jit_object) + a->offset, &value, sizeof value);
  return true;
}

long long_attribute(void* jit_object, const std::string& name) {
  const t_class_record* c = class_of(jit_object);
  const t_attr_record* a = c != nullptr ? attribute_of(c, name) : nullptr;
  // Stays -1 for an unknown class or attribute, which looks the same as a stored -1.
  long value = -1;
  if (a != nullptr) std::memcpy(&value, static_cast<char*>(jit_object) + a->offset, sizeof value);
  return value;
}

t_atom symbol_atom(const char* text) {
  t_atom a{};
  a.a_type = A_SYM;
  a.a_w.w_sym = gensym(text);
  return a;
}

t_atom long_atom(long value) {
  t_atom a{};
  a.a_type = A_LONG;
  a.a_w.w_long = value;
  return a;
}

// Lines pile up for the whole process; the reference lets a test clear them before the step it
// wants to check.
std::vector<std::string>& console() { return host().console; }

}  // namespace fake_jit

using namespace fake_jit;

extern "C" {

// Equal text gives the same pointer each time, so symbols can be compared by address.
t_symbol* gensym(const char* s) {
  auto& slot = host().symbols[s];
  if (!slot) {
    slot = std::make_unique<t_symbol_entry>();
    slot->text = s;
    // Taken after the text has reached its final place, since a short string keeps its characters
    // inside the string object.
    slot->symbol.s_name = slot->text.data();  // as long as the host lives, as the host's do
  }
  return &slot->symbol;
}

void object_error(t_object*, const char* fmt, ...) {
  char line[1024];
  va_list args;
  va_start(args, fmt);
  // Cuts a longer message to 1023 characters and the terminating zero.
  std::vsnprintf(line, sizeof line, fmt, args);
  va_end(args);
  host().console.emplace_back(line);
  std::fprintf(stderr, "%s\n", line);
}

// The returned handle is the record itself, which the other class calls cast back. find_class does
// not see it until jit_class_register.
void* jit_class_new(const char* name, method mnew, method mfree, long size, ...) {
  auto c = std::make_unique<t_class_record>();
  c->name = name;
  c->make = mnew;
  c->release = mfree;
  c->size = size;
  host().classes.push_back(std::move(c));
  return host().classes.back().get();
}

t_jit_err jit_class_addmethod(void* c, method m, const char* name, ...) {
  static_cast<t_class_record*>(c)->methods[name] = m;
  return JIT_ERR_NONE;
}

t_jit_err jit_class_addattr(void* c, t_jit_object* attr) {
  auto* a = reinterpret_cast<t_attr*>(attr);
  if (a == nullptr || a->header.o_magic != &attr_tag) return JIT_ERR_INVALID_PTR;
  // The record is copied, so a clip must be set on the attribute before this call to reach the
  // class.
  static_cast<t_class_record*>(c)->attributes.push_back(a->record);
  return JIT_ERR_NONE;
}

t_jit_err jit_class_addadornment(void* c, t_jit_object* o) {
  auto* mop = reinterpret_cast<t_mop*>(o);
  if (mop == nullptr || mop->header.o_magic != &mop_tag) return JIT_ERR_INVALID_PTR;
  auto* record = static_cast<t_class_record*>(c);
  // Copied as well: the mop's type and plane count have to be set before it is added.
  record->inputs = mop->inputs;
  record->outputs = mop->outputs;
  record->mop_type = mop->type;
  record->mop_planecount = mop->planecount;
  return JIT_ERR_NONE;
}

t_jit_err jit_class_register(void* c) {
  static_cast<t_class_record*>(c)->registered = true;
  return JIT_ERR_NONE;
}

void* jit_class_findbyname(t_symbol* classname) {
  return const_cast<t_class_record*>(find_class(classname->s_name));
}

void* jit_object_alloc(void* c) {
  auto* record = static_cast<t_class_record*>(c);
  if (record == nullptr || record->size < static_cast<long>(sizeof(t_object))) return nullptr;
  // Zeroed memory gives the plug-in's fields a known start; o_magic then ties the object to its
  // class for class_of.
  auto* object = static_cast<t_object*>(std::calloc(1, static_cast<std::size_t>(record->size)));
  if (object != nullptr) object->o_magic = record;
  return object;
}

// The variable arguments are read by exact type and order, so counts and offsets must be passed as
// long, not int. Mops and attributes stay owned by the host; an unknown or unregistered class name
// gives null.
void* jit_object_new(t_symbol* classname, ...) {
  const std::string name = classname->s_name;
  va_list args;
  va_start(args, classname);
  void* made = nullptr;
  if (name == "jit_mop") {
    auto mop = std::make_unique<t_mop>();
    mop->header.o_magic = &mop_tag;
    mop->inputs = va_arg(args, long);
    mop->outputs = va_arg(args, long);
    // Read before the move below, which leaves mop empty.
    made = mop.get();
    host().mops.push_back(std::move(mop));
  } else if (name == "jit_attr_offset") {
    auto attr = std::make_unique<t_attr>();
    attr->header.o_magic = &attr_tag;
    attr->record.name = va_arg(args, const char*);
    attr->record.type = va_arg(args, t_symbol*)->s_name;
    // These three are read only to reach the offset behind them.
    va_arg(args, long);    // flags
    va_arg(args, method);  // getter
    va_arg(args, method);  // setter
    attr->record.offset = va_arg(args, long);
    made = attr.get();
    host().attrs.push_back(std::move(attr));
  } else if (const t_class_record* c = find_class(name)) {
    made = reinterpret_cast<void* (*)()>(reinterpret_cast<void (*)()>(c->make))();
  }
  va_end(args);
  return made;
}

t_jit_err jit_object_free(void* x) {
  t_class_record* c = x != nullptr ? class_of(x) : nullptr;
  // Mops and attributes have no class record and are rejected here, which matters because the
  // host's vectors own them.
  if (c == nullptr) return JIT_ERR_INVALID_PTR;
  if (c->release) reinterpret_cast<void (*)(void*)>(reinterpret_cast<void (*)()>(c->release))(x);
  std::free(x);
  return JIT_ERR_NONE;
}

void* jit_object_method(void* x, t_symbol* s, ...) {
  const std::string name = s->s_name;
  auto* header = static_cast<t_object*>(x);
  va_list args;
  va_start(args, s);
  void* result = nullptr;
  if (header->o_magic == &inputs_tag && name == "getindex") {
    const long index = va_arg(args, long);
    result = index == 0 ? static_cast<t_input_list*>(x)->first : nullptr;
  } else if (header->o_magic == &matrix_tag) {
    auto* m = static_cast<t_matrix*>(x);
    if (name == "lock") {
      // Returns the previous state so that the plug-in can restore it: from 0, lock 1 returns 0,
      // and passing that 0 back ends where it began, with lock_calls at 2.
      result = reinterpret_cast<void*>(m->lock);
      m->lock = va_arg(args, long);
      ++m->lock_calls;
    } else if (name == "getinfo") {
      *va_arg(args, t_jit_matrix_info*) = m->info;
    } else if (name == "getdata") {
      *va_arg(args, void**) = m->data;
    }
  }
  va_end(args);
  return result;
}

t_jit_err jit_mop_single_type(void* x, t_symbol* s) {
  static_cast<t_mop*>(x)->type = s->s_name;
  return JIT_ERR_NONE;
}

t_jit_err jit_mop_single_planecount(void* x, long c) {
  static_cast<t_mop*>(x)->planecount = c;
  return JIT_ERR_NONE;
}

t_jit_err jit_attr_addfilterset_clip(void* x, double min, double max, long usemin, long usemax) {
  auto* a = static_cast<t_attr*>(x);
  // Both ends must be in use; with a bound on one side only, set_long_attribute stores values
  // unclamped.
  a->record.clipped = usemin != 0 && usemax != 0;
  a->record.low = min;
  a->record.high = max;
  return JIT_ERR_NONE;
}

void setup(t_messlist** ident, method makefun, method freefun, short size, method, short, ...) {
  // A second setup destroys the earlier record, and handles to it become invalid.
  host().max_class = std::make_unique<t_max_class_record>();
  host().max_class->make = makefun;
  host().max_class->release = freefun;
  host().max_class->size = size;
  *ident = reinterpret_cast<t_messlist*>(host().max_class.get());
}

void addmess(method f, const char* s, short, ...) {
  // Messages added before setup are dropped silently.
  if (host().max_class) host().max_class->messages[s] = f;
}

void max_jit_classex_setup(long oboffset) {
  // Kept for tests to inspect; the Jitter object is found through jitter_of, not through this
  // offset.
  if (host().max_class) host().max_class->obex_offset = oboffset;
}

t_jit_err max_jit_classex_mop_wrap(void* mclass, void* jclass, long) {
  // Only the record made by the latest setup is accepted. Wrapping sets a flag and adds no
  // messages.
  if (mclass != host().max_class.get() || jclass == nullptr) return JIT_ERR_INVALID_PTR;
  host().max_class->mop_wrapped = true;
  return JIT_ERR_NONE;
}

t_jit_err max_jit_classex_standard_wrap(void* mclass, void* jclass, long) {
  if (mclass != host().max_class.get() || jclass == nullptr) return JIT_ERR_INVALID_PTR;
  host().max_class->standard_wrapped = true;
  return JIT_ERR_NONE;
}

void max_jit_mop_assist(void*, void*, long, long, char* s) {
  // The buffer needs room for 10 bytes, the terminating zero included.
  if (s != nullptr) std::strcpy(s, "matrix in");
}

void* max_jit_obex_new(void* mc, t_symbol*) {
  auto* record = static_cast<t_max_class_record*>(mc);
  if (record == nullptr || record->size < static_cast<short>(sizeof(t_object))) return nullptr;
  auto* object = static_cast<t_object*>(std::calloc(1, static_cast<std::size_t>(record->size)));
  // A tag instead of the class record, so class_of does not take a Max object for a Jitter object.
  if (object != nullptr) object->o_magic = &max_object_tag;
  return object;
}

t_jit_err max_jit_mop_setup_simple(void* x, void* o, long, t_atom*) {
  // Must come before max_jit_attr_args, which looks up the Jitter object here.
  host().jitter_of[x] = o;
  return JIT_ERR_NONE;
}

t_jit_err max_jit_attr_args(void* x, short argc, t_atom* argv) {
  void* o = max_jit_obex_jitob_get(x);
  // Looks at neighbouring pairs: "@index" followed by 2 sets index to 2. The step is one because
  // the value, being no symbol, is skipped on the next pass; a last name without a value is
  // ignored.
  for (short i = 0; i + 1 < argc; ++i) {
    if (argv[i].a_type != A_SYM || argv[i].a_w.w_sym->s_name[0] != '@') continue;
    if (argv[i + 1].a_type == A_LONG) set_long_attribute(o, argv[i].a_w.w_sym->s_name + 1, argv[i + 1].a_w.w_long);
  }
  return JIT_ERR_NONE;
}

t_jit_err max_jit_mop_free(void*) { return JIT_ERR_NONE; }

void* max_jit_obex_jitob_get(void* x) {
  const auto found = host().jitter_of.find(x);
  return found != host().jitter_of.end() ? found->second : nullptr;
}

// Drops the pairing and frees neither object. A stale entry could otherwise be found again when
// calloc reuses the address.
void max_jit_obex_free(void* x) { host().jitter_of.erase(x); }

// Matches the calloc in max_jit_obex_new.
void freeobject(t_object* op) { std::free(op); }

}  // extern "C"
