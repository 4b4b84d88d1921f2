#pragma once
#include <string>

namespace zvr_test {

// The family name of the program font in the test's resources folder
// ("Monda", or the fallback set-up puts there); empty when it cannot be read.
std::string program_font_family();
// What a golden picture's name gets for that font: nothing for the
// program's own font, else "." and the family in lower case, spaces as '-'
// (".dejavu-sans"): text drawn in another font is held against its own goldens.
std::string golden_font_suffix();

}  // namespace zvr_test
