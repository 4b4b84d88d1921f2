// The library's one thread pool, sized by mt_set_threadpool_size (the caller
// alone until then).
#pragma once

#include "thread_pool.h"

namespace blockpack {

thread_pool& process_pool();

}  // namespace blockpack
