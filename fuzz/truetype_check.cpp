// Font files as the text renderer takes them: the check first, and for a
// font it passes, what the renderer then does with stb_truetype (glyph boxes
// at every baked size, the bake of each size that fits the atlas). stb's
// code is compiled here, instrumented, from the installed header, so a read
// outside the font that the check let through is caught; the font itself
// ends at an inaccessible page.
#include <array>
#include <cstdint>
#include <vector>

#include "fuzz_check.h"
#include "guarded_bytes.h"
#include "widgets/text_renderer.h"
#include "widgets/truetype_check.h"

#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wunused-function"
#include <stb_truetype.h>
#pragma clang diagnostic pop

namespace {

constexpr int k_baked_sizes[] = {14, 18, 24, 36};
constexpr int k_glyph_count = 256;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const zvr_fuzz::guarded_bytes font(data, size);
  if (!truetype_font_problem(font.data(), font.size()).empty()) return 0;
  stbtt_fontinfo info;
  ZVR_FUZZ_CHECK(stbtt_InitFont(&info, font.data(), 0) != 0);
  std::vector<unsigned char> bitmap(static_cast<std::size_t>(zvr_glfont::k_atlas_width) *
                                    zvr_glfont::k_atlas_height);
  std::array<stbtt_bakedchar, k_glyph_count> chars{};
  for (const int pixel_size : k_baked_sizes) {
    if (!glyphs_fit_atlas_width(font.data(), pixel_size)) continue;
    stbtt_BakeFontBitmap(font.data(), 0, static_cast<float>(pixel_size), bitmap.data(),
                         zvr_glfont::k_atlas_width, zvr_glfont::k_atlas_height, 0, k_glyph_count,
                         chars.data());
  }
  return 0;
}
