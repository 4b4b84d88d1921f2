#include "core/weak_pointer.h"

#include <algorithm>

namespace {

// Addresses ordered as unsigned machine words.
bool address_less(const zvr_wptr_link* a, const zvr_wptr_link* b) {
  return reinterpret_cast<std::uintptr_t>(a) < reinterpret_cast<std::uintptr_t>(b);
}

}  // namespace

// ---- zvr_wptr_link ----

void zvr_wptr_link::attach(void* p, zvr_ptrbase* base) {
  ptrbase = base;
  std::lock_guard<std::recursive_mutex> lock(base->weak_mutex);
  if (base->strong_count <= 0) throw std::runtime_error("No strong pointer yet");
  base->register_weak(this);
  target.store(p, std::memory_order_release);
}

void zvr_wptr_link::copy_link(const zvr_wptr_link& other) {
  zvr_ptrbase* base = other.ptrbase;
  ptrbase = base;
  void* t = other.raw_target();
  if (!t || !base) {
    target.store(t, std::memory_order_release);
    return;
  }
  std::lock_guard<std::recursive_mutex> lock(base->weak_mutex);
  // Read again under the lock: another thread may have emptied the source
  // since, and a cleared target must not gain a listed pointer.
  t = other.raw_target();
  if (t) base->register_weak(this);
  target.store(t, std::memory_order_release);
}

void zvr_wptr_link::release() {
  zvr_ptrbase* base = ptrbase;
  if (!base || !raw_target()) return;
  std::lock_guard<std::recursive_mutex> lock(base->weak_mutex);
  base->unregister_weak(this);
  target.store(nullptr, std::memory_order_release);
}

// ---- zvr_ptrbase ----

zvr_ptrbase::zvr_ptrbase() { weak_pointers.reserve(sorted_above); }

zvr_ptrbase::~zvr_ptrbase() {
  std::lock_guard<std::recursive_mutex> lock(weak_mutex);
  for (zvr_wptr_link* p : weak_pointers) p->target.store(nullptr, std::memory_order_release);
}

void zvr_ptrbase::add_strong_reference() {
  std::lock_guard<std::recursive_mutex> lock(weak_mutex);
  ++strong_count;
}

void zvr_ptrbase::drop_strong_reference() {
  std::lock_guard<std::recursive_mutex> lock(weak_mutex);
  if (--strong_count != 0) return;
  for (zvr_wptr_link* p : weak_pointers) p->target.store(nullptr, std::memory_order_release);
  // The emptied pointers may be destroyed or reused from now on; forgetting
  // them keeps a later strong reference from writing into them.
  weak_pointers.clear();
}

int32_t zvr_ptrbase::get_strong_count() const {
  std::lock_guard<std::recursive_mutex> lock(weak_mutex);
  return strong_count;
}

std::vector<const void*> zvr_ptrbase::registered_weak_pointers() const {
  std::lock_guard<std::recursive_mutex> lock(weak_mutex);
  return std::vector<const void*>(weak_pointers.begin(), weak_pointers.end());
}

void zvr_ptrbase::register_weak(zvr_wptr_link* p) {
  if (weak_pointers.size() > sorted_above) {
    // Sorted already: inserting at the lower bound equals appending and sorting.
    auto at = std::lower_bound(weak_pointers.begin(), weak_pointers.end(), p, address_less);
    if (at != weak_pointers.end() && *at == p) return;
    weak_pointers.insert(at, p);
    return;
  }
  if (std::find(weak_pointers.begin(), weak_pointers.end(), p) != weak_pointers.end()) return;
  weak_pointers.push_back(p);
  if (weak_pointers.size() > sorted_above)
    std::sort(weak_pointers.begin(), weak_pointers.end(), address_less);
}

void zvr_ptrbase::unregister_weak(zvr_wptr_link* p) {
  auto at = std::find(weak_pointers.begin(), weak_pointers.end(), p);
  if (at != weak_pointers.end()) weak_pointers.erase(at);
}
