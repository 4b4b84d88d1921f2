#pragma once
#include <cstdint>

namespace zvr_platform {

// The memory the kernel has free now ("MemFree"), in bytes; 0 when it cannot
// be read. Asks the kernel directly: no child process, no wait.
int64_t free_memory_bytes();

}  // namespace zvr_platform
