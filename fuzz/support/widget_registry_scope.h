#pragma once

namespace zvr_fuzz {

// A widget registry for one input: made here, and at the end its queued and
// root widgets deleted, the registry gone and the touched list emptied (the
// frame cycle, which would empty it, does not run under the fuzzer).
class widget_registry_scope {
 public:
  widget_registry_scope();
  ~widget_registry_scope();
  widget_registry_scope(const widget_registry_scope&) = delete;
  widget_registry_scope& operator=(const widget_registry_scope&) = delete;
};

}  // namespace zvr_fuzz
