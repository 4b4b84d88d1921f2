/*
 * Reads the stored frame rate on every call, without range limits.
 */
#include "core/show_framerate.h"

#include "core/config.h"
#include "core/singleton.h"

int configured_framerate() {
  SingletonAccessor<zvr_config> cfg;
  return cfg->get_int("/performance/", "framerate", 25);
}
