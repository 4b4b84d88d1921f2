/*
 * Joins the per-projector pictures of a dome calibration into one large map for each kind: warp,
 * blending and black level. The layout tells which projector's tile belongs in which row and
 * column. Each tile is loaded through a bounded header check, converted to 32 bits and pasted into
 * place, and the finished map is saved as a PNG in the domeprojection resource folder. A map that
 * fails is logged and its older file removed, while the other kinds are still tried.
 */
#include "ui/dome_projection_maps.h"

#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/imagpng.h>

#include "core/freeimage_bitmap.h"
#include "core/logging.h"
#include "core/resource_paths.h"
#include "platform/picture_bounds.h"
#include "ui/dome_projector_layout.h"

// Last: it defines _WINDOWS_ (core/freeimage_bitmap.h).
#include <FreeImage.h>

namespace {

wxString in_folder(const wxString& folder, const wxString& name) {
  return wxFileName(folder, name).GetFullPath();
}

// Returns null for any file that cannot be used. The type comes from the file's content, not its
// name, and the size claimed in the header is checked before FreeImage_Load allocates memory for
// the pixels.
t_freeimage_bitmap load_picture(const wxString& path) {
  const std::string file(path.fn_str());
  const FREE_IMAGE_FORMAT format = FreeImage_GetFileType(file.c_str(), 0);
  if (format == FIF_UNKNOWN || !FreeImage_FIFSupportsReading(format)) return nullptr;
  const zvr_picture::t_check claimed = zvr_picture::check_file(file, format, zvr_picture::memory_bound());
  if (claimed.state != zvr_picture::t_header_state::fits) {
    if (!claimed.message.empty()) log_error(claimed.message);
    return nullptr;
  }
  return t_freeimage_bitmap(FreeImage_Load(format, file.c_str(), 0));
}

// The picture library writes an opaque 32-bit picture as a 24-bit PNG; the
// maps keep their alpha channel (the warp map's low byte of y) whatever it
// holds, so an opaque one goes through the toolkit's writer (a third slower).
bool save_rgba_png(FIBITMAP* map, const wxString& path) {
  // FreeImage does not report a 32-bit picture as FIC_RGBALPHA when every alpha value is 255, so
  // such a map takes the longer way below.
  if (FreeImage_GetColorType(map) == FIC_RGBALPHA)
    return FreeImage_Save(FIF_PNG, map, std::string(path.fn_str()).c_str(), 0) != 0;
  const int w = static_cast<int>(FreeImage_GetWidth(map)), h = static_cast<int>(FreeImage_GetHeight(map));
  // The false skips clearing the pixels, as the loop overwrites every one of them.
  wxImage picture(w, h, false);
  picture.InitAlpha();
  unsigned char* rgb = picture.GetData();
  unsigned char* alpha = picture.GetAlpha();
  for (int y = 0; y < h; ++y) {
    // The library's rows run from the bottom.
    const BYTE* row = FreeImage_GetScanLine(map, h - 1 - y);
    for (int x = 0; x < w; ++x) {
      // wxImage keeps colour and alpha in separate arrays, so one pixel index serves both. With w
      // = 1000, x = 5 and y = 2, i is 2005 and the colours start at byte 6015.
      const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x);
      // The FI_RGBA constants follow the byte order FreeImage uses on the platform, which need not
      // be red first.
      rgb[i * 3 + 0] = row[x * 4 + FI_RGBA_RED];
      rgb[i * 3 + 1] = row[x * 4 + FI_RGBA_GREEN];
      rgb[i * 3 + 2] = row[x * 4 + FI_RGBA_BLUE];
      alpha[i] = row[x * 4 + FI_RGBA_ALPHA];
    }
  }
  // SaveFile needs a registered PNG handler. wxImage takes ownership of the new one, and the test
  // avoids adding a second.
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
  picture.SetOption(wxIMAGE_OPTION_PNG_FORMAT, wxPNG_TYPE_COLOUR);
  return picture.SaveFile(path, wxBITMAP_TYPE_PNG);
}

}  // namespace

// Counts from 0 up to the first gap: with the files 0, 1 and 3 present the result is 2.
int count_warp_maps(const wxString& folder) {
  int n = 0;
  while (wxFileExists(in_folder(folder, wxString::Format("warpmap_%i.png", n)))) ++n;
  return n;
}

// The first warp map stands for all tiles. If it cannot be loaded, width and height are left
// untouched.
bool warp_map_tile_size(const wxString& folder, int& width, int& height) {
  const t_freeimage_bitmap tile = load_picture(in_folder(folder, "warpmap_0.png"));
  if (!tile) return false;
  width = static_cast<int>(FreeImage_GetWidth(tile.get()));
  height = static_cast<int>(FreeImage_GetHeight(tile.get()));
  return width > 0 && height > 0;
}

bool compose_domeprojection_map(const zvr_dome_projector_layout& layout, int columns, int rows, const wxString& folder,
                                const wxString& stem, int tile_width, int tile_height, const wxString& file_name) {
  const wxString target = resource_path("domeprojection/");
  const wxString written = target + file_name;
  // A map that cannot be made must not leave an older one to be used at the next start.
  auto fail = [&](const wxString& why) {
    // Remembered before the removal, so that the message can tell "there was no older file" from
    // "it was removed"; the second look at the disk shows whether the removal worked.
    const bool stale = wxFileExists(written);
    if (stale) wxRemoveFile(written);
    log_error(wxString::Format("K080: Dome projection map %s not written: %s%s", file_name, why,
                               stale ? (wxFileExists(written) ? ", and its older file could not be removed"
                                                              : ", its older file removed")
                                     : ""));
    return false;
  };
  if (columns <= 0 || rows <= 0 || tile_width <= 0 || tile_height <= 0) return fail("no layout or tile size");
  t_freeimage_bitmap map(FreeImage_Allocate(columns * tile_width, rows * tile_height, 32));
  if (!map) return fail(wxString::Format("no memory for %d x %d pixels", columns * tile_width, rows * tile_height));
  for (int c = 0; c < columns; ++c)
    for (int r = 0; r < rows; ++r) {
      // The layout is asked by row first and numbers projectors from 1, while the files count from
      // 0: projector 3 reads the stem followed by 2. Values of 0 or less mean an empty place,
      // which fails the whole map.
      const int k = layout.at(r, c);
      if (k <= 0) return fail(wxString::Format("no projector in row %d, column %d", r + 1, c + 1));
      wxString tile_path = in_folder(folder, wxString::Format("%s%d.png", stem, k - 1));
      if (!wxFileExists(tile_path)) tile_path = in_folder(folder, wxString::Format("%s%d.bmp", stem, k - 1));
      if (!wxFileExists(tile_path)) return fail(wxString::Format("%s%d.png (or .bmp) missing", stem, k - 1));
      const t_freeimage_bitmap loaded = load_picture(tile_path);
      if (!loaded) return fail(wxFileName(tile_path).GetFullName() + " is no readable picture");
      // Gives every tile the same depth as the map, whatever format it was stored in.
      const t_freeimage_bitmap tile(FreeImage_ConvertTo32Bits(loaded.get()));
      if (!tile) return fail(wxFileName(tile_path).GetFullName() + " cannot be made 32-bit");
      // Pasted with rows counted from the top; a tile past the edge fails.
      if (!FreeImage_Paste(map.get(), tile.get(), c * tile_width, r * tile_height, 256))
        return fail(wxString::Format("%s does not fit its %d x %d place", wxFileName(tile_path).GetFullName(),
                                     tile_width, tile_height));
    }
  // With the user's normal mode: mkdir's 0777 less the umask.
  if (!wxFileName::DirExists(target) && !wxFileName::Mkdir(target, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL))
    return fail("the folder " + target + " cannot be made");
  if (!save_rgba_png(map.get(), written)) return fail("the PNG cannot be saved");
  return true;
}

// Returns how many of the three maps were written. One kind failing does not stop the next, so
// anything from 0 to 3 is possible.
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
