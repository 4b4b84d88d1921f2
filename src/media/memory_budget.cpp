// The memory budget of pooled textures plus frame data, and the per-frame
// media service that acts on its pressure level.
#include <cfloat>
#include <cmath>

#include "core/config.h"
#include "core/singleton.h"
#include "media/cached_media.h"
#include "media/frame_slot.h"
#include "media/globalmediacache.h"

namespace {

// Computed on first use, then kept for the run; main thread.
double kept_budget = 0.0;

double compute_budget() {
  SingletonAccessor<zvr_config> cfg;
  const wxString scheme = cfg->get_string("/memory/", "scheme", "fixed");
  if (scheme == "fixed") return cfg->get_int("/memory/fixed/", "amount", 512) * 1048576.0;
  return cfg->get_int("/memory/relative/", "amount", 75) *
         (static_cast<double>(zvr_globalmediacache::startup_free_memory) * 0.01);
}

int32_t pressure_level(double used, double budget) {
  const double ratio = used / budget * 2.0;
  // No budget at all: anything in use is the highest pressure.
  if (!std::isfinite(ratio)) return used > 0.0 ? 4 : 0;
  if (ratio <= 0.0) return 0;
  if (ratio >= 4.0) return 4;
  return static_cast<int32_t>(ratio);
}

}  // namespace

int64_t zvr_globalmediacache::startup_free_memory = 0;

void zvr_globalmediacache::get_memory_state(double& budget, int32_t& level, int64_t& used) {
  if (std::fabs(kept_budget) < DBL_EPSILON) kept_budget = compute_budget();
  budget = kept_budget;
  used = texture_bytes_total() + zvr_cachedmediaframe::frame_bytes_total().load();
  level = pressure_level(static_cast<double>(used), budget);
}

void zvr_globalmediacache::forget_memory_budget() { kept_budget = 0.0; }

void zvr_globalmediacache::service_pools() {
  double budget = 0.0;
  int32_t level = 0;
  int64_t used = 0;
  get_memory_state(budget, level, used);
  if (level >= 2) purge_free_textures();
  recycle_textures(1);
  std::lock_guard<std::recursive_mutex> lock(media_map_mutex());
  for (const auto& entry : media_map())
    if (entry.second) entry.second->service();
}
