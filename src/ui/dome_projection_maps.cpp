#include "ui/dome_projection_maps.h"

#include <wx/filefn.h>
#include <wx/filename.h>

#include "core/freeimage_bitmap.h"
#include "core/resource_paths.h"
#include "ui/dome_projector_layout.h"

// Last: it defines _WINDOWS_ (core/freeimage_bitmap.h).
#include <FreeImage.h>

namespace {

wxString in_folder(const wxString& folder, const wxString& name) {
  return wxFileName(folder, name).GetFullPath();
}

t_freeimage_bitmap load_picture(const wxString& path) {
  const std::string file(path.fn_str());
  const FREE_IMAGE_FORMAT format = FreeImage_GetFileType(file.c_str(), 0);
  if (format == FIF_UNKNOWN || !FreeImage_FIFSupportsReading(format)) return nullptr;
  return t_freeimage_bitmap(FreeImage_Load(format, file.c_str(), 0));
}

}  // namespace

int count_warp_maps(const wxString& folder) {
  int n = 0;
  while (wxFileExists(in_folder(folder, wxString::Format("warpmap_%i.png", n)))) ++n;
  return n;
}

bool warp_map_tile_size(const wxString& folder, int& width, int& height) {
  const t_freeimage_bitmap tile = load_picture(in_folder(folder, "warpmap_0.png"));
  if (!tile) return false;
  width = static_cast<int>(FreeImage_GetWidth(tile.get()));
  height = static_cast<int>(FreeImage_GetHeight(tile.get()));
  return width > 0 && height > 0;
}

bool compose_domeprojection_map(const zvr_dome_projector_layout& layout, int columns, int rows, const wxString& folder,
                                const wxString& stem, int tile_width, int tile_height, const wxString& file_name) {
  if (columns <= 0 || rows <= 0 || tile_width <= 0 || tile_height <= 0) return false;
  t_freeimage_bitmap map(FreeImage_Allocate(columns * tile_width, rows * tile_height, 32));
  if (!map) return false;
  for (int c = 0; c < columns; ++c)
    for (int r = 0; r < rows; ++r) {
      const int k = layout.at(r, c);
      if (k <= 0) return false;
      wxString tile_path = in_folder(folder, wxString::Format("%s%d.png", stem, k - 1));
      if (!wxFileExists(tile_path)) tile_path = in_folder(folder, wxString::Format("%s%d.bmp", stem, k - 1));
      const t_freeimage_bitmap loaded = load_picture(tile_path);
      if (!loaded) return false;
      const t_freeimage_bitmap tile(FreeImage_ConvertTo32Bits(loaded.get()));
      if (!tile) return false;
      // Pasted with rows counted from the top; a tile past the edge fails.
      if (!FreeImage_Paste(map.get(), tile.get(), c * tile_width, r * tile_height, 256)) return false;
    }
  const wxString target = resource_path("domeprojection/");
  if (!wxFileName::DirExists(target) && !wxFileName::Mkdir(target, 0777, wxPATH_MKDIR_FULL)) return false;
  return FreeImage_Save(FIF_PNG, map.get(), std::string((target + file_name).fn_str()).c_str(), 0) != 0;
}

int write_domeprojection_maps(const zvr_dome_projector_layout& layout, int columns, int rows, const wxString& folder,
                              int tile_width, int tile_height) {
  static const struct {
    const char* stem;
    const char* written;
  } kinds[] = {{"warpmap_", "warpmap.png"}, {"blending_", "blendmap.png"}, {"blackLevelAdjust_", "blackadjustmap.png"}};
  int written = 0;
  for (const auto& kind : kinds)
    if (compose_domeprojection_map(layout, columns, rows, folder, kind.stem, tile_width, tile_height, kind.written))
      ++written;
  return written;
}
