/*
 * Keeps the table of makers in a function-local static, built on first call.
 */
#include "media/media_kinds.h"

t_media_kinds& media_kinds() {
  static t_media_kinds kinds;
  return kinds;
}
