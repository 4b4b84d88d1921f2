#pragma once
#include <cstddef>
#include <utility>

// Owners of one GL name each (texture, buffer, vertex array): made on
// construction, deleted on destruction, moved but never copied. The context
// that made the name must be current when the owner goes.

template <void (*Make)(unsigned int*), void (*Free)(unsigned int)>
class zvr_gl_name {
 public:
  zvr_gl_name() { Make(&name_); }
  explicit zvr_gl_name(std::nullptr_t) {}
  ~zvr_gl_name() { reset(); }
  zvr_gl_name(zvr_gl_name&& other) noexcept : name_(std::exchange(other.name_, 0u)) {}
  zvr_gl_name& operator=(zvr_gl_name&& other) noexcept {
    if (this != &other) {
      reset();
      name_ = std::exchange(other.name_, 0u);
    }
    return *this;
  }
  zvr_gl_name(const zvr_gl_name&) = delete;
  zvr_gl_name& operator=(const zvr_gl_name&) = delete;

  unsigned int get() const { return name_; }
  explicit operator bool() const { return name_ != 0; }
  void reset() {
    if (name_ != 0) Free(name_);
    name_ = 0;
  }

 private:
  unsigned int name_ = 0;
};

namespace zvr_gl_detail {
void make_texture(unsigned int* name);
void free_texture(unsigned int name);
void make_buffer(unsigned int* name);
void free_buffer(unsigned int name);
void make_vertex_array(unsigned int* name);
void free_vertex_array(unsigned int name);
}  // namespace zvr_gl_detail

using zvr_gl_texture = zvr_gl_name<zvr_gl_detail::make_texture, zvr_gl_detail::free_texture>;
using zvr_gl_buffer = zvr_gl_name<zvr_gl_detail::make_buffer, zvr_gl_detail::free_buffer>;
using zvr_gl_vertex_array =
    zvr_gl_name<zvr_gl_detail::make_vertex_array, zvr_gl_detail::free_vertex_array>;
