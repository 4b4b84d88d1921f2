/*
 * Finds the files of a numbered picture sequence and loads single pictures as B, G, R, A bytes.
 * The sequence is found by turning one picture's name into a wildcard and listing its folder.
 * Loading takes the type zvrse_picture_type() gave, checks the file before decoding it, then
 * converts, flips, scales and copies the pixels.
 */
#include "standalone_encoder/image_sequence.h"

#include <cstring>

#include <wx/dir.h>

#include "core/freeimage_bitmap.h"
#include "core/logging.h"
#include "core/text_codec.h"
#include "platform/picture_bounds.h"

// FreeImage's header goes last (see freeimage_bitmap.h).
#include <FreeImage.h>

int32_t zvrse_picture_type(const wxString& file_name) {
  // Goes by the name alone: a file that is missing or holds something else still gets a type here
  // and fails only when loaded.
  const FREE_IMAGE_FORMAT type = FreeImage_GetFIFFromFilename(to_bytes(file_name).c_str());
  return type == FIF_UNKNOWN ? -1 : static_cast<int32_t>(type);
}

wxString zvrse_sequence_pattern(const wxFileName& picture) {
  const wxString name = picture.GetName();
  std::size_t digits = 0;
  while (digits < name.length() && wxString(name[name.length() - 1 - digits]).IsNumber()) ++digits;
  wxString pattern = name.Left(name.length() - digits) + wxString('?', digits);
  if (picture.HasExt()) pattern += "." + picture.GetExt();
  return pattern;
}

wxArrayString zvrse_sequence_files(const wxFileName& picture) {
  wxArrayString files;
  wxDir::GetAllFiles(picture.GetPath(), &files, zvrse_sequence_pattern(picture), wxDIR_FILES);
  // Text order is number order here, since the pattern fixes the count of digits: "shot_0009"
  // comes before "shot_0010".
  files.Sort();
  return files;
}

bool zvrse_load_picture(const wxString& file_name, int32_t type, int32_t width, int32_t height,
                        zvrse_picture& out) {
  if (type < 0) return false;
  const std::string path = to_bytes(file_name);
  // Asked before FreeImage_Load, so a picture that does not fit the memory bound is refused before
  // it is decoded.
  const zvr_picture::t_check claimed = zvr_picture::check_file(path, type, zvr_picture::memory_bound());
  if (claimed.state != zvr_picture::t_header_state::fits) {
    if (!claimed.message.empty()) log_error(claimed.message);
    return false;
  }
  t_freeimage_bitmap loaded(FreeImage_Load(static_cast<FREE_IMAGE_FORMAT>(type), path.c_str(), 0));
  if (!loaded) return false;
  t_freeimage_bitmap bitmap(FreeImage_ConvertTo32Bits(loaded.get()));
  if (!bitmap) return false;
  // Freed early so that a rescale holds two bitmaps at once, not three.
  loaded.reset();
  // FreeImage keeps the bottom row first; flipped, the first row is the top.
  FreeImage_FlipVertical(bitmap.get());
  const int32_t w = static_cast<int32_t>(FreeImage_GetWidth(bitmap.get()));
  const int32_t h = static_cast<int32_t>(FreeImage_GetHeight(bitmap.get()));
  if (width > 0 && height > 0 && (w != width || h != height)) {
    t_freeimage_bitmap scaled(FreeImage_Rescale(bitmap.get(), width, height, FILTER_BILINEAR));
    if (!scaled) return false;
    bitmap = std::move(scaled);
  }
  out.width = static_cast<int32_t>(FreeImage_GetWidth(bitmap.get()));
  out.height = static_cast<int32_t>(FreeImage_GetHeight(bitmap.get()));
  // The copy below takes four bytes per pixel, so any other depth has to stop here.
  if (FreeImage_GetBPP(bitmap.get()) != 32 || out.width <= 0 || out.height <= 0) return false;
  const std::size_t row = static_cast<std::size_t>(out.width) * 4;
  out.pixels.resize(row * static_cast<std::size_t>(out.height));
  // FreeImage's rows lie pitch bytes apart, which need not equal the packed row, hence the copy
  // row by row.
  const unsigned pitch = FreeImage_GetPitch(bitmap.get());
  const BYTE* bits = FreeImage_GetBits(bitmap.get());
  for (int32_t y = 0; y < out.height; ++y)
    std::memcpy(out.pixels.data() + row * static_cast<std::size_t>(y), bits + static_cast<std::size_t>(pitch) * y, row);
  return true;
}
