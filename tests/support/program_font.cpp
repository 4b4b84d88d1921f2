/*
 * Reads the family name out of the font file with stb_truetype, and turns it into the suffix that
 * picks a set of golden pictures.
 */
#include "program_font.h"

#include <stb_truetype.h>

#include <cctype>
#include <fstream>
#include <iterator>
#include <vector>

#include "test_environment.h"

namespace zvr_test {

std::string program_font_family() {
  std::ifstream in(resources_directory() + "skin/font/monda/Monda-Bold.ttf", std::ios::binary);
  const std::vector<unsigned char> font((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  stbtt_fontinfo info;
  // `info` and the name found below point into the font's bytes, so the vector must outlive the
  // loop.
  if (font.empty() || !stbtt_InitFont(&info, font.data(), 0)) return "";
  // Name 1 (the family) for Windows, Unicode BMP, US English: UTF-16 big-endian.
  int length = 0;
  const char* name = stbtt_GetFontNameString(&info, &length, STBTT_PLATFORM_ID_MICROSOFT, STBTT_MS_EID_UNICODE_BMP,
                                             STBTT_MS_LANG_ENGLISH, 1);
  std::string family;
  // Units with a zero high byte give their low byte, so 00 4D adds 'M'; others are dropped. A
  // missing name leaves the family empty.
  for (int i = 0; name && i + 1 < length; i += 2)
    if (name[i] == 0) family += name[i + 1];
  return family;
}

std::string golden_font_suffix() {
  const std::string family = program_font_family();
  if (family == "Monda") return "";
  std::string suffix = ".";
  // An empty family skips this loop and leaves a lone ".".
  for (const char c : family) suffix += c == ' ' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return suffix;
}

}  // namespace zvr_test
