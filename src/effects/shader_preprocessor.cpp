/*
 * Turns an effect's shader stream into a program: a bounded read, decoding, comment stripping, the
 * scan for annotated uniforms, then compilation. Stripping comes before the scan so that a uniform
 * inside a comment is not recorded.
 */
#include "effects/effect_base.h"

#include <wx/stream.h>

#include "effects/pack_archive.h"
#include "effects/shader_source.h"
#include "media/globalmediacache.h"

namespace {

// The whole source, unless it is longer than a shader may be.
bool read_all(wxInputStream& input, uint64_t bound, std::string& bytes) {
  char buffer[4096];
  while (input.IsOk() && !input.Eof()) {
    input.Read(buffer, sizeof buffer);
    const size_t got = input.LastRead();
    if (got == 0) break;
    // Tested before appending, so bytes never grows past the bound; a source of exactly that
    // length passes.
    if (bytes.size() + got > bound) return false;
    bytes.append(buffer, got);
  }
  return true;
}

template <class T>
void append(std::vector<T>& to, const std::vector<T>& from) {
  to.insert(to.end(), from.begin(), from.end());
}

}  // namespace

bool zvr_effectbase::preprocess_source(wxInputStream& input, zvr_effectbase& effect,
                                       wxString& error) {
  const uint64_t bound = t_pack_limits().shader_bytes;
  std::string bytes;
  if (!read_all(input, bound, bytes)) {
    error += wxString::Format("FX007: Shader source too long, more than the %llu bytes a shader may: ",
                              static_cast<unsigned long long>(bound));
    return false;
  }
  wxString text = strip_shader_comments(shader_text_from_bytes(bytes));

  t_effect_declarations found;
  // Without a media cache this yields null, which the scan reports as a missing texture.
  const auto open_texture = [](const wxString& path) -> zvr_cached_media* {
    return g_globalmediacache ? g_globalmediacache->get_media(path, true) : nullptr;
  };
  const bool scanned =
      scan_shader_annotations(text, effect.name, temp_folder(), open_texture, found, error);
  // Done before scanned is tested: what was recorded ahead of an annotation error reaches the
  // effect even though the result is false.
  append(effect.samplers, found.samplers);
  append(effect.frame_samplers, found.frame_samplers);
  append(effect.draw_buffers, found.draw_buffers);
  append(effect.parameters, found.parameters);
  append(effect.builtins, found.builtins);
  if (!scanned) return false;

  text += "\r\n\r\n";
  // Refused without an error text; a mention inside a comment does not count, being stripped
  // already.
  if (text.Contains("#version 130")) return false;
  effect.compileProgram(effect.name, wxString(), text);
  return true;
}
