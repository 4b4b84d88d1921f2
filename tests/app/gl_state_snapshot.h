#pragma once
#include <string>
#include <utility>
#include <vector>

namespace zvr_test {

// What the frame relies on between its passes: client arrays, bindings,
// capabilities, the matrix mode and stack depths, viewport and blending.
// Taking it changes nothing. A GL context must be current.
struct t_gl_state_snapshot {
  std::vector<std::pair<std::string, long>> values;  // name, value, in a fixed order

  static t_gl_state_snapshot take();
  // "name: before -> after" for each value that differs, one a line; empty when alike.
  std::string changes_to(const t_gl_state_snapshot& after) const;
};

}  // namespace zvr_test
