#pragma once
#include <vector>

// A vector that carries one iterator of its own, so that a loop over it can
// leave its place in the object (the playlist walks its containers this way).
// Copies take the elements, never the place: a copied iterator would point
// into the other vector.
template <class T>
class foreach_vector : public std::vector<T> {
 public:
  using std::vector<T>::vector;
  foreach_vector() = default;
  foreach_vector(const foreach_vector& other) : std::vector<T>(other) {}
  foreach_vector(foreach_vector&& other) noexcept : std::vector<T>(std::move(other)) {}
  foreach_vector& operator=(const foreach_vector& other) {
    std::vector<T>::operator=(other);
    iter = this->begin();
    return *this;
  }
  foreach_vector& operator=(foreach_vector&& other) noexcept {
    std::vector<T>::operator=(std::move(other));
    iter = this->begin();
    return *this;
  }
  ~foreach_vector() = default;

  typename std::vector<T>::iterator iter{};
};
