/*
 * Reads free RAM through sysinfo and scales its count by mem_unit into bytes.
 */
#include "platform/system_memory.h"

#include <sys/sysinfo.h>

namespace zvr_platform {

int64_t free_memory_bytes() {
  struct sysinfo info {};
  if (sysinfo(&info) != 0) return 0;
  return static_cast<int64_t>(info.freeram) * static_cast<int64_t>(info.mem_unit);
}

}  // namespace zvr_platform
