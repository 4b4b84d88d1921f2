#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <wx/string.h>

#include "core/gl_names.h"
#include "widgets/instance_counted.h"

namespace zvr_glsl_detail {
void make_program(unsigned int* name);
void free_program(unsigned int name);
void make_vertex_shader(unsigned int* name);
void make_fragment_shader(unsigned int* name);
void free_shader(unsigned int name);
}  // namespace zvr_glsl_detail

using zvr_gl_program = zvr_gl_name<zvr_glsl_detail::make_program, zvr_glsl_detail::free_program>;
using zvr_gl_vertex_shader =
    zvr_gl_name<zvr_glsl_detail::make_vertex_shader, zvr_glsl_detail::free_shader>;
using zvr_gl_fragment_shader =
    zvr_gl_name<zvr_glsl_detail::make_fragment_shader, zvr_glsl_detail::free_shader>;

// Holder of one run-time GLSL program. Programs belong to the process-wide
// program cache and are shared by every proxy whose sources are the same; a
// proxy never deletes its program. The first proxy alive loads the cache
// from its folder, the last one to go saves it. Main thread only, with the
// shared context current.
class zvr_glslproxy : public zvr_instancecounted<zvr_glslproxy> {
 public:
  zvr_glslproxy();
  zvr_glslproxy(const zvr_glslproxy& other);
  zvr_glslproxy& operator=(const zvr_glslproxy& other) = default;
  ~zvr_glslproxy();

  // Takes the cached program of exactly these sources, or compiles and links
  // them and enters the result in the cache. The label names the program in
  // error reports. An empty source leaves that stage out.
  void compileProgram(const wxString& label, const wxString& vertex, const wxString& fragment);
  // Reads both files (relative to the resources folder; a file that cannot be
  // read gives an empty source) and compiles them.
  void load_program_files(const wxString& label, const wxString& vertex_path,
                          const wxString& fragment_path);
  // Location of a uniform of the program, -1 when it has none; asked of GL
  // once per name until the next compile.
  int get_uniform_location(const char* name);
  int get_uniform_location(const std::string& name) { return get_uniform_location(name.c_str()); }
  int get_uniform_location(const wxString& name);

  // The GL program name, 0 when none.
  unsigned int program() const { return program_; }
  // Whether the last compile left a usable program.
  bool valid() const { return valid_; }

 private:
  bool valid_ = false;
  std::map<std::string, int> uniform_locations_;
  unsigned int program_ = 0;  // owned by the program cache
};

// Compiles each non-empty source, links and checks both stages; an empty
// owner when linking failed (after the two reports).
zvr_gl_program link_program_from_source(const std::string& vertex, const std::string& label,
                                        const std::string& fragment);
// True when the program linked; otherwise reports "Shader Load Error" with
// the program's and the shader's logs and the lines the log names.
bool check_program_link(unsigned int program, const std::string& label, unsigned int shader);
// The text of that report, from the two logs, the label and the shader's
// source as GL holds it.
std::string shader_link_report(const std::string& program_log, const std::string& shader_log,
                               const std::string& label, const std::string& shader_source);
// How many programs were linked from source text in this run.
int64_t programs_linked_from_source();
// How many uniform locations were asked of GL (not of a proxy's cache).
int64_t uniform_locations_asked_of_gl();
