#pragma once
// A small stand-in for the visual patching host, in a shared library of the
// tests: it defines the host calls jit.zorvander leaves undefined, so that
// a test process can dlopen the plug-in, make its objects and feed them
// matrices the way the host does. Not thread-safe; one test thread.
#include <map>
#include <string>
#include <vector>

#include "platform/jit_host_api.h"

namespace fake_jit {

struct t_attr_record {
  std::string name;
  std::string type;
  long offset = 0;
  bool clipped = false;
  double low = 0, high = 0;
};

struct t_class_record {
  std::string name;
  method make = nullptr;
  method release = nullptr;
  long size = 0;
  std::map<std::string, method> methods;
  std::vector<t_attr_record> attributes;
  bool registered = false;
  // The matrix operator adornment.
  long inputs = -1, outputs = -1;
  std::string mop_type;
  long mop_planecount = 0;
};

struct t_max_class_record {
  method make = nullptr;
  method release = nullptr;
  short size = 0;
  long obex_offset = -1;
  bool mop_wrapped = false, standard_wrapped = false;
  std::map<std::string, method> messages;
};

// A matrix as the host hands it over; the test owns the bytes.
struct t_matrix {
  t_object header{};
  t_jit_matrix_info info{};
  uint8_t* data = nullptr;
  long lock = 0;        // the lock state; the plug-in must leave it as found
  int lock_calls = 0;
};
t_matrix make_matrix(const char* type, long planes, std::vector<long> dims, std::vector<long> strides, uint8_t* data);

// The list of a matrix operator's inputs, one matrix or none at index 0.
struct t_input_list {
  t_object header{};
  t_matrix* first = nullptr;
};
t_input_list make_inputs(t_matrix* matrix);

// dlopen with every host call bound now, then the entry point the host
// calls at load ("ext_main", else "main"). Once per process; false with the
// reason.
bool load_plugin(const std::string& path, std::string& why);
// The loaded plug-in exports a symbol of this name.
bool plugin_exports(const char* name);

const t_class_record* find_class(const std::string& name);
const t_max_class_record* max_class();

// The host's "new" of the wrapper class with these arguments, as a patch
// box "jit.zorvander @index 2" does it; and its free.
void* new_max_object(const std::vector<t_atom>& arguments);
void free_max_object(void* object);
void* jitter_object(void* max_object);

// The host calling "matrix_calc" on a Jitter object.
long matrix_calc(void* jit_object, t_input_list* inputs);

// The attribute through the host's default accessors (the clip applies).
bool set_long_attribute(void* jit_object, const std::string& name, long value);
long long_attribute(void* jit_object, const std::string& name);

t_atom symbol_atom(const char* text);
t_atom long_atom(long value);

// Lines the plug-in wrote to the host's console.
std::vector<std::string>& console();

}  // namespace fake_jit
