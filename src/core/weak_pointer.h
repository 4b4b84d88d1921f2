#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <vector>

class zvr_ptrbase;

// The untyped half of every zvr_wptr<T>: what a target's bookkeeping lists and
// clears, whatever T is. Two machine words.
class zvr_wptr_link {
 protected:
  zvr_wptr_link() noexcept = default;
  ~zvr_wptr_link() = default;
  zvr_wptr_link(const zvr_wptr_link&) = delete;
  zvr_wptr_link& operator=(const zvr_wptr_link&) = delete;

  // Points at p (the typed pointer, as given) whose bookkeeping is base.
  // Throws "No strong pointer yet" when base has no strong reference.
  void attach(void* p, zvr_ptrbase* base);
  // Takes over other's target and registers; applied to an empty or released pointer only.
  void copy_link(const zvr_wptr_link& other);
  void release();

  void* raw_target() const noexcept { return target.load(std::memory_order_acquire); }

 private:
  friend class zvr_ptrbase;

  // The T* of the typed pointer, null when empty. Atomic because the target
  // clears it under its own mutex while holders read it without a lock.
  std::atomic<void*> target{nullptr};
  // Set when the pointer last got a non-null target; read only while target is non-null.
  zvr_ptrbase* ptrbase = nullptr;
};

// Weak-pointer bookkeeping of a widget: the strong count and the weak pointers
// that must be emptied when it reaches zero.
class zvr_ptrbase {
 public:
  zvr_ptrbase();
  // Empties any pointer still listed, so none is left dangling even if the
  // owner never dropped its strong reference.
  ~zvr_ptrbase();
  zvr_ptrbase(const zvr_ptrbase&) = delete;
  zvr_ptrbase& operator=(const zvr_ptrbase&) = delete;

  void add_strong_reference();
  // The step from 1 to 0 empties every weak pointer to this object.
  void drop_strong_reference();

  // Diagnostics.
  int32_t get_strong_count() const;
  // The listed weak pointers' addresses, in list order.
  std::vector<const void*> registered_weak_pointers() const;

 private:
  friend class zvr_wptr_link;

  static constexpr std::size_t sorted_above = 16;

  // Both under weak_mutex.
  void register_weak(zvr_wptr_link* p);
  void unregister_weak(zvr_wptr_link* p);

  // Guarded by weak_mutex.
  int32_t strong_count = 0;
  // In insertion order while it holds 16 or fewer, sorted by address above that.
  std::vector<zvr_wptr_link*> weak_pointers;
  mutable std::recursive_mutex weak_mutex;
};

// Self-clearing weak pointer to an object derived from zvr_ptrbase (a widget).
// Reads as empty from the moment the target loses its strong reference.
// One zvr_wptr object is not shared between threads; different pointers to one
// target may be copied, released and emptied on any thread.
template <class T>
class zvr_wptr : private zvr_wptr_link {
 public:
  zvr_wptr() noexcept = default;
  zvr_wptr(std::nullptr_t) noexcept {}
  // Throws std::runtime_error("No strong pointer yet") when p is not registered.
  zvr_wptr(T* p) {
    if (p) attach(static_cast<void*>(p), static_cast<zvr_ptrbase*>(p));
  }
  zvr_wptr(const zvr_wptr& other) { copyfrom(other); }
  zvr_wptr& operator=(const zvr_wptr& other) {
    if (&other != this) {
      release();
      copyfrom(other);
    }
    return *this;
  }
  ~zvr_wptr() { release(); }

  // Copies without unregistering first: only for an empty or released pointer.
  void copyfrom(const zvr_wptr& other) { copy_link(other); }
  using zvr_wptr_link::release;

  // Null when empty; never throws.
  T* get() const noexcept { return static_cast<T*>(raw_target()); }
  explicit operator bool() const noexcept { return raw_target() != nullptr; }

  T* operator->() const { return checked(); }
  T& operator*() const { return *checked(); }

  friend bool operator==(const zvr_wptr& a, const zvr_wptr& b) noexcept { return a.get() == b.get(); }
  friend bool operator!=(const zvr_wptr& a, const zvr_wptr& b) noexcept { return a.get() != b.get(); }
  friend bool operator<(const zvr_wptr& a, const zvr_wptr& b) noexcept {
    return std::less<T*>()(a.get(), b.get());
  }
  friend bool operator==(const zvr_wptr& a, const T* b) noexcept { return a.get() == b; }
  friend bool operator==(const T* a, const zvr_wptr& b) noexcept { return a == b.get(); }
  friend bool operator!=(const zvr_wptr& a, const T* b) noexcept { return a.get() != b; }
  friend bool operator!=(const T* a, const zvr_wptr& b) noexcept { return a != b.get(); }

 private:
  T* checked() const {
    T* t = get();
    if (!t) throw std::runtime_error("Null pointer");
    return t;
  }
};
