// The bitmask's "Bitmask" XML element and its picture export and import.
#include "keystone/bitmask.h"

#include <cstdlib>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <string>

#include <tinyxml.h>

#include "core/freeimage_bitmap.h"
#include "core/logging.h"
#include "core/packed_blob.h"
#include "keystone/keystone_element.h"
#include "platform/picture_bounds.h"
// Last: it defines _WINDOWS_, which the toolkit headers take for a Windows build.
#include <FreeImage.h>

namespace {

// A decimal attribute; missing or not a number: `missing`.
bool read_side(const TiXmlElement& e, const char* name, int32_t& out) {
  const char* text = e.Attribute(name);
  // A missing side counts as 0 and still succeeds, which load_xml takes as a mask without pixels;
  // only a malformed or out-of-range value makes this return false.
  if (!text) {
    out = 0;
    return true;
  }
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  // The whole text must be a number: an empty string and "12px" are both refused. 16384 passes and
  // 16385 does not, and a value too large for long comes back from strtol as its largest, so the
  // range test refuses it too. On refusal `out` keeps its value.
  if (end == text || *end != '\0') return false;
  if (v < 0 || v > 16384) return false;
  out = static_cast<int32_t>(v);
  return true;
}

FREE_IMAGE_FORMAT format_of(const wxString& file_name) {
  return FreeImage_GetFIFFromFilename(file_name.utf8_str());
}

}  // namespace

void zvr_bitmask::save_xml(TiXmlElement* parent) {
  if (!parent) return;
  TiXmlElement element("Bitmask");
  element.SetAttribute("width", width);
  element.SetAttribute("height", height);
  if (!pixels.empty()) write_packed_blob_attribute(pixels.data(), pixels.size(), "data", &element);
  // Nothing has reached `parent` yet, so a throw here leaves the document without a half-written
  // "Bitmask".
  if (!mask_element) throw std::runtime_error("Null pointer");
  mask_element->save_xml(&element);
  parent->InsertEndChild(element);
}

void zvr_bitmask::load_xml(const TiXmlElement* parent, int32_t offset) {
  const TiXmlElement* element = parent ? parent->FirstChildElement("Bitmask") : nullptr;
  if (!element) return;
  try {
    int32_t w = 0, h = 0;
    if (!read_side(*element, "width", w) || !read_side(*element, "height", h)) {
      log_error(wxString::Format("K032: Bitmask with width \"%s\" and height \"%s\" refused",
                                 element->Attribute("width") ? element->Attribute("width") : "",
                                 element->Attribute("height") ? element->Attribute("height") : ""));
      return;
    }
    // One zero side is enough to empty the mask, so 1920 x 0 becomes 0 x 0.
    if (w == 0 || h == 0) {
      set_size(0, 0);
      return;
    }
    // This must come before the data is read: it gives `pixels` the w x h x 4 bytes that the blob
    // is unpacked into. When it refuses, the data and the element are skipped as well.
    if (!set_size(w, h)) return;
    if (read_packed_blob_attribute(pixels.data(), pixels.size(), "data", element)) upload(0, 0, width, height);
    if (const TiXmlElement* e = element->FirstChildElement("Keystone2Element")) {
      mask_element->load_xml(e, offset);
      // Whatever opacity and type the saved element carried, the mask's own element ends up opaque
      // and of the bitmask type, so these assignments have to follow its load_xml.
      mask_element->base.fopacity = 1.0f;
      mask_element->type = keystone_bitmask;
      mask_element->mesh_dirty = true;
    }
  } catch (const std::exception& e) {
    log_error(std::string(e.what()));
  } catch (...) {
    log_error(std::string("M008: Cannot load keystone2 bitmask"));
  }
}

bool zvr_bitmask::save_file(const wxString& file_name) {
  const FREE_IMAGE_FORMAT format = format_of(file_name);
  if (format == FIF_UNKNOWN || !FreeImage_FIFSupportsWriting(format)) {
    log_error(wxString("K033: unknown image format ") + file_name);
    return false;
  }
  if (pixels.empty()) return false;
  // At 32 bits a pixel a row is exactly width x 4 bytes, so one copy of the whole buffer fits. At
  // 24 bits the rows would be padded: 3 pixels take 9 bytes but fill 12.
  const t_freeimage_bitmap picture(FreeImage_Allocate(width, height, 32));
  if (!picture) {
    log_error(wxString("K033: Cannot make the picture for ") + file_name);
    return false;
  }
  // Both have the bottom row first and 4-byte rows.
  std::memcpy(FreeImage_GetBits(picture.get()), pixels.data(), pixels.size());
  if (!FreeImage_Save(format, picture.get(), file_name.utf8_str(), 0)) {
    log_error(wxString("K033: Cannot save the bitmask to ") + file_name);
    return false;
  }
  return true;
}

bool zvr_bitmask::load_file(const wxString& file_name) {
  // The file's content decides the format first; the name's extension is asked only when the
  // content tells nothing.
  FREE_IMAGE_FORMAT format = FreeImage_GetFileType(file_name.utf8_str(), 0);
  if (format == FIF_UNKNOWN) format = format_of(file_name);
  if (format == FIF_UNKNOWN || !FreeImage_FIFSupportsReading(format)) {
    log_error(wxString("K034: unknown image format ") + file_name);
    return false;
  }
  // Without pixels there is no size to stretch the picture to.
  if (pixels.empty()) return false;
  // Stretched to the mask in memory: the claimed size against the memory bound first.
  const zvr_picture::t_check claimed =
      zvr_picture::check_file(std::string(file_name.utf8_str()), format, zvr_picture::memory_bound());
  if (claimed.state == zvr_picture::t_header_state::refused) {
    log_error(claimed.message);
    return false;
  }
  // Only a header that fits is decoded. Any other state that was not refused gives null here,
  // passes through the steps below and ends in the K034 branch.
  const t_freeimage_bitmap loaded(claimed.state == zvr_picture::t_header_state::fits
                                      ? FreeImage_Load(format, file_name.utf8_str(), 0)
                                      : nullptr);
  const t_freeimage_bitmap converted(loaded ? FreeImage_ConvertTo32Bits(loaded.get()) : nullptr);
  // `source` owns nothing: it points into `converted` or `rescaled`, which both live until the
  // function returns.
  FIBITMAP* source = converted.get();
  t_freeimage_bitmap rescaled;
  // The mask keeps its size and the picture is stretched to it without keeping its proportions: a
  // 500 x 500 picture fills a 1920 x 1080 mask.
  if (source && (static_cast<int32_t>(FreeImage_GetWidth(source)) != width ||
                 static_cast<int32_t>(FreeImage_GetHeight(source)) != height)) {
    rescaled.reset(FreeImage_Rescale(source, width, height, FILTER_BILINEAR));
    source = rescaled.get();
  }
  // Catches a null from any step above, and makes sure the source rows are as long as the mask's,
  // which the single copy of pixels.size() bytes relies on.
  if (!source || !FreeImage_GetBits(source) || FreeImage_GetPitch(source) != static_cast<unsigned>(width) * 4u) {
    log_error(wxString("K034: cannot open image format ") + file_name);
    return false;
  }
  std::memcpy(pixels.data(), FreeImage_GetBits(source), pixels.size());
  upload(0, 0, width, height);
  // Reached only once the new pixels are in place, so a failed import adds no undo step.
  store_undo_checkpoint(respect_lock);
  return true;
}
