#include "show/layer_count.h"

#include <GL/glew.h>

#include <cstdint>
#include <wx/string.h>

#include "core/config.h"
#include "core/logging.h"
#include "core/singleton.h"

namespace {

constexpr int k_not_computed = -33;

// Main thread only, like every caller; no lock.
int cached_count = k_not_computed;
t_max_varying_floats_query varying_query = nullptr;

int query_max_varying_floats() {
  if (varying_query) return varying_query();
  GLint m = 0;  // a query that writes nothing leaves 0
  glGetIntegerv(GL_MAX_VARYING_FLOATS, &m);
  return m;
}

int compute_layer_count() {
  int n = 8;
  {
    SingletonAccessor<zvr_config> cfg;
    n = cfg->get_int("/windows/misc/", "layer_count", 8);
  }
  if (n < 1) {
    // Slot loops take N as unsigned and -33 would read as "not computed".
    log_info_text(wxString::Format("Configured amount of layers %d is not valid, using 1 layer", n));
    n = 1;
  }
  const int m = query_max_varying_floats();
  // 64 bits: four times a huge configured count must not wrap.
  if (static_cast<int64_t>(m) < 4 * static_cast<int64_t>(n)) {
    n = m / 4;
    if (n < 0) n = 0;
    log_info_text(wxString::Format(
        "P002: Hardware limits the configured amount of layers, reduced number of layers to %d", n));
  }
  return n;
}

}  // namespace

uint32_t get_layer_count() {
  if (cached_count <= k_not_computed) cached_count = compute_layer_count();
  return static_cast<uint32_t>(cached_count);
}

void reset_layer_count_cache_for_tests() { cached_count = k_not_computed; }

void set_max_varying_floats_query_for_tests(t_max_varying_floats_query query) { varying_query = query; }
