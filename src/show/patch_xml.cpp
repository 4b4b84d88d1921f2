// The patch element "ZorvanderPatch_V2_0": the patch's settings as its
// attributes, the recorded tracks as its Track children and the preview as a
// Base64 JPEG in the first Track's "PreviewPic".
#include <GL/glew.h>

#include "show/patch.h"

#include <tinyxml.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include <wx/base64.h>

#include "core/freeimage_bitmap.h"
#include "core/logging.h"
#include "core/text_codec.h"
#include "platform/picture_bounds.h"
// Last: it defines _WINDOWS_, which the toolkit headers take for a Windows build.
#include <FreeImage.h>

namespace {

constexpr const char* set_element_name = "ZorvanderSet_V2_0";
constexpr std::size_t preview_bytes = 256u * 256u * 3u;

struct t_memory_close {
  void operator()(FIMEMORY* stream) const { FreeImage_CloseMemory(stream); }
};
using t_memory_stream = std::unique_ptr<FIMEMORY, t_memory_close>;

// atoi without its undefined overflow: out-of-range numbers saturate.
int32_t int_of(const char* text) {
  errno = 0;
  const long v = std::strtol(text, nullptr, 10);
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return static_cast<int32_t>(v);
}

// The preview texture as a JPEG in Base64; empty when it cannot be made. The
// texture's R, G, B bytes become FreeImage's B, G, R unchanged, so the file
// holds red and blue exchanged, as set files always have.
std::string encode_preview(uint32_t texture) {
  if (texture == 0 || !glIsTexture(texture)) return std::string();  // the pool had none to give
  std::vector<unsigned char> texels;
  try {
    texels.resize(preview_bytes);
  } catch (const std::bad_alloc&) {
    return std::string();
  }
  glBindTexture(GL_TEXTURE_2D, texture);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, texels.data());
  glBindTexture(GL_TEXTURE_2D, 0);

  const t_freeimage_bitmap bitmap(FreeImage_Allocate(zvr_patch::preview_size, zvr_patch::preview_size, 24));
  if (!bitmap) return std::string();
  const std::size_t row = static_cast<std::size_t>(zvr_patch::preview_size) * 3u;
  for (int y = 0; y < zvr_patch::preview_size; ++y)
    std::memcpy(FreeImage_GetScanLine(bitmap.get(), y), texels.data() + row * static_cast<std::size_t>(y), row);

  const t_memory_stream stream(FreeImage_OpenMemory());
  if (!stream || !FreeImage_SaveToMemory(FIF_JPEG, bitmap.get(), stream.get(), 0)) return std::string();
  BYTE* data = nullptr;
  DWORD size = 0;
  if (!FreeImage_AcquireMemory(stream.get(), &data, &size) || !data || size == 0) return std::string();
  return std::string(wxBase64Encode(data, size).ToStdString());
}

// Any picture FreeImage reads, as an 8-bit-per-channel RGB bitmap; null when
// there is no such form of it.
t_freeimage_bitmap to_24_bits(FIBITMAP* image) {
  if (t_freeimage_bitmap direct{FreeImage_ConvertTo24Bits(image)}) return direct;
  // High-range pictures: floating-point colour is tone-mapped, single
  // channels of any depth are scaled to 8 bits first.
  const FREE_IMAGE_TYPE type = FreeImage_GetImageType(image);
  const bool float_colour = type == FIT_RGBF || type == FIT_RGBAF;
  const t_freeimage_bitmap standard(float_colour ? FreeImage_ToneMapping(image, FITMO_DRAGO03)
                                                 : FreeImage_ConvertToStandardType(image, TRUE));
  if (!standard) return t_freeimage_bitmap();
  return t_freeimage_bitmap(FreeImage_ConvertTo24Bits(standard.get()));
}

// Decodes the picture, brings it to 256 x 256 RGB and uploads it. False when
// the data holds no picture FreeImage can read.
bool upload_preview(const wxMemoryBuffer& bytes, uint32_t texture) {
  if (bytes.GetDataLen() == 0) return false;
  const t_memory_stream stream(
      FreeImage_OpenMemory(static_cast<BYTE*>(bytes.GetData()), static_cast<DWORD>(bytes.GetDataLen())));
  if (!stream) return false;
  const FREE_IMAGE_FORMAT format = FreeImage_GetFileTypeFromMemory(stream.get(), 0);
  if (format == FIF_UNKNOWN || !FreeImage_FIFSupportsReading(format)) return false;
  // A show file's few bytes may claim any size: bounded before decoding.
  const zvr_picture::t_check claimed =
      zvr_picture::check_memory(static_cast<const uint8_t*>(bytes.GetData()), bytes.GetDataLen(), format,
                                zvr_picture::memory_bound(), "the preview picture of a patch");
  if (claimed.state != zvr_picture::t_header_state::fits) {
    if (!claimed.message.empty()) log_error(claimed.message);
    return false;
  }
  FreeImage_SeekMemory(stream.get(), 0, SEEK_SET);
  const t_freeimage_bitmap image(FreeImage_LoadFromMemory(format, stream.get(), 0));
  if (!image) return false;
  const t_freeimage_bitmap rgb = to_24_bits(image.get());
  if (!rgb) return false;
  const t_freeimage_bitmap scaled(
      FreeImage_Rescale(rgb.get(), zvr_patch::preview_size, zvr_patch::preview_size, FILTER_BILINEAR));
  if (!scaled || FreeImage_GetBPP(scaled.get()) != 24) return false;

  // Packed rows: FreeImage pads its rows to four bytes.
  std::vector<unsigned char> texels(preview_bytes);
  const std::size_t row = static_cast<std::size_t>(zvr_patch::preview_size) * 3u;
  for (int y = 0; y < zvr_patch::preview_size; ++y)
    std::memcpy(texels.data() + row * static_cast<std::size_t>(y), FreeImage_GetScanLine(scaled.get(), y), row);
  if (texture == 0) return true;  // decoded, but the pool gave no texture to show it in
  // FreeImage's B, G, R rows go up as R, G, B: the exchange of saving undone.
  glBindTexture(GL_TEXTURE_2D, texture);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, zvr_patch::preview_size, zvr_patch::preview_size, GL_RGB,
                  GL_UNSIGNED_BYTE, texels.data());
  glBindTexture(GL_TEXTURE_2D, 0);
  return true;
}

}  // namespace

bool zvr_patch::save_xml(TiXmlDocument& document) {
  TiXmlElement& e = *element_;
  e.SetAttribute("fade_in_mode", to_bytes(fade_mode_text()).c_str());
  e.SetAttribute("fade_in_time", std::to_string(fade_in_time()).c_str());
  e.SetAttribute("load_patch_indexed", std::to_string(load_index()).c_str());
  e.SetAttribute("keep_running", keep_running() ? "1" : "0");
  e.SetAttribute("title", to_bytes(title_text()).c_str());

  // The preview is encoded once per element; later changes of the texture stay out.
  TiXmlElement* track = e.FirstChildElement("Track");
  if (track && !track->FirstChildElement("PreviewPic")) {
    const std::string data = encode_preview(preview_texture);
    if (data.empty()) {
      log_error("Patch preview cannot be made; the patch is saved without it: " + to_bytes(title_text()));
    } else {
      TiXmlElement picture("PreviewPic");
      picture.SetAttribute("data", data.c_str());
      track->InsertEndChild(picture);
    }
  }

  TiXmlElement* root = document.FirstChildElement(set_element_name);
  if (!root) return false;
  root->InsertEndChild(e);
  return true;
}

void zvr_patch::load_xml(const TiXmlElement* source) {
  const TiXmlElement* picture = nullptr;
  try {
    if (!source) throw std::runtime_error("Null pointer");
    // Name, attributes in their order and every child: an element read from
    // a file writes back as it was.
    *element_ = *source;
    const TiXmlElement& e = *element_;

    const char* mode = e.Attribute("fade_in_mode");
    const char* time = e.Attribute("fade_in_time");
    if (mode && time) {
      set_fade_in_time(int_of(time));
      fade_mode_choice.select_string(from_bytes(mode));
    }
    if (const char* n = e.Attribute("load_patch_indexed")) set_load_index(int_of(n));
    if (const char* t = e.Attribute("title")) title.text = from_bytes(t);
    if (const char* k = e.Attribute("keep_running")) keep_running_toggle.setValue(int_of(k) != 0 ? 1.0f : 0.0f);

    const TiXmlElement* track = e.FirstChildElement("Track");
    // A patch made of no track (Alt held) has no picture: its preview stays empty.
    if (!track) return;
    picture = track->FirstChildElement("PreviewPic");
    if (!picture) throw std::runtime_error("no preview");
  } catch (const std::exception&) {
    log_error("LS001:Cannot load patch");
    return;
  }

  try {
    const char* data = picture->Attribute("data");
    const std::string text = data ? data : "";
    const wxMemoryBuffer bytes = wxBase64Decode(text.data(), text.size(), wxBase64DecodeMode_Strict);
    if (!upload_preview(bytes, preview_texture))
      log_info("%s", "LS003: Cannot load patch preview image. Possibly corrupted file.");
  } catch (const std::exception&) {
    log_error("LS001:Cannot load patch");
  }
}
