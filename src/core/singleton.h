#pragma once
#include <cstdint>
#include <wx/thread.h>

// One shared instance of T per process, created on the first request and
// deleted by the release of the last reference. Each T has its own mutex.
template <class T>
class Singleton {
 public:
  static T* request() {
    wxMutexLocker lock(referencecnt_critsect());
    if (!instance()) instance() = new T();  // a throwing constructor leaves the type absent
    ++referenceCnt();
    return instance();
  }

  // A reference to the instance when one exists, else null and nothing
  // created: for threads that must never be the ones to construct T.
  static T* request_existing() {
    wxMutexLocker lock(referencecnt_critsect());
    if (!instance()) return nullptr;
    ++referenceCnt();
    return instance();
  }

  // Drops one reference; the last one deletes the instance. A release with
  // no reference outstanding changes nothing.
  static void release() {
    wxMutexLocker lock(referencecnt_critsect());
    if (referenceCnt() == 0) return;
    if (referenceCnt() == 1) {
      T* doomed = instance();
      instance() = nullptr;
      referenceCnt() = 0;
      delete doomed;
      return;
    }
    --referenceCnt();
  }

  // For tests and diagnostics.
  static int16_t reference_count() {
    wxMutexLocker lock(referencecnt_critsect());
    return referenceCnt();
  }
  static bool exists() {
    wxMutexLocker lock(referencecnt_critsect());
    return instance() != nullptr;
  }

 private:
  static T*& instance() {
    static T* p = nullptr;
    return p;
  }
  static int16_t& referenceCnt() {
    static int16_t n = 0;
    return n;
  }
  static wxMutex& referencecnt_critsect() {
    static wxMutex m(wxMUTEX_RECURSIVE);
    return m;
  }
};

// Holds one reference for its lifetime.
template <class T>
class SingletonAccessor {
 public:
  SingletonAccessor() : p_(Singleton<T>::request()) {}
  ~SingletonAccessor() { Singleton<T>::release(); }
  SingletonAccessor(const SingletonAccessor&) = delete;
  SingletonAccessor& operator=(const SingletonAccessor&) = delete;

  T* operator->() const { return p_; }
  T& operator*() const { return *p_; }
  T* get() const { return p_; }

 private:
  T* p_;
};
