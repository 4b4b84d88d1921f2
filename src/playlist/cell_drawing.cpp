// One cell as the grid shows it: its colour, label, highlight, progress,
// decoder mark, rehearsal markers and hover outline.
#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include <wx/intl.h>

#include "clips/clip.h"
#include "preload/preload_bank.h"
#include "preload/preload_clip.h"
#include "controls/control_drawing.h"
#include "core/flat_shapes.h"
#include "core/float_compare.h"
#include "core/gl_state_cache.h"
#include "core/matrix_stack.h"
#include "core/process_state.h"
#include "io/io_timer.h"
#include "media/cached_media.h"
#include "playlist/playlist.h"
#include "playlist/playlist_container.h"
#include "playlist/playlist_item.h"

namespace {

constexpr t_color4f selection_blue{0.2f, 0.4f, 1.0f, 0.5f};
constexpr t_color4f edited_orange{1.0f, 161.0f / 255.0f, 0.0f, 1.0f};  // also the rehearsal markers
constexpr t_color4f label_background{0.0f, 0.0f, 0.0f, 0.0f};
constexpr t_color4f progress_yellow{1.0f, 1.0f, 0.0f, 1.0f};
constexpr t_color4f decoders_ready{0.0f, 1.0f, 0.0f, 1.0f};
constexpr t_color4f decoders_not_ready{0.6f, 0.0f, 0.0f, 1.0f};
constexpr t_color4f hover_grey{0.75f, 0.75f, 0.75f, 1.0f};
constexpr t_color4f empty_cell_grey{0.45f, 0.45f, 0.45f, 1.0f};

const char* const type_names[] = {"Fade Clip",      "Auto step",      "Clear Clip",     "IO Command",
                                  "Load Keystone",  "Time Condition", "Date Condition", "Send DMX",
                                  "Send MIDI",      "Timeline",       "Stop Timeline"};

bool same_colour(const t_color4f& a, const t_color4f& b) {
  return fp_eq(a.r, b.r) && fp_eq(a.g, b.g) && fp_eq(a.b, b.b) && fp_eq(a.a, b.a);
}

// The preload clip of the cell's place; null outside the bank or without a bank.
zvr_preloadclip* preload_clip_of(int32_t preload_index) {
  if (!zvr_preloadbank::instance) return nullptr;
  return zvr_preloadbank::instance->get_clip(preload_index - 1).get();
}

// A whole number of ms within the int range.
int32_t whole_ms(double ms) {
  if (std::isnan(ms) || ms <= 0.0) return 0;
  return static_cast<int32_t>(std::min(ms, static_cast<double>(std::numeric_limits<int32_t>::max())));
}

bool has_condition(const zvr_widget& w, int32_t code) {
  if (!w.conditions) return false;
  return std::any_of(w.conditions->begin(), w.conditions->end(),
                     [code](const t_condition_entry& e) { return e.child_index == code; });
}

// Elapsed share of a wait of `duration` ms begun at `start`; a wait of no
// length is over at once.
double elapsed_share(int32_t now, int32_t start, double factor, int32_t duration) {
  if (duration <= 0) return 1.0;
  return (static_cast<double>(now) - start) * factor / duration;
}

// Edge lines off for one drawing pass, back on every way out.
class marker_pause {
 public:
  explicit marker_pause(zvr_widget& w) : w_(w), sides_(w.marker_sides) { w_.marker_sides = 0; }
  ~marker_pause() { w_.marker_sides = sides_; }
  marker_pause(const marker_pause&) = delete;
  marker_pause& operator=(const marker_pause&) = delete;

 private:
  zvr_widget& w_;
  const int32_t sides_;
};

}  // namespace

void zvr_playlistitem::draw_cell() {
  const int32_t now = frame_time_ms.load();

  // 1. Base colour: odd columns a shade darker, pulsing while a condition waits.
  t_color4f c = CellColor;
  if (column % 2 != 0) c = {c.r * 0.95f, c.g * 0.95f, c.b * 0.95f, c.a * 0.95f};
  if (conditions && !conditions->empty()) {
    const float v = static_cast<float>(((now % 1000) - 500) * 0.001 * 0.3);
    c = {c.r + v, c.g + v, c.b + v, c.a};
  }
  gl_set_color(c);

  // 2. Background, pick entry and this frame's screen rectangle.
  zvr_button::draw();

  // 3. Nothing more for a cell outside its container's rectangle.
  if (container) {
    const t_rect4f& a = screen_rect;
    const t_rect4f& b = container->screen_rect;
    if (a.x1 > b.x2 || a.x2 < b.x1 || a.y1 > b.y2 || a.y2 < b.y1) return;
    const float w = std::min(a.x2, b.x2) - std::max(a.x1, b.x1);
    const float h = std::min(a.y2, b.y2) - std::max(a.y1, b.y1);
    if (fp_eq(w, 0.0f) && fp_eq(h, 0.0f)) return;
  }

  // 4. Label.
  zvr_preloadclip* const preload = preload_clip_of(PreloadIndex);
  if (!CellText.empty()) {
    text = CellText;
  } else if (Type == playlistitem_trigger && PreloadTriggerTextOrMedia == "media") {
    wxString shown;
    text = (preload && preload->get_display_text(shown)) ? shown : wxGetTranslation("Trigger Clip");
    if (preload && RehearsalInTime == playlistitem_unset && RehearsalOutTime == playlistitem_unset) {
      RehearsalInTime = 0;
      RehearsalOutTime = whole_ms(playlistitem_clip_length_ms(*preload));
    }
  } else if (Type == playlistitem_trigger) {
    text = PreloadTitleTextString.empty() ? wxGetTranslation("Trigger Text") : PreloadTitleTextString;
  } else if (Type >= playlistitem_fade && Type <= playlistitem_stop_timeline) {
    text = wxGetTranslation(type_names[Type - playlistitem_fade]);
  }

  // The lifts below are taken back on every way out.
  z_offset_scope lift;
  const float x1 = box.x1, y1 = box.y1, x2 = box.x2, y2 = box.y2;
  const float box_w = x2 - x1;

  // 5. Selection, edited-cell and drop-target highlight.
  lift.step(0.01f);
  if (container) {
    const auto contains = [this](const zvr_playlistitem* p) {
      return p && std::any_of(container->selection.begin(), container->selection.end(),
                              [p](const zvr_wptr<zvr_playlistitem>& e) { return e.get() == p; });
    };
    const bool selected = contains(this);
    const bool edited = container->edited_cell.get() == this;
    const zvr_playlistitem* offset_cell =
        container->get_item(column - container->drag_offset[0], cue - container->drag_offset[1]).get();
    const bool offset_selected = contains(offset_cell);
    const bool offset_edited = offset_cell && container->edited_cell.get() == offset_cell;
    if ((selected || edited || offset_selected || offset_edited) && (offset_selected || !selected)) {
      float top = y2;
      if (edited) {
        gl_set_color(edited_orange);
        if (!same_colour(CellColor, empty_cell_grey)) top = y1 + (y2 - y1) * 0.5f;
      } else {
        gl_set_color(selection_blue);
      }
      fill_rect(x1, y1, x2, top);
    }
  }

  // 6. The label over a transparent background. The edge lines were drawn
  // with the background; a second pass would darken them twice.
  {
    const marker_pause no_markers(*this);
    gl_set_color(label_background);
    zvr_textbutton::draw();
  }

  // 7. Progress of the running action.
  const float t = 0.1f * (y2 - y1);
  lift.step(0.01f);
  const double factor = zvr_iotimer::warp_factor();
  double p = 0.0;
  switch (Type) {
    case playlistitem_fade:
    case playlistitem_auto_step:
      if (timer_start >= 1) p = elapsed_share(now, timer_start, factor, FadeTargetTime);
      break;
    case playlistitem_timeline:
      if (timer_start < 1) break;
      if (stop_start < 0) {
        p = elapsed_share(now, timer_start, factor, TimelineDuration);
        if (TimelineLoop && TimelineDuration > 0) p = std::fmod(p, 1.0);
      } else {
        p = (static_cast<double>(now) - stop_start) * factor * 0.001 +
            elapsed_share(stop_start, timer_start, factor, TimelineDuration);
      }
      break;
    case playlistitem_trigger: {
      if (const zvr_wptr<zvr_clip> clip = running_clip()) {
        p = clip->position;
      } else if (preload && preload->media && preload->media->supports_preload()) {
        gl_set_color(preload->media->preloaded_count() > 0 ? decoders_ready : decoders_not_ready);
        const float screen_w = screen_rect.x2 - screen_rect.x1;
        const float strip = screen_w > 0.0f ? 2.0f * box_w / screen_w : 0.0f;
        fill_rect(x1, y1, x1 + strip, y2);
      }
      if (has_condition(*this, cue_start_delay)) p = 0.1;
      break;
    }
    default:
      break;
  }
  if (p > 0.0) {
    gl_set_color(progress_yellow);
    fill_rect(0.0f, 0.0f, static_cast<float>(std::min(p, 1.0)) * box_w, t);
  }

  // 8. Rehearsal markers. A clip without a length has no place for them and
  // keeps the times it has: cutting them to 0 would lose the operator's range.
  lift.step(0.01f);
  const zvr_playlist* playlist = owning_playlist();
  if (playlist && playlist->rehearsal_switch.getValue() > 0.5f && preload) {
    const double d = playlistitem_clip_length_ms(*preload);
    if (d > 0.0) {
      RehearsalInTime = static_cast<int32_t>(std::min(static_cast<double>(RehearsalInTime), d));
      RehearsalOutTime = static_cast<int32_t>(std::min(static_cast<double>(RehearsalOutTime), d));
      gl_set_color(edited_orange);
      for (const int32_t time : {RehearsalInTime, RehearsalOutTime}) {
        if (time < 0) continue;  // unset: no marker left of the cell
        modelview_scope marker;
        matrix_translate(static_cast<float>(time / d) * box_w, 0.0f, 0.0f);
        fill_rect(-t, y1, t, y2);
      }
    }
  }

  // 9. Hover outline until the pointer has left the cell.
  if (hover_outline) {
    const capability_scope no_depth(GL_DEPTH_TEST, false);
    gl_set_color(hover_grey);
    draw_outline();
    if (get_hover_time() == 0) hover_outline = false;
  }
  // 10. The lifts go back with `lift`.
}
