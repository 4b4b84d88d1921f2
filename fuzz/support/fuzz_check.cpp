/*
 * Prints the message and flushes it, since abort() need not flush streams.
 */
#include "fuzz_check.h"

#include <cstdio>
#include <cstdlib>

namespace zvr_fuzz {

void fail(const std::string& what) {
  std::fprintf(stderr, "==fuzz== %s\n", what.c_str());
  std::fflush(stderr);
  std::abort();
}

}  // namespace zvr_fuzz
