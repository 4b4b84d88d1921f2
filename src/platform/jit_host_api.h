#pragma once
// The few types and calls of the visual patching host that the bridge
// plug-in uses, declared by this project: the host's own headers are not
// used here. Where the host defines a call, the plug-in's undefined symbols
// resolve against the host process when it loads the plug-in. Shapes follow
// the host's published interface on LP64 ("long" is 64 bits).
#include <cstddef>
#include <cstdint>

extern "C" {

typedef long t_jit_err;
typedef void* (*method)(...);

struct t_symbol {
  char* s_name;
  void* s_thing;
};

// The host's object header; the host fills it, objects only carry it first.
struct t_object {
  void* o_messlist;
  void* o_magic;
  void* o_inlet;
  void* o_outlet;
};
typedef t_object t_jit_object;
struct t_messlist;

enum e_atomtype { A_NOTHING = 0, A_LONG = 1, A_FLOAT = 2, A_SYM = 3, A_GIMME = 8, A_CANT = 9 };

union word {
  long w_long;
  float w_float;
  t_symbol* w_sym;
  void* w_obj;
};
struct t_atom {
  short a_type;
  union word a_w;
};

constexpr int JIT_MATRIX_MAX_DIMCOUNT = 32;
struct t_jit_matrix_info {
  long size;
  t_symbol* type;
  long flags;
  long dimcount;
  long dim[JIT_MATRIX_MAX_DIMCOUNT];
  long dimstride[JIT_MATRIX_MAX_DIMCOUNT];  // bytes
  long planecount;
};

// Four-character result codes.
constexpr t_jit_err JIT_ERR_NONE = 0;
constexpr t_jit_err JIT_ERR_GENERIC = 0x45524F52;               // EROR
constexpr t_jit_err JIT_ERR_INVALID_PTR = 0x494E5650;           // INVP
constexpr t_jit_err JIT_ERR_INVALID_INPUT = 0x494E5649;         // INVI
constexpr t_jit_err JIT_ERR_MISMATCH_TYPE = 0x4D535450;         // MSTP
constexpr t_jit_err JIT_ERR_MISMATCH_PLANE = 0x4D53504C;        // MSPL
constexpr t_jit_err JIT_ERR_MISMATCH_DIM = 0x4D53444D;          // MSDM
constexpr t_jit_err JIT_ERR_OUT_OF_BOUNDS = 0x4F424E44;         // OBND

// Attribute flags: read and set through the host's default accessors.
constexpr long JIT_ATTR_GET_DEFER_LOW = 0x00000002;
constexpr long JIT_ATTR_SET_USURP_LOW = 0x00000080;

#define calcoffset(x, y) (static_cast<long>(offsetof(x, y)))

t_symbol* gensym(const char* s);
// A line in the host's console from an object. (The older plain error()
// shares its name with a C library call on Linux, so it is not used.)
void object_error(t_object* x, const char* fmt, ...);

// Jitter classes and objects.
void* jit_class_new(const char* name, method mnew, method mfree, long size, ...);
t_jit_err jit_class_addmethod(void* c, method m, const char* name, ...);
t_jit_err jit_class_addattr(void* c, t_jit_object* attr);
t_jit_err jit_class_addadornment(void* c, t_jit_object* o);
t_jit_err jit_class_register(void* c);
void* jit_class_findbyname(t_symbol* classname);
void* jit_object_alloc(void* c);
void* jit_object_new(t_symbol* classname, ...);
t_jit_err jit_object_free(void* x);
void* jit_object_method(void* x, t_symbol* s, ...);
t_jit_err jit_mop_single_type(void* x, t_symbol* s);
t_jit_err jit_mop_single_planecount(void* x, long c);
t_jit_err jit_attr_addfilterset_clip(void* x, double min, double max, long usemin, long usemax);

// The host's wrapper of a Jitter matrix operator.
void setup(t_messlist** ident, method makefun, method freefun, short size, method menufun, short type, ...);
void addmess(method f, const char* s, short type, ...);
void max_jit_classex_setup(long oboffset);
t_jit_err max_jit_classex_mop_wrap(void* mclass, void* jclass, long flags);
t_jit_err max_jit_classex_standard_wrap(void* mclass, void* jclass, long flags);
void max_jit_mop_assist(void* x, void* b, long m, long a, char* s);
void* max_jit_obex_new(void* mc, t_symbol* classname);
t_jit_err max_jit_mop_setup_simple(void* x, void* o, long argc, t_atom* argv);
t_jit_err max_jit_attr_args(void* x, short argc, t_atom* argv);
t_jit_err max_jit_mop_free(void* x);
void* max_jit_obex_jitob_get(void* x);
void max_jit_obex_free(void* x);
void freeobject(t_object* op);

}  // extern "C"
