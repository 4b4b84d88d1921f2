/*
 * Both functions read the stored output settings on every call and keep no copy, holding a
 * configuration reference only while they read.
 */
#include "core/render_size_setting.h"

#include "core/config.h"
#include "core/singleton.h"

bool render_size_differs_from_output() {
  SingletonAccessor<zvr_config> cfg;
  return cfg->get_bool("/windows/out/", "use_different_rendersize", false);
}

void configured_render_size(int& width, int& height) {
  SingletonAccessor<zvr_config> cfg;
  if (cfg->get_bool("/windows/out/", "use_different_rendersize", false)) {
    width = cfg->get_int("/windows/out/", "rendersizeX", 320);
    height = cfg->get_int("/windows/out/", "rendersizeY", 240);
  } else {
    width = cfg->get_int("/windows/out/", "sizeX", 640);
    height = cfg->get_int("/windows/out/", "sizeY", 360);
  }
  // A stored zero or negative side becomes 1, so 0 x 240 gives 1 x 240.
  if (width < 1) width = 1;
  if (height < 1) height = 1;
}
