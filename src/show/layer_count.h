#pragma once
#include <cstdint>

// N, the number of layer slots of every track, fixed for the run: the
// configured "/windows/misc/" "layer_count" (default 8), lowered so that one
// vec4 varying per slot fits GL_MAX_VARYING_FLOATS. The first call needs the
// shared GL context current on the main thread; later calls return the cache.
// A configured count below 1 is taken as 1, so N never goes negative.
uint32_t get_layer_count();

// For tests only: forget the cached count, so the next call computes it again.
void reset_layer_count_cache_for_tests();

// For tests only: the source of the GL_MAX_VARYING_FLOATS value (null: the GL
// query), to fake hardware limits the test's GL cannot show.
using t_max_varying_floats_query = int (*)();
void set_max_varying_floats_query_for_tests(t_max_varying_floats_query query);
