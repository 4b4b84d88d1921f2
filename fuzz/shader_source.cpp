// Shader sources of effect packs, which operators download and share: read
// as text, comments removed, annotated uniforms recorded. Nothing undefined
// happens, the scan ends, and what it records keeps its rules: accumulation
// buffers come with their draw buffers, slider and colour numbers are
// finite, pack textures never name a folder.
#include <cmath>
#include <cstdint>
#include <string>

#include "effects/shader_source.h"
#include "fuzz_check.h"
#include "fuzz_environment.h"

namespace {

zvr_cached_media* const k_texture = reinterpret_cast<zvr_cached_media*>(0x1000);

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  zvr_fuzz::start_environment("shader_source", zvr_fuzz::t_toolkit::base);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const wxString text = shader_text_from_bytes(bytes);
  if (!bytes.empty()) ZVR_FUZZ_CHECK(text.EndsWith("\n"));
  const wxString stripped = strip_shader_comments(text);
  ZVR_FUZZ_CHECK(stripped.length() <= text.length());
  // Line comments go without their line feed: no line disappears.
  ZVR_FUZZ_CHECK(stripped.Freq('\n') <= text.Freq('\n'));

  t_effect_declarations found;
  wxString error;
  const bool open = (size & 1) != 0;  // some inputs find their textures, others do not
  const auto opener = [&](const wxString& path) -> zvr_cached_media* {
    const wxString file = path.Mid(7);
    ZVR_FUZZ_CHECK(!file.Contains("/"));
    return open ? k_texture : nullptr;
  };
  const bool ok = scan_shader_annotations(stripped, "Fx", "/tmp/x/", opener, found, error);
  ZVR_FUZZ_CHECK(ok || !error.empty() || !open);

  size_t accumulation = 0;
  for (const t_effect_sampler& s : found.samplers) {
    accumulation += s.name.StartsWith("zvr_accum_buffer_");
    ZVR_FUZZ_CHECK(s.value > -2000000 && s.value < 2000000);
  }
  ZVR_FUZZ_CHECK(found.draw_buffers.size() == (accumulation ? accumulation + 1 : 0));
  ZVR_FUZZ_CHECK(found.frame_samplers.size() <= found.samplers.size());
  for (const zvr_effect_parameter& p : found.parameters) {
    ZVR_FUZZ_CHECK(p.kind == 2 || p.kind == 34);
    for (double v : p.values) ZVR_FUZZ_CHECK(std::isfinite(v));
  }
  for (const t_effect_builtin& b : found.builtins) ZVR_FUZZ_CHECK(b.kind >= 1 && b.kind <= 13);
  return 0;
}
