#pragma once
#include "core/weak_pointer.h"

// The media code holds clips only through weak pointers; this stands in for
// the clip widget, which the media tests do not link.
class zvr_clip : public zvr_ptrbase {
 public:
  zvr_clip() { add_strong_reference(); }
  ~zvr_clip() { drop_strong_reference(); }
};
