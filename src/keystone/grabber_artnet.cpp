/*
 * Sends a grabber's pixels to Art-Net at each before_draw_and_render: the corrected grab is mapped
 * by the patch table or packed by the output type, cut to the universes left and queued into the
 * DMX device. Settings come from the dialog through apply_settings or from a file through
 * load_xml, and both set the grab size. The patch table is built from the kept XML element against
 * the grab size of that moment, so the size has to be set first. Saving writes the same element
 * back.
 */
#include "keystone/grabber_artnet.h"

#include <GL/glew.h>

#include <algorithm>
#include <exception>

#include <tinyxml.h>
#include <wx/intl.h>

#include "core/gl_state_cache.h"
#include "core/logging.h"
#include "io/io_dmx.h"
#include "keystone/grabber_pixel_values.h"
#include "keystone/grabber_settings_dialogs.h"
#include "media/globalmediacache.h"

void zvr_upload_preview(uint32_t& preview, int32_t w, int32_t h, const uint8_t* rgba) {
  preview = zvr_globalmediacache::get_pooled_texture(static_cast<uint32_t>(w), static_cast<uint32_t>(h),
                                                     pooled_texture::tag_one_frame, pooled_texture::kind_uncompressed,
                                                     GL_BGRA);
  glBindTexture(GL_TEXTURE_2D, preview);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  // Alignment 1 makes GL take the rows without padding, so `rgba` must hold w * h * 4 bytes; with
  // 8, a 3-pixel row would be read as 16 bytes instead of 12.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  glBindTexture(GL_TEXTURE_2D, 0);
}

zvr_keystone2grabber_artnet::zvr_keystone2grabber_artnet() : zvr_keystone2grabber_colour(keystone_grabber_artnet) {
  element_name = wxGetTranslation("Art-Net Grabber");
}

zvr_keystone2grabber_artnet::~zvr_keystone2grabber_artnet() = default;

void zvr_keystone2grabber_artnet::before_draw_and_render() {
  std::vector<uint8_t> rgba;
  const std::size_t pixels = grab_corrected(rgba);
  if (pixels == 0) return;

  std::vector<uint8_t> out;
  if (!patch.empty()) {
    // A patch entry outside the grab or the output drops the table: the
    // output type applies from the next frame on.
    if (!patch.apply(rgba.data(), rgba.size(), out)) patch.clear();
  } else {
    out = grabber_pack_output(rgba.data(), pixels, output_type);
  }
  // Bytes that would spill past the last universe would go out as universe 0 again.
  const std::size_t room =
      static_cast<std::size_t>(max_universe - universe_start + 1) * dmx_channels - static_cast<std::size_t>(dmx_offset);
  // With universe_start 255 and offset 10 the room is one universe less 10 bytes. The offset must
  // stay below dmx_channels and the start within max_universe, or the unsigned subtraction would
  // wrap. The log entry appears once until apply_settings clears the flag, as this runs for every
  // frame; the cut itself happens each time.
  if (out.size() > room) {
    if (!spill_reported_)
      log_error(wxString::Format("G005: Art-Net grabber output of %d bytes cut at universe %d", static_cast<int>(out.size()),
                                 max_universe));
    spill_reported_ = true;
    out.resize(room);
  }
  // Copied before the move below takes the bytes out of `out`, and kept even when there is no
  // device to send them.
  last_output_ = out;
  zvr_iodmx* device = zvr_iodmx_instance();
  if (!device || out.empty()) return;
  t_artnet_send_request request;
  request.universe = universe_start;
  request.first_channel = dmx_offset;
  request.data = std::move(out);
  device->request_artnet_send(std::move(request));
}

bool zvr_keystone2grabber_artnet::apply_settings(const t_artnet_grabber_settings& s) {
  // The checks come before any assignment, so refused values leave the grabber as it was. A side
  // of 0 clears the grab size but keeps offset, universe and type.
  if (s.universe < 0 || s.universe > max_universe || s.offset < 0 || s.offset > 100 || s.output_type < 0 ||
      s.output_type > 2) {
    log_error(wxString::Format("G004: Art-Net universe %d, offset %d or output type %d refused (universes 0 to %d)",
                               s.universe, s.offset, s.output_type, max_universe));
    return false;
  }
  if (s.width <= 0 || s.height <= 0) {
    set_grab_size(0, 0);
    return false;
  }
  dmx_offset = s.offset;
  universe_start = s.universe;
  output_type = s.output_type;
  spill_reported_ = false;
  set_grab_size(s.width, s.height);
  // Has to follow set_grab_size, since the name is built from the size read back, for example
  // "Art-Net Grabber / 16x16, RGB, Universe 0, Offset 0".
  rename();
  return true;
}

void zvr_keystone2grabber_artnet::rename() {
  const auto [w, h] = get_grab_size();
  const char* types[3] = {"RGB", "RGBW", "RGB SUM"};
  element_name = wxGetTranslation("Art-Net Grabber") + wxString::Format(" / %dx%d, ", w, h) +
                 wxGetTranslation(types[std::clamp(output_type, 0, 2)]) + ", " + wxGetTranslation("Universe") +
                 wxString::Format(" %d, ", universe_start) + wxGetTranslation("Offset") +
                 wxString::Format(" %d", dmx_offset);
}

bool zvr_keystone2grabber_artnet::show_settings_dialog() {
  t_artnet_grabber_settings s;
  if (!zvr_run_artnet_grabber_dialog(s)) return false;
  // Tested here first, so a size of 0 clears the grab without the range check in apply_settings
  // logging G004.
  if (s.width <= 0 || s.height <= 0) {
    set_grab_size(0, 0);
    return false;
  }
  return apply_settings(s);
}

void zvr_keystone2grabber_artnet::set_patch(std::unique_ptr<TiXmlElement> element) {
  // A file without a patch leaves the grabber with the one it had.
  if (!element) return;
  patch_element = std::move(element);
  patch_readfile();
}

void zvr_keystone2grabber_artnet::patch_readfile() {
  const auto [w, h] = get_grab_size();
  patch.read(patch_element.get(), w, h);
}

void zvr_keystone2grabber_artnet::save_xml(TiXmlElement* parent) {
  if (!parent) return;
  const auto [w, h] = get_grab_size();
  TiXmlElement e("Keystone2Grabber_ARTNET");
  e.SetAttribute("dmx_offset", dmx_offset);
  e.SetAttribute("artnet_universe_start_value", universe_start);
  e.SetAttribute("artnet_output_type", output_type);
  e.SetAttribute("size_x", w);
  e.SetAttribute("size_y", h);
  colour_matrix.save_xml(&e);
  zvr_keystone2element::save_xml(&e);
  // TinyXML's InsertEndChild stores a clone: the grabber keeps its own patch element, and the
  // local `e` has to be complete before it goes into the parent.
  if (patch_element) e.InsertEndChild(*patch_element);
  parent->InsertEndChild(e);
}

void zvr_keystone2grabber_artnet::load_xml(const TiXmlElement* element, int32_t offset) {
  if (!element) return;
  try {
    int32_t v = 0;
    if (read_int(*element, "dmx_offset", v)) {
      if (v >= 0 && v < dmx_channels) dmx_offset = v;
      else log_error(wxString::Format("G004: Art-Net offset %d refused, kept at %d", v, dmx_offset));
    }
    if (read_int(*element, "artnet_universe_start_value", v)) {
      if (v >= 0 && v <= max_universe) universe_start = v;
      else log_error(wxString::Format("G004: Art-Net universe %d refused, kept at %d", v, universe_start));
    }
    if (read_int(*element, "artnet_output_type", v)) output_type = v;
    if (const TiXmlElement* own = element->FirstChildElement("Keystone2Element"))
      zvr_keystone2element::load_xml(own, offset);
    if (const TiXmlElement* m = element->FirstChildElement("ColorMatrixControl")) colour_matrix.load_xml(m, offset);
    // The size is tested as a 64-bit product, because 70000 x 70000 would overflow 32 bits.
    // Exactly 4096 x 4096 is still accepted.
    int32_t w = 0, h = 0;
    read_int(*element, "size_x", w);
    read_int(*element, "size_y", h);
    // A grab of more pixels than a grabber can send is a broken file.
    if (w < 0 || h < 0 || static_cast<int64_t>(w) * h > 4096 * 4096) {
      log_error(wxString::Format("G006: Art-Net grab size %d x %d refused", w, h));
      w = h = 0;
    }
    // Comes before set_patch, which lays out the table for the grab size in force at that moment.
    set_grab_size(w, h);
    if (const TiXmlElement* p = element->FirstChildElement("Zorvander_ARTNETPatch"))
      set_patch(std::make_unique<TiXmlElement>(*p));
  } catch (const std::exception& e) {
    log_error(e.what());
  } catch (...) {
    log_error("LS002: Cannot load keystone element. Possibly corrupted file.");
  }
}
