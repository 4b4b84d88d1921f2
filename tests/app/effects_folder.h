#pragma once
#include <filesystem>
#include <string>

namespace zvr_test {

// The program's effects folder of this test process, which normally links
// to the build's shipped packs. While an instance lives it is a folder of
// its own holding a link to each shipped pack (none when `with_shipped` is
// false), so a test can add packs beside them; the link comes back at its end.
class own_effects_folder {
 public:
  explicit own_effects_folder(bool with_shipped = true);
  ~own_effects_folder();
  own_effects_folder(const own_effects_folder&) = delete;
  own_effects_folder& operator=(const own_effects_folder&) = delete;

  const std::filesystem::path& path() const { return folder_; }
  const std::filesystem::path& shipped() const { return shipped_; }

 private:
  std::filesystem::path folder_, shipped_;
};

// A pack holding `source` as its one shader (effects/a.zvf), made with the
// zip tool; false when that failed.
bool make_shader_pack(const std::filesystem::path& pack, const std::string& source);

}  // namespace zvr_test
