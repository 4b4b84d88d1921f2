#pragma once
#include <cstdint>

// Above 0 while elements and pivots are restored or refreshed as a whole:
// pivots then tell their element nothing. Main thread only.
extern int32_t keystone_update_guard;

// Raises keystone_update_guard for one scope, also when it ends by an exception.
class keystone_update_scope {
 public:
  keystone_update_scope() { ++keystone_update_guard; }
  ~keystone_update_scope() { --keystone_update_guard; }
  keystone_update_scope(const keystone_update_scope&) = delete;
  keystone_update_scope& operator=(const keystone_update_scope&) = delete;
};
