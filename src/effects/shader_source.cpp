#include "effects/shader_source.h"

#include <cmath>
#include <locale>
#include <sstream>

#include <wx/regex.h>

#include "core/text_codec.h"

namespace {

constexpr uint32_t k_color_attachment0 = 0x8CE0;  // GL_COLOR_ATTACHMENT0
constexpr uint32_t k_color_attachment1 = 0x8CE1;

// Compiled once; the preprocessor runs on the main thread only.
wxRegEx& uniform_regex() {
  static wxRegEx regex(".{0,}(uniform)[ \t](.*)[ \t](.*)(;)", wxRE_EXTENDED);
  return regex;
}

// The leading decimal digits of a piece, 0 when it has none; kept far below
// the range of an int so that no index derived from it overflows.
int32_t leading_number(const wxString& piece) {
  int64_t n = 0;
  for (wxUniChar c : piece) {
    if (c < '0' || c > '9') break;
    n = n * 10 + (c.GetValue() - '0');
    if (n > 1000000) return 1000001;
  }
  return static_cast<int32_t>(n);
}

// A whole piece read as a finite decimal number, with a decimal point
// whatever the process locale.
bool complete_number(const wxString& piece, double& value) {
  const std::string text = to_bytes(piece);
  if (text.empty()) return false;
  for (char c : text)
    if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E'))
      return false;  // no "inf", "nan", hexadecimal or blanks
  std::istringstream in(text);
  in.imbue(std::locale::classic());
  double v = 0.0;
  in >> v;
  if (in.fail() || in.peek() != std::char_traits<char>::eof() || !std::isfinite(v)) return false;
  value = v;
  return true;
}

size_t count_underscores(const wxString& s) {
  size_t n = 0;
  for (wxUniChar c : s) n += c == '_';
  return n;
}

// The pieces of a text split at every separator, empty pieces kept.
std::vector<wxString> split_keep_empty(const wxString& text, wxUniChar separator) {
  std::vector<wxString> pieces;
  wxString current;
  for (wxUniChar c : text) {
    if (c == separator) {
      pieces.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  pieces.push_back(current);
  return pieces;
}

struct t_builtin_name {
  const char* name;
  int32_t kind;
};
constexpr t_builtin_name k_builtins[] = {
    {"millis", 1},           {"maxU", 2},
    {"maxV", 3},             {"reciprocalU", 4},
    {"reciprocalV", 5},      {"framenumber", 6},
    {"footagesizeX", 7},     {"footagesizeY", 8},
    {"footageframelength", 9}, {"viewportsizeX", 10},
    {"viewportsizeY", 11},   {"outputLuminance1x1", 12},
    {"framecounter_environment", 13},
};

// Slider and colour annotations: the inner text split into the kind, the
// label and `numbers` numbers, in which "x" stands for the decimal point.
// The label is taken as written: "Mix" stays "Mix".
bool read_widget_annotation(const wxString& inner, const char* kind_word, size_t numbers,
                            const wxString& effect_name, zvr_effect_parameter& parameter,
                            wxString& error) {
  std::vector<wxString> pieces = split_keep_empty(inner, '_');
  if (pieces.size() != 2 + numbers) return false;
  for (size_t i = 2; i < pieces.size(); ++i) pieces[i].Replace("x", ".");
  if (!pieces[0].IsSameAs(kind_word, false)) {
    error += "unknown effect widget type (token,fx name) " + pieces[0] + "," + effect_name;
    return false;
  }
  parameter.label = pieces[1];
  for (size_t i = 0; i < numbers; ++i) {
    double v = 0.0;
    if (!complete_number(pieces[2 + i], v)) {
      error += "ill formatted number (token,fx name) " + pieces[2 + i] + "," + effect_name;
      return false;
    }
    parameter.values[i] = v;
  }
  return true;
}

}  // namespace

int32_t builtin_kind(const wxString& inner) {
  for (const t_builtin_name& b : k_builtins)
    if (inner.IsSameAs(b.name, false)) return b.kind;
  return 0;
}

wxString shader_text_from_bytes(const std::string& bytes) {
  std::string body = bytes;
  if (body.size() >= 3 && static_cast<unsigned char>(body[0]) == 0xEF &&
      static_cast<unsigned char>(body[1]) == 0xBB && static_cast<unsigned char>(body[2]) == 0xBF)
    body.erase(0, 3);
  std::string out;
  out.reserve(body.size() + 1);
  size_t line_start = 0;
  for (size_t i = 0; i < body.size(); ++i) {
    if (body[i] != '\n' && body[i] != '\r') continue;
    out.append(body, line_start, i - line_start);
    out.push_back('\n');
    if (body[i] == '\r' && i + 1 < body.size() && body[i + 1] == '\n') ++i;
    line_start = i + 1;
  }
  if (line_start < body.size()) {
    out.append(body, line_start, std::string::npos);
    out.push_back('\n');
  }
  return from_bytes(out);
}

wxString strip_shader_comments(const wxString& text) {
  // Block comments. A removal can join a "/" before it with a "*" after it
  // into a new opener, which the repeated search of the first "/*" would
  // find: the scan looks back one character after each removal.
  const std::wstring source = text.ToStdWstring();
  std::wstring out;
  out.reserve(source.size());
  size_t i = 0;
  while (i < source.size()) {
    size_t body = 0;  // where the closing search starts: the opener's "*"
    if (!out.empty() && out.back() == L'/' && source[i] == L'*') {
      out.pop_back();  // the opener straddles the removal
      body = i;
    } else {
      const size_t next = source.find(L"/*", i);
      if (next == std::wstring::npos) {
        out.append(source, i, std::wstring::npos);
        break;
      }
      out.append(source, i, next - i);
      body = next + 1;
    }
    const size_t close = source.find(L"*/", body);
    if (close == std::wstring::npos) {
      // Unterminated: the rest stays as it is.
      out += L'/';
      out.append(source, body, std::wstring::npos);
      break;
    }
    i = close + 2;
  }
  // Line comments: up to, not including, the line feed.
  std::wstring result;
  result.reserve(out.size());
  size_t j = 0;
  while (j < out.size()) {
    const size_t slash = out.find(L"//", j);
    if (slash == std::wstring::npos) {
      result.append(out, j, std::wstring::npos);
      break;
    }
    result.append(out, j, slash - j);
    const size_t end = out.find(L'\n', slash);
    if (end == std::wstring::npos) break;
    j = end;
  }
  return wxString(result);
}

bool match_uniform_declaration(const wxString& piece, wxString& type, wxString& name) {
  wxRegEx& regex = uniform_regex();
  if (!regex.IsValid() || !regex.Matches(piece)) return false;
  type = regex.GetMatch(piece, 2);
  name = regex.GetMatch(piece, 3);
  return true;
}

bool scan_shader_annotations(const wxString& text, const wxString& effect_name,
                             const wxString& texture_folder, const t_pack_texture_opener& open_texture,
                             t_effect_declarations& out, wxString& error) {
  size_t start = 0;
  while (start < text.length()) {
    const size_t semicolon = text.find(';', start);
    if (semicolon == wxString::npos) break;  // the last piece has no ";" and cannot match
    const wxString piece = text.substr(start, semicolon - start + 1);
    start = semicolon + 1;

    wxString type, name;
    if (!match_uniform_declaration(piece, type, name)) continue;
    if (!name.StartsWith("zvr_") || !name.Contains("_zvr")) continue;
    const size_t first = name.find('_');
    const size_t last = name.rfind('_');
    const wxString inner = last > first ? name.substr(first + 1, last - first - 1) : wxString();

    if (type == "sampler2D") {
      t_effect_sampler sampler;
      sampler.name = name;
      if (name.StartsWith("zvr_tex_plus_") || name.StartsWith("zvr_tex_minus_")) {
        const std::vector<wxString> parts = split_keep_empty(name.Mid(8), '_');
        const int32_t n = parts.size() > 1 ? leading_number(parts[1]) : 0;
        sampler.value = parts[0] == "plus" ? n : -n;
        out.samplers.push_back(sampler);
        out.frame_samplers.push_back(sampler);
      } else if (name.StartsWith("zvr_accum_buffer_")) {
        const std::vector<wxString> parts = split_keep_empty(name.Mid(17), '_');
        sampler.value = leading_number(parts[0]);
        out.samplers.push_back(sampler);
        out.frame_samplers.push_back(sampler);
        if (out.draw_buffers.empty()) out.draw_buffers.push_back(k_color_attachment0);
        out.draw_buffers.push_back(k_color_attachment1 + static_cast<uint32_t>(sampler.value));
      } else if (name.StartsWith("zvr_tex_render_")) {
        const std::vector<wxString> parts = split_keep_empty(name.Mid(15), '_');
        const int32_t n = parts.size() > 1 ? leading_number(parts[1]) : 0;
        sampler.value = parts[0] == "plus" ? n : -n;
        out.samplers.push_back(sampler);
        out.frame_samplers.push_back(sampler);
      } else {
        const wxString stem = name.Mid(8).BeforeLast('_');
        const wxString extension = stem.AfterLast('_');
        const wxString file = stem.BeforeLast('_');
        const wxString extracted = effect_name + file + "." + extension;
        // A texture name never reaches out of the extraction folder.
        zvr_cached_media* medium = nullptr;
        if (!extracted.Contains("/") && !extracted.Contains("\\") && open_texture)
          medium = open_texture(texture_folder + extracted);
        if (!medium) {
          error += "corrupt shader missing aux texture " + extracted + " " + effect_name;
          return false;
        }
        sampler.media = medium;
        out.samplers.push_back(sampler);
      }
    } else if (type == "float") {
      const size_t underscores = count_underscores(name);
      if (underscores == 2 || inner.IsSameAs("framecounter_environment", false)) {
        const int32_t kind = builtin_kind(inner);
        if (kind == 0) {
          error += "unknown uniform named " + inner + " " + effect_name;
          return false;
        }
        out.builtins.push_back({name, kind});
      } else if (underscores == 6) {
        zvr_effect_parameter parameter;
        parameter.uniform = name;
        parameter.kind = 2;
        if (!read_widget_annotation(inner, "vertslider", 3, effect_name, parameter, error))
          return false;
        parameter.values[3] = 0.0;
        out.parameters.push_back(parameter);
      }
    } else if (type == "vec4") {
      if (count_underscores(name) == 7) {
        zvr_effect_parameter parameter;
        parameter.uniform = name;
        parameter.kind = 34;
        if (!read_widget_annotation(inner, "colorcontrol", 4, effect_name, parameter, error))
          return false;
        out.parameters.push_back(parameter);
      }
    }
  }
  return true;
}
