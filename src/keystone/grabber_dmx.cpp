/*
 * Turns the corrected grab into DMX channel values once a frame and stores the grabber's settings
 * as XML. before_draw_and_render fetches the pixels and passes them to write_channels, which walks
 * the fixture's sub-fixtures and their channels in step with a running channel number. Loading
 * normally takes the grab size from the fixture's matrix, so the fixture has to be read before the
 * size is worked out.
 */
#include "keystone/grabber_dmx.h"

#include <exception>
#include <vector>

#include <tinyxml.h>
#include <wx/intl.h>

#include "core/logging.h"
#include "io/io_dmx.h"
#include "keystone/grabber_pixel_values.h"

namespace {

constexpr int32_t max_fixture_side = 100;

}  // namespace

zvr_keystone2grabber_dmx::zvr_keystone2grabber_dmx() : zvr_keystone2grabber_colour(keystone_grabber_dmx) {
  element_name = wxGetTranslation("DMX Grabber");
  set_grab_size(1, 1);
}

void zvr_keystone2grabber_dmx::before_draw_and_render() {
  std::vector<uint8_t> rgba;
  const std::size_t pixels = grab_corrected(rgba);
  // The grab above runs for a preview-only grabber too; only the write to the device is skipped.
  if (pixels == 0 || dmx_sendtype == 1) return;
  write_channels(rgba.data(), pixels);
}

void zvr_keystone2grabber_dmx::write_channels(const uint8_t* rgba, std::size_t pixels) {
  zvr_iodmx* device = zvr_iodmx_instance();
  if (!device || pixels == 0 || fixture.subfixtures.empty()) return;
  // The count last reported is remembered because this runs every frame; the error comes again
  // once the layout has a different number of surplus sub-fixtures.
  if (fixture.subfixtures.size() > pixels && reported_layout_ != fixture.subfixtures.size()) {
    reported_layout_ = fixture.subfixtures.size();
    log_error(wxString::Format("G007: DMX fixture has %d sub-fixtures for %d grabbed pixels; the rest send nothing",
                               static_cast<int>(fixture.subfixtures.size()), static_cast<int>(pixels)));
  }
  int32_t channel = dmx_start_value;
  for (std::size_t k = 0; k < fixture.subfixtures.size() && k < pixels; ++k) {
    const uint8_t* p = rgba + 4 * k;
    for (const zvr_fixturechannel& c : fixture.subfixtures[k].channels) {
      // Channels past the universe are not sent; the layout dialog warns of them.
      if (channel < 0 || channel >= dmx_channels) return;
      if (const auto v = grabber_dmx_channel_value(c.name, c.value_type, p[0], p[1], p[2]))
        device->set_output_channel(0, channel, *v);
      // Counts on even when the channel got no value, so later channels keep their place: from
      // start 10, a three-channel sub-fixture takes 10 to 12 and the next one begins at 13.
      ++channel;
    }
  }
}

void zvr_keystone2grabber_dmx::save_xml(TiXmlElement* parent) {
  if (!parent) return;
  const auto [w, h] = get_grab_size();
  TiXmlElement e("Keystone2Grabber_DMX");
  e.SetAttribute("dmx_start_value", dmx_start_value);
  e.SetAttribute("dmx_sendtype", dmx_sendtype);
  e.SetAttribute("size_x", w);
  e.SetAttribute("size_y", h);
  fixture.write_xml(e);
  colour_matrix.save_xml(&e);
  zvr_keystone2element::save_xml(&e);
  // TinyXML inserts a copy here, so the attributes and children have to be complete by now.
  parent->InsertEndChild(e);
}

void zvr_keystone2grabber_dmx::load_xml(const TiXmlElement* element, int32_t offset) {
  if (!element) return;
  try {
    int32_t start = dmx_start_value;
    if (read_int(*element, "dmx_start_value", start)) {
      // Read once here, the channel is written every frame.
      if (start >= 0 && start < dmx_channels) dmx_start_value = start;
      else log_error(wxString::Format("G009: DMX start channel %d refused (0 to %d), kept at %d", start, dmx_channels - 1,
                                      dmx_start_value));
    }
    read_int(*element, "dmx_sendtype", dmx_sendtype);
    if (const TiXmlElement* own = element->FirstChildElement("Keystone2Element"))
      zvr_keystone2element::load_xml(own, offset);
    if (const TiXmlElement* f = element->FirstChildElement("ZVR_DMX_Fixture")) fixture.read_xml(*f);
    if (const TiXmlElement* m = element->FirstChildElement("ColorMatrixControl")) colour_matrix.load_xml(m, offset);
    // A sending grabber takes one pixel per matrix cell; with send type 1 the saved size counts
    // instead, starting from 0 x 0.
    int32_t w = fixture.matrix_width, h = fixture.matrix_height;
    if (dmx_sendtype == 1) {
      w = h = 0;
      read_int(*element, "size_x", w);
      read_int(*element, "size_y", h);
    }
    // Beyond what the dialog makes is a broken file, not a grab to allocate.
    if (w < 0 || h < 0 || w > max_fixture_side * 41 || h > max_fixture_side * 41) {
      // The limit is 4100 a side; the refused grabber is kept, with an empty size.
      log_error(wxString::Format("G006: DMX grab size %d x %d refused", w, h));
      w = h = 0;
    }
    set_grab_size(w, h);
  } catch (const std::exception& e) {
    log_error(e.what());
  } catch (...) {
    log_error("LS002: Cannot load keystone element. Possibly corrupted file.");
  }
}
