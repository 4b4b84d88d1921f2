#pragma once
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

// A link table (a struct of std::function entries through which a lower
// library reaches a higher one) names its empty entries with these, so that
// the program can show which ones nobody filled.
struct t_link_entry {
  const char* name;
  bool filled;
};

template <typename Signature>
t_link_entry link_entry(const char* name, const std::function<Signature>& entry) {
  return {name, static_cast<bool>(entry)};
}

// An entry that, while empty, answers with the program's own provider (the
// keyboard's state, the address resolver) and only lets tests put a stand-in
// there: empty is not missing.
template <typename Signature>
t_link_entry link_entry_with_default(const char* name, const std::function<Signature>&) {
  return {name, true};
}

inline std::vector<std::string> unfilled_link_entries(std::initializer_list<t_link_entry> entries) {
  std::vector<std::string> names;
  for (const t_link_entry& e : entries)
    if (!e.filled) names.emplace_back(e.name);
  return names;
}

// For a static_assert beside each table's list: a table of n entries has
// this size, so an entry added without being listed stops the build.
constexpr std::size_t link_table_size(std::size_t entries) { return entries * sizeof(std::function<void()>); }
