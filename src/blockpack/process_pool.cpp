#include "process_pool.h"

namespace blockpack {

thread_pool& process_pool() {
  static thread_pool pool;  // joins its workers when the library unloads
  return pool;
}

}  // namespace blockpack
