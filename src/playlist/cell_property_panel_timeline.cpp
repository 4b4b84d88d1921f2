// The property editor's part for timeline cells: the settings panel on the
// left, whose width the operator drags, and the curve beside it.
#include <wx/intl.h>

#include "controls/control_drawing.h"
#include "controls/dropdown_choice.h"
#include "controls/integer_control.h"
#include "controls/panel.h"
#include "controls/skinned_buttons.h"
#include "controls/spline_control.h"
#include "controls/text_buttons.h"
#include "core/matrix_stack.h"
#include "playlist/cell_property_editor.h"
#include "playlist/cell_property_panel.h"
#include "playlist/playlist_item.h"

namespace {

using ed = zvr_cellpropertyeditor;
using namespace zvr_cellpropertypanel;

// The build leaves the panel's right edge at 1 before widening it; dragged
// back there (or narrower) the panel shows no rows.
constexpr float folded_right_edge = 1.0f;

// Restores the scissor state the panel's clip saved, also on an error path.
class panel_clip {
 public:
  explicit panel_clip(zvr_panel& panel) : panel_(panel) { panel_.begin_clip(); }
  ~panel_clip() { panel_.end_clip(); }
  panel_clip(const panel_clip&) = delete;
  panel_clip& operator=(const panel_clip&) = delete;

 private:
  zvr_panel& panel_;
};

}  // namespace

void zvr_playlistitem::draw_timeline_properties() {
  const float W = get_width(), H = get_height();
  zvr_panel& panel = *ed::timeline_panel;
  zvr_editabletextbutton& receiver = *ed::timeline_receiver_button;
  zvr_choice& loop = *ed::timeline_loop_toggle;
  zvr_intcontrol& duration = *ed::timeline_duration_control;
  const float P = panel.get_width();
  const float D = duration.get_width();
  const float R = receiver.get_width();
  const float T = loop.get_width();

  modelview_scope part;
  matrix_translate(0.25f, 0.25f, 0.0f);
  // The panel keeps its width and reaches up to the editor's top.
  panel.set_y2(H - 0.5f);
  draw_control(panel);

  if (panel.box.x2 > folded_right_edge + 1e-4f) {
    modelview_scope rows;
    matrix_translate(0.0f, 0.0f, 0.01f);
    matrix_translate(0.0f, H - 0.5f, 0.0f);
    const panel_clip clip(panel);
    const auto row = [this, W, D](const char* label_text, zvr_widget& control) {
      matrix_translate(0.0f, -control.get_height(), 0.0f);
      modelview_scope r;
      draw_property_label(wxGetTranslation(label_text), 0.5f * W - D);
      draw_control(control);
    };
    matrix_translate(0.0f, -receiver.get_height(), 0.0f);
    draw_control(receiver);
    matrix_translate(0.0f, -loop.get_height(), 0.0f);
    {
      modelview_scope r;
      draw_property_label(wxGetTranslation("Timeline loop"), R - T);
      loop.marker_sides = 4;
      draw_control(loop);
    }
    row("Duration", duration);
    zvr_choice2& stop = *ed::timeline_stop_behaviour_choice;
    row("Stop behaviour", stop);
    // The open list covers the row below it.
    if (!stop.open) row("Loop behaviour", *ed::timeline_loop_behaviour_choice);
  }

  if (zvr_splinecontrol* spline = ed::timeline_spline.get()) {
    spline->set_y2(H - 0.5f);
    spline->set_x2(W - P - 0.75f);
    modelview_scope beside;
    matrix_translate(P + 0.25f, panel.box.y1 - spline->box.y1, 0.0f);
    draw_control(*spline);
  }
}
