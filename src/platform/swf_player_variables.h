#pragma once
#include <cstddef>
#include <map>
#include <string>

namespace zvr_platform {
namespace swf {

// The variables of a playing movie's main timeline, as text. A path names a
// variable by its name alone or with the main timeline before it: "score",
// "_root.score", "_level0.score" and "/:score" are one variable. The movie's
// own frame actions set them as scripts do. Main thread.
class movie_variables {
 public:
  // Variables one movie may hold and the bytes of one name or value; a set
  // past either leaves the variables as they are.
  static constexpr std::size_t max_count = 4096;
  static constexpr std::size_t max_bytes = 65536;

  // The value; empty when the variable was never set.
  std::string get(const std::string& path) const;
  // False when the path names nothing or a bound refuses the value.
  bool set(const std::string& path, const std::string& value);
  std::size_t count() const { return values_.size(); }
  // Whether the path names the main timeline before the variable.
  static bool names_main_timeline(const std::string& path);

 private:
  std::map<std::string, std::string> values_;
};

}  // namespace swf
}  // namespace zvr_platform
