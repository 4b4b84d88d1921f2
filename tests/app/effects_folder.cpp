/*
 * Swaps the test process's effects folder for a private one, puts the link back afterwards, and
 * zips single-shader packs for tests to drop into it.
 */
#include "effects_folder.h"

#include <cstdlib>
#include <fstream>

#include "test_environment.h"

namespace zvr_test {

namespace fs = std::filesystem;

own_effects_folder::own_effects_folder(bool with_shipped)
    : folder_(fs::path(resources_directory()) / "effects"), shipped_(fs::path(build_resources_directory()) / "effects") {
  // For a link, remove_all takes away the link alone, so the shipped packs behind it stay.
  fs::remove_all(folder_);
  fs::create_directories(folder_);
  if (!with_shipped || !fs::is_directory(shipped_)) return;
  for (const fs::directory_entry& e : fs::directory_iterator(shipped_))
    fs::create_symlink(e.path(), folder_ / e.path().filename());
}

own_effects_folder::~own_effects_folder() {
  std::error_code ignored;
  fs::remove_all(folder_, ignored);
  if (fs::exists(shipped_)) fs::create_directory_symlink(shipped_, folder_, ignored);
}

bool make_shader_pack(const fs::path& pack, const std::string& source) {
  const fs::path stage = pack.parent_path() / ".stage";
  fs::create_directories(stage / "effects");
  std::ofstream(stage / "effects" / "a.zvf") << source;
  // zip runs inside the stage, so that the entry is named effects/a.zvf without the stage's own
  // path.
  const std::string command = "cd '" + stage.string() + "' && zip -q -r '" + pack.string() + "' effects";
  const bool made = std::system(command.c_str()) == 0;
  fs::remove_all(stage);
  return made;
}

}  // namespace zvr_test
