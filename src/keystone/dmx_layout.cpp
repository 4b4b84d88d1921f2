/*
 * Converts between the few numbers of a layout and a full fixture, and draws a layout onto the 512
 * cells of a universe. The value types and channel names that building writes are what reading
 * back relies on, so the two must change together.
 */
#include "keystone/dmx_layout.h"

namespace {

const char* pixel_name(int32_t grab_type) { return grab_type == 1 ? "rgbw" : grab_type == 2 ? "rgb_sum" : "rgb"; }

}  // namespace

// Replaces the size, the start channel and the sub-fixtures; the other fields stay. A width or
// height of 0 leaves no sub-fixtures.
void zvr_build_fixture(const t_dmx_layout& layout, zvr_fixture& fixture) {
  fixture.subfixtures.clear();
  fixture.matrix_width = layout.width;
  fixture.matrix_height = layout.height;
  fixture.dmx_start = layout.start;
  const int32_t n = layout.pixel_channels();
  const int64_t pixels = static_cast<int64_t>(layout.width) * layout.height;
  for (int64_t k = 0; k < pixels; ++k) {
    zvr_subfixture s;
    for (int32_t j = 0; j < layout.before + n + layout.after; ++j) {
      zvr_fixturechannel c;
      if (j < layout.before) {
        c.name = "pre";
      } else if (j < layout.before + n) {
        c.name = pixel_name(layout.grab_type);
        // Counts colours from 1: with 2 channels before and RGBW, j 2 to 5 gives 1 to 4. The sum
        // is the mean, 5.
        c.value_type = layout.grab_type == 2 ? 5 : j - layout.before + 1;
      } else {
        c.name = "post";
      }
      s.channels.push_back(c);
    }
    fixture.subfixtures.push_back(std::move(s));
  }
}

// Judges by the first sub-fixture alone. Channels with value types 0, 0, 1, 2, 3, 0 give before 2
// and after 1.
bool zvr_layout_of_fixture(const zvr_fixture& fixture, t_dmx_layout& layout) {
  if (fixture.subfixtures.empty() || fixture.subfixtures[0].channels.empty()) return false;
  layout.width = fixture.matrix_width;
  layout.height = fixture.matrix_height;
  layout.start = fixture.dmx_start;
  layout.before = layout.after = 0;
  bool reached = false;
  const auto& channels = fixture.subfixtures[0].channels;
  for (const zvr_fixturechannel& c : channels) {
    if (c.value_type != 0) reached = true;
    else if (reached) ++layout.after;
    else ++layout.before;
  }
  // Without any pixel channel there is nothing to tell the type by: RGB.
  const wxString name = static_cast<std::size_t>(layout.before) < channels.size() ? channels[layout.before].name : "";
  // Names other than these two read as RGB.
  layout.grab_type = name == "rgb_sum" ? 2 : name == "rgbw" ? 1 : 0;
  if (!reached) layout.after = 0;
  return true;
}

bool zvr_dmx_preview(const t_dmx_layout& layout, t_dmx_preview& cells) {
  for (std::size_t i = 0; i < cells.size(); ++i) cells[i] = t_dmx_preview_cell{{{250, 250, 250}}, wxString::Format("%d", static_cast<int>(i) + 1), false};
  // 13 x 13 RGB pixels need 507 channels and fit; 14 x 13 need 546 and do not.
  if (layout.channel_count() > 512) return false;
  int64_t c = layout.start;
  const auto mark = [&](std::array<uint8_t, 3> colour, const wxString& text) {
    // From start 510 the marks go to cells 510, 511, 0. With at most 512 channels none is marked
    // twice.
    t_dmx_preview_cell& cell = cells[static_cast<std::size_t>(c % 512)];
    cell.background = colour;
    cell.text = text;
    cell.marked = true;
    ++c;
  };
  const char* rgbw[4] = {"r", "g", "b", "w"};
  for (int64_t k = 0; k < static_cast<int64_t>(layout.width) * layout.height; ++k) {
    // "<" opens the channels before a pixel and ">" closes those after it.
    for (int32_t j = 0; j < layout.before; ++j) mark({{0, 150, 0}}, j == 0 ? "<" : "-");
    for (int32_t j = 0; j < layout.pixel_channels(); ++j) {
      if (layout.grab_type == 0) mark({{128, 0, 0}}, rgbw[j]);
      else if (layout.grab_type == 1) mark({{255, 128, 64}}, rgbw[j]);
      else mark({{255, 201, 14}}, "s");
    }
    for (int32_t j = 0; j < layout.after; ++j) mark({{0, 100, 0}}, j == layout.after - 1 ? ">" : "-");
  }
  return true;
}
