/*
 * Keeps the hook table in a function-local static, built on first call.
 */
#include "media/media_cache_hooks.h"

t_media_cache_hooks& media_cache_hooks() {
  static t_media_cache_hooks hooks;
  return hooks;
}
