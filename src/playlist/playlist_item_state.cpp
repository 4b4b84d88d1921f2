#include "playlist/playlist_item_state.h"

#include <wx/intl.h>

// Zeroes and empty texts; the cell's reset gives the values a new cell shows.
// The date stays invalid (unset) until a reset stamps the moment.
zvr_playlistitem_state::zvr_playlistitem_state() : timeline_spline_xml("timeline_spline_xml") {}

bool playlistitem_type_color(int32_t type, t_color4f& color) {
  struct t_rgb {
    float r, g, b;
  };
  // Byte values over 255, except the grey of an empty cell.
  static constexpr t_rgb bytes[] = {
      {0.0f, 0.0f, 0.0f},  // 0: grey, below
      {46, 204, 113},  {39, 174, 96},  {26, 188, 156}, {22, 160, 133}, {52, 152, 219}, {41, 128, 185},
      {155, 89, 182},  {142, 68, 173}, {52, 73, 94},   {44, 62, 80},   {0, 64, 128},   {0, 64, 168},
  };
  if (type < 0 || type > playlistitem_stop_timeline) return false;
  if (type == playlistitem_empty) {
    color = t_color4f{0.45f, 0.45f, 0.45f, 1.0f};
    return true;
  }
  const t_rgb& c = bytes[type];
  color = t_color4f{c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, 1.0f};
  return true;
}
