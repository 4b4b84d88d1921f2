/*
 * Holds the shared owners of the elements in drawing order and takes them through each frame.
 * before_draw_and_render has the sources refreshed, then render_elements draws the elements one
 * over the other. Whoever enters or leaves is told through on_listed, and the owner is kept until
 * that call has returned.
 */
#include "keystone/keystone_element_list.h"

#include <GL/glew.h>

#include <exception>
#include <set>
#include <string>
#include <utility>

#include "core/gl_state_cache.h"
#include "core/logging.h"
#include "core/matrix_stack.h"
#include "keystone/keystone_element.h"

namespace {
constexpr float z_step = 0.01f;
}

zvr_keystone_element_list::~zvr_keystone_element_list() { clear(); }

// A null element leaves the list as it is and gives an empty pointer.
zvr_wptr<zvr_keystone2element> zvr_keystone_element_list::add(std::shared_ptr<zvr_keystone2element> element) {
  if (!element) return {};
  zvr_wptr<zvr_keystone2element> pointer(element.get());
  elements_.push_back(element);
  element->on_listed(true);
  return pointer;
}

std::shared_ptr<zvr_keystone2element> zvr_keystone_element_list::remove(const zvr_keystone2element* element) {
  for (auto it = elements_.begin(); it != elements_.end(); ++it) {
    if (it->get() != element) continue;
    // The owner is taken out before the erase, so the element is still alive for both calls below
    // and for the caller.
    std::shared_ptr<zvr_keystone2element> owner = std::move(*it);
    elements_.erase(it);
    owner->on_listed(false);
    owner->on_remove();
    return owner;
  }
  return nullptr;
}

void zvr_keystone_element_list::clear() {
  // Last first, as they were stacked.
  while (!elements_.empty()) {
    // Unlike remove, this does not call on_remove.
    elements_.back()->on_listed(false);
    elements_.pop_back();
  }
}

void zvr_keystone_element_list::assign(std::vector<std::shared_ptr<zvr_keystone2element>> elements) {
  // The old owners go after the new list is in place. Those leaving are told
  // before those entering, so what they held is free for the others.
  std::set<const zvr_keystone2element*> now, before;
  // Elements in both lists are told nothing: going from A, B to B, C, only A hears false and only
  // C hears true.
  for (const auto& e : elements) now.insert(e.get());
  for (const auto& e : elements_) before.insert(e.get());
  for (const auto& e : elements_)
    if (e && !now.count(e.get())) e->on_listed(false);
  std::vector<std::shared_ptr<zvr_keystone2element>> old = std::exchange(elements_, std::move(elements));
  for (const auto& e : elements_)
    if (e && !before.count(e.get())) e->on_listed(true);
  while (!old.empty()) old.pop_back();
}

void zvr_keystone_element_list::before_draw_and_render() {
  std::set<std::pair<int32_t, int32_t>> rendered;
  for (const auto& element : elements_) {
    const auto source = element->rendered_source();
    // A first number of 0 means no shared source, so such elements all pass. Of two elements with
    // source {2, 0} only the first goes on.
    if (source.first != 0 && !rendered.insert(source).second) continue;
    element->before_draw_and_render();
  }
}

void zvr_keystone_element_list::render_elements(float& z_accumulator) {
  for (const auto& element : elements_) {
    // Each element starts from the texture matrix the pass was given.
    gl_set_enabled(GL_TEXTURE_2D, true);
    // The caller's matrix mode is noted, because the push must go to the texture stack while the
    // lift below belongs to the caller's own.
    const int mode = matrix_current_mode();
    matrix_mode(GL_TEXTURE);
    matrix_push();
    matrix_mode(mode);
    try {
      element->bind_output_texture();
      element->draw_output();
    } catch (const std::exception& e) {
      log_error(std::string("K016: Keystone element not drawn: ") + e.what());
    }
    // Outside the try, so a failed element still takes its step and the texture matrix is popped
    // for the next one.
    matrix_translate(0.0f, 0.0f, z_step);
    z_accumulator += z_step;
    matrix_mode(GL_TEXTURE);
    matrix_pop();
    matrix_mode(mode);
    gl_set_enabled(GL_TEXTURE_2D, false);
  }
}
