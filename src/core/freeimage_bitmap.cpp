/*
 * Frees the bitmap owned by a t_freeimage_bitmap; null is ignored.
 */
#include "core/freeimage_bitmap.h"

#include <FreeImage.h>

void t_freeimage_unload::operator()(FIBITMAP* bitmap) const {
  if (bitmap) FreeImage_Unload(bitmap);
}
