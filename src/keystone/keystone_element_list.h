#pragma once
#include <cstddef>
#include <memory>
#include <vector>

#include "core/weak_pointer.h"

class zvr_keystone2element;

// The elements the output is drawn through, in drawing order, and their
// owners: an element leaves memory (its pivots, buffers and textures with
// it) when it leaves the list and nothing else holds it. Main thread only,
// GL context current when elements go.
class zvr_keystone_element_list {
 public:
  zvr_keystone_element_list() = default;
  ~zvr_keystone_element_list();
  zvr_keystone_element_list(const zvr_keystone_element_list&) = delete;
  zvr_keystone_element_list& operator=(const zvr_keystone_element_list&) = delete;

  zvr_wptr<zvr_keystone2element> add(std::shared_ptr<zvr_keystone2element> element);
  // Hands the owner back (for an undo step to keep); null when not listed.
  std::shared_ptr<zvr_keystone2element> remove(const zvr_keystone2element* element);
  void clear();
  // The list becomes exactly these owners, in this order (an undo step).
  void assign(std::vector<std::shared_ptr<zvr_keystone2element>> elements);
  bool empty() const { return elements_.empty(); }
  std::size_t size() const { return elements_.size(); }
  const std::vector<std::shared_ptr<zvr_keystone2element>>& elements() const { return elements_; }
  std::vector<std::shared_ptr<zvr_keystone2element>>& elements() { return elements_; }

  // Once per frame: each element's source at the render size; a track or
  // layer several elements show is rendered once.
  void before_draw_and_render();
  // The output pass: every element binds its output texture and draws its
  // mesh, each 0.01 nearer than the one before (z_accumulator counts the
  // lifts, which the caller takes back). An element whose mesh cannot be
  // built is reported (K016) and skipped.
  void render_elements(float& z_accumulator);

 private:
  std::vector<std::shared_ptr<zvr_keystone2element>> elements_;
};
