#include "clips/clip.h"
#include "clips/clip_card_colours.h"
#include "controls/control_drawing.h"
#include "core/matrix_stack.h"
#include "effects/effect_base.h"
#include "effects/effect_manager.h"

namespace {

// The panel's interior clipping, undone on every way out (an effect slot
// beyond the choices raises while the page is drawn).
class panel_clip_scope {
 public:
  explicit panel_clip_scope(zvr_panel& panel) : panel_(panel) { panel_.begin_clip(); }
  ~panel_clip_scope() { panel_.end_clip(); }
  panel_clip_scope(const panel_clip_scope&) = delete;
  panel_clip_scope& operator=(const panel_clip_scope&) = delete;

 private:
  zvr_panel& panel_;
};

// Parameters of the effect, 0 for one that does not load; asked for every row.
std::size_t parameter_count(const wxString& effect) {
  if (!g_effectmanager || !g_effectmanager->load_effect(effect)) return 0;
  const zvr_effectbase* found = g_effectmanager->find(effect);
  return found ? found->parameter_count() : 0;
}

}  // namespace

void zvr_clip::draw_settings_panel() {
  modelview_scope keep;
  matrix_translate(transX, transY, 0.0f);
  matrix_scale(scale, scale, 1.0f);
  // The panel starts at the card's right edge.
  matrix_translate(box.x2, box.y1, 0.0f);
  draw_settings_panel_here();
}

void zvr_clip::draw_settings_panel_here() {
  modelview_scope keep;
  z_offset_scope z;
  gl_set_color(clip_card_colours::body);
  settings_panel.draw();
  if (!settings_panel_built) return;

  const panel_clip_scope clip(settings_panel);
  // A scroll bar at 1 shows the top; lower values move the content up by up to 15 units.
  const float v = settings_panel.scrollbar.getValue();
  matrix_translate(0.0f, (1.0f - v) * 15.0f + (settings_panel.box.y2 - 0.1875f), 0.0f);
  // Tabs and page at 0.625: the page's controls (14 units) fit the widest panel.
  matrix_scale(0.625f, 0.625f, 1.0f);
  zvr_textbutton& media_tab = *media_tab_button;
  {
    modelview_scope tabs;
    zvr_textbutton& effects_tab = *effects_tab_button;
    matrix_translate(0.0f, -media_tab.get_height(), 0.02f);
    gl_set_color(active_tab == 21 ? clip_card_colours::active : clip_card_colours::control);
    media_tab.draw();
    matrix_translate(media_tab.get_width(), 0.0f, 0.0f);
    gl_set_color(active_tab == 22 ? clip_card_colours::active : clip_card_colours::control);
    effects_tab.draw();
  }
  // The page starts below the tab row, so the tabs stay whole and clickable.
  matrix_translate(0.0f, -(0.1875f + media_tab.get_height()), 0.0f);
  z.step(0.01f);

  if (active_tab == 21) {
    draw_media_page();
    return;
  }
  if (active_tab != 22 || effect_slot_buttons.empty()) return;

  // The effects page: a row per slot, then the active slot's parameters in a
  // column right of the slot buttons.
  const float w0 = effect_slot_buttons.front()->get_width();
  for (std::size_t i = 0; i < effect_slot_buttons.size(); ++i) {
    zvr_textbutton& slot = *effect_slot_buttons[i];
    gl_set_color(static_cast<int32_t>(i) == active_effect_slot ? clip_card_colours::active
                                                               : clip_card_colours::control);
    matrix_translate(0.0f, -(0.1875f + slot.get_height()), 0.0f);
    slot.draw();
    zvr_choice2& choice = *effect_choices.at(i);
    {
      modelview_scope beside;
      matrix_translate(w0, 0.0f, 0.0f);
      choice.draw();
    }
    // The open list is the last thing drawn.
    if (choice.open) return;
  }

  const wxString effect = effect_choices.at(static_cast<std::size_t>(active_effect_slot))->shown_text.text;
  modelview_scope column;
  matrix_translate(w0, 0.0f, 0.0f);
  const zvr_wptr<zvr_widget> self(this);
  for (std::size_t n = 0; n < parameter_count(effect); ++n) {
    zvr_widget& parameter = *g_effectmanager->get_parameter_widget(effect, self, static_cast<int32_t>(n));
    matrix_translate(0.0f, -(0.1875f + parameter.get_height()), 0.0f);
    parameter.draw();
  }
}
