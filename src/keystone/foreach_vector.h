#pragma once
#include <cstddef>
#include <vector>

// A list whose loops keep their place in `cursor`; a copy (an undo
// snapshot) starts with its own cursor at 0.
template <class T>
class foreach_vector : public std::vector<T> {
 public:
  foreach_vector() = default;
  foreach_vector(const foreach_vector& other) : std::vector<T>(other) {}
  foreach_vector& operator=(const foreach_vector& other) {
    std::vector<T>::operator=(other);
    return *this;
  }
  std::size_t cursor = 0;
};
