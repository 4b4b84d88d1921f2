#pragma once
#include <memory>

// FreeImage's header goes last in a unit (it defines _WINDOWS_, which the
// toolkit's headers take for a Windows build), so only its bitmap is named here.
struct FIBITMAP;

// A FreeImage bitmap, unloaded on every way out.
struct t_freeimage_unload {
  void operator()(FIBITMAP* bitmap) const;
};
using t_freeimage_bitmap = std::unique_ptr<FIBITMAP, t_freeimage_unload>;
