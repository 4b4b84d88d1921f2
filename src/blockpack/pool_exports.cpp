/*
 * Resizes the shared pool whose size pack_stream reads on each call.
 */
#include "blockpack.h"
#include "process_pool.h"

extern "C" BLOCKPACK_API void mt_set_threadpool_size(int size) { blockpack::process_pool().resize(size); }
