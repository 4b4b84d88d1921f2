#include "platform/allocator_tuning.h"

#include <malloc.h>

void zvr_tune_allocator() {
  // Blocks up to 32 MB (a 4K BGRA frame) come from the heap, and the heap is
  // trimmed only once 512 MB lie free at its top.
  mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
  mallopt(M_TRIM_THRESHOLD, 512 * 1024 * 1024);
}
