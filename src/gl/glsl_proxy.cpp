/*
 * Turns vertex and fragment source into a linked GL program, taken from the shader cache when it
 * has one and otherwise compiled, linked and entered there. load_program_files reads two files and
 * passes them to compileProgram, whose program get_uniform_location then queries. A proxy holds
 * only the program's name, while ownership of a newly linked program goes to the cache. The first
 * live proxy loads the cache and the last one saves it. A failed link is logged with the source
 * lines its log names.
 */
#include "gl/glsl_proxy.h"

#include <GL/glew.h>
#include <cstdlib>
#include <set>
#include <vector>
#include <wx/convauto.h>
#include <wx/filefn.h>
#include <wx/log.h>
#include <wx/textfile.h>

#include "gl/shader_cache.h"
#include "core/logging.h"
#include "core/resource_paths.h"
#include "core/text_codec.h"

namespace zvr_glsl_detail {

void make_program(unsigned int* name) { *name = glCreateProgram(); }
void free_program(unsigned int name) { glDeleteProgram(name); }
void make_vertex_shader(unsigned int* name) { *name = glCreateShader(GL_VERTEX_SHADER); }
void make_fragment_shader(unsigned int* name) { *name = glCreateShader(GL_FRAGMENT_SHADER); }
void free_shader(unsigned int name) { glDeleteShader(name); }

}  // namespace zvr_glsl_detail

namespace {

// Main thread only, like every GL call here.
int64_t g_linked_from_source = 0;
int64_t g_uniform_lookups = 0;

// Below the status level the program runs at: seen only with a raised log level.
void debug_record(const char* text) {
  if (!wxLog::IsLevelEnabled(wxLOG_Debug, wxASCII_STR(wxLOG_COMPONENT))) return;
  wxLogRecordInfo info("zvr_glslproxy", 0, "compileProgram", wxLOG_COMPONENT);
  wxLog::OnLog(wxLOG_Debug, text, info);
}

// With keep_empty, "a::b" split at ':' gives three parts, the middle one empty; without it, two.
// Callers that count positions need the empty parts.
std::vector<std::string> split(const std::string& text, char separator, bool keep_empty) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find(separator, start);
    const std::string part = text.substr(start, end == std::string::npos ? end : end - start);
    if (keep_empty || !part.empty()) parts.push_back(part);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return parts;
}

// A decimal integer at the start of the field (after blanks), as "%d" reads it.
bool read_decimal(const std::string& field, long* value) {
  const char* begin = field.c_str();
  char* end = nullptr;
  *value = std::strtol(begin, &end, 10);
  // strtol leaves end at begin when it finds no digits, which tells a missing number from a real
  // 0.
  return end != begin;
}

void compile_stage(unsigned int program, unsigned int shader, const std::string& source) {
  // A stage without source is neither compiled nor attached. For the others the compile status is
  // not asked here: a stage that failed makes the link fail, and check_program_link reports it.
  if (source.empty()) return;
  const char* text = source.c_str();
  glShaderSource(shader, 1, &text, nullptr);
  glCompileShader(shader);
  glAttachShader(program, shader);
}

std::string info_log(void (*get)(GLuint, GLsizei, GLsizei*, GLchar*), unsigned int object) {
  // Zero-filled, so a missing entry point or an empty log gives an empty string; longer logs are
  // cut at 1023 characters.
  char buffer[1024] = {0};
  if (get) get(object, sizeof buffer, nullptr, buffer);
  return std::string(buffer);
}

// Binaries can only be retrieved from programs linked with this hint.
void ask_for_retrievable_binary(unsigned int program) {
  // The entry point is null where the driver lacks it; the program then links without the hint.
  if (!glProgramParameteri) return;
  GLint formats = 0;
  glGetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS, &formats);
  if (formats > 0) glProgramParameteri(program, GL_PROGRAM_BINARY_RETRIEVABLE_HINT, GL_TRUE);
}

wxString read_source_file(const wxString& path) {
  wxLogNull quiet;  // a missing file gives an empty source, not a message box
  wxTextFile file;
  if (!wxFileExists(path) || !file.Open(path, wxConvAuto(wxFONTENCODING_SYSTEM))) return wxString();
  wxString text;
  // Each line gets a plain "\n" whatever the file's own line ending, the last line included.
  for (std::size_t i = 0; i < file.GetLineCount(); ++i) text += file[i] + "\n";
  return text;
}

}  // namespace

zvr_glslproxy::zvr_glslproxy() {
  // The count already includes this object, so 1 means no other proxy is alive; this happens again
  // if all of them go and a new one is made.
  if (alive_count() == 1) load_shader_cache();
}

// The copy shares the program name and the locations found so far, with no GL call; neither
// destructor deletes the program.
zvr_glslproxy::zvr_glslproxy(const zvr_glslproxy& other)
    : zvr_instancecounted<zvr_glslproxy>(other),
      valid_(other.valid_),
      uniform_locations_(other.uniform_locations_),
      program_(other.program_) {}

zvr_glslproxy::~zvr_glslproxy() {
  // The base class has not yet counted this object out, so 1 means it is the last.
  if (alive_count() == 1) save_shader_cache();
}

void zvr_glslproxy::compileProgram(const wxString& label, const wxString& vertex,
                                   const wxString& fragment) {
  // Locations belong to one program, so those of the previous one must not outlive it.
  uniform_locations_.clear();
  valid_ = false;
  const std::string vertex_text = to_bytes(vertex);
  const std::string fragment_text = to_bytes(fragment);
  const uint32_t key = shader_cache_key(vertex_text, fragment_text);
  // The texts go along with the key because different sources can share one 32-bit value.
  if (const unsigned int cached = find_cached_program(key, vertex_text, fragment_text)) {
    program_ = cached;
    valid_ = true;
    return;
  }
  debug_record("zvr_glslproxy::compileProgram: NO cache hit");
  zvr_gl_program linked = link_program_from_source(vertex_text, to_bytes(label), fragment_text);
  program_ = linked.get();
  valid_ = program_ != 0;
  if (!valid_) return;
  t_cached_program entry;
  entry.key = key;
  // The name was copied to program_ above, before the owner moves into the entry; otherwise linked
  // would delete the program on return.
  entry.program = std::move(linked);
  entry.vertex = vertex_text;
  entry.fragment = fragment_text;
  enter_cached_program(std::move(entry));
}

void zvr_glslproxy::load_program_files(const wxString& label, const wxString& vertex_path,
                                       const wxString& fragment_path) {
  const wxString vertex = read_source_file(resource_path(vertex_path));
  const wxString fragment = read_source_file(resource_path(fragment_path));
  compileProgram(label, vertex, fragment);
}

int zvr_glslproxy::get_uniform_location(const char* name) {
  const auto found = uniform_locations_.find(name);
  if (found != uniform_locations_.end()) return found->second;
  ++g_uniform_lookups;
  const int location = glGetUniformLocation(program_, name);
  // The answer -1 for a name the program doesn't use is stored too, so asking for it every frame
  // reaches GL once.
  uniform_locations_.emplace(name, location);
  return location;
}

int zvr_glslproxy::get_uniform_location(const wxString& name) {
  // The temporary bytes live until the call returns, long enough for the lookup, which keeps its
  // own copy of the name.
  return get_uniform_location(to_bytes(name).c_str());
}

int64_t uniform_locations_asked_of_gl() { return g_uniform_lookups; }

zvr_gl_program link_program_from_source(const std::string& vertex, const std::string& label,
                                        const std::string& fragment) {
  ++g_linked_from_source;
  zvr_gl_program program;
  zvr_gl_vertex_shader vertex_shader;
  zvr_gl_fragment_shader fragment_shader;
  compile_stage(program.get(), vertex_shader.get(), vertex);
  compile_stage(program.get(), fragment_shader.get(), fragment);
  // Must come before the link, since the hint only affects links made after it.
  ask_for_retrievable_binary(program.get());
  glLinkProgram(program.get());
  // Both checks run, so a failure reports each stage's log.
  const bool vertex_ok = check_program_link(program.get(), label + "/ Vertexshader", vertex_shader.get());
  const bool fragment_ok =
      check_program_link(program.get(), label + "/ Fragmentshader", fragment_shader.get());
  // An empty owner yields name 0, which compileProgram takes as failure, and nothing is entered in
  // the cache.
  if (!vertex_ok || !fragment_ok) program.reset();
  return program;
}

bool check_program_link(unsigned int program, const std::string& label, unsigned int shader) {
  GLint linked = 0;
  // The status covers the whole program, so both stages get the same answer; shader and label only
  // choose which log and source are reported.
  glGetProgramiv(program, GL_LINK_STATUS, &linked);
  if (linked) return true;
  const std::string program_log = info_log(glGetProgramInfoLog, program);
  const std::string shader_log = info_log(glGetShaderInfoLog, shader);
  std::string source;
  // The source is fetched only when the report will quote lines from it, under the same "ERROR"
  // test as in shader_link_report.
  if (program_log.find("ERROR") != std::string::npos && glGetShaderSource) {
    std::vector<char> buffer(1 << 20, '\0');
    GLsizei length = 0;
    glGetShaderSource(shader, static_cast<GLsizei>(buffer.size()), &length, buffer.data());
    source.assign(buffer.data(), length > 0 ? static_cast<std::size_t>(length) : 0);
  }
  log_error(shader_link_report(program_log, shader_log, label, source));
  return false;
}

std::string shader_link_report(const std::string& program_log, const std::string& shader_log,
                               const std::string& label, const std::string& shader_source) {
  std::string report = "Shader Load Error:\n\n" + program_log + "\n----\n" + shader_log +
                       "\n\nin shader\n" + label + ".fxpack\n\n---------------------\n\n";
  if (program_log.find("ERROR") == std::string::npos) return report;
  // A set, so a line named by several messages is quoted once, and the lines come out in ascending
  // order.
  std::set<long> named_lines;  // counted from 0
  for (const std::string& line : split(program_log, '\n', false)) {
    const std::vector<std::string> fields = split(line, ':', true);
    long number = 0;
    // "ERROR: 0:12: text" splits at ':' into "ERROR", " 0", "12" and " text"; the third field
    // gives 12, stored as index 11 and printed as (12) again.
    if (fields.size() >= 3 && read_decimal(fields[2], &number) && number >= 1)
      named_lines.insert(number - 1);
  }
  if (shader_source.empty()) return report;
  // Empty lines are kept, or every index after a blank line would point too far down.
  const std::vector<std::string> source_lines = split(shader_source, '\n', true);
  for (const long index : named_lines) {
    // A number past the end of the source is skipped.
    if (static_cast<std::size_t>(index) >= source_lines.size()) continue;
    report += "(" + std::to_string(index + 1) + ")\t\t" + source_lines[index] + "\n";
  }
  return report;
}

int64_t programs_linked_from_source() { return g_linked_from_source; }
