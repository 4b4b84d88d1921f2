// What the show editor draws every frame: its own quad, the page shown, the
// tab bar and, in kiosk mode, the overlay above everything.
#include <GL/glew.h>

#include "ui/editor.h"

#include "clips/clip.h"
#include "preload/preload_bank.h"
#include "controls/control_drawing.h"
#include "controls/lower_left_panel.h"
#include "core/config.h"
#include "core/gl_state_cache.h"
#include "core/matrix_stack.h"
#include "core/process_state.h"
#include "core/scissor_state.h"
#include "core/singleton.h"
#include "media/cache_writer.h"
#include "playlist/playlist.h"
#include "show/layer.h"
#include "show/set.h"
#include "show/track_manager.h"
#include "ui/editor_clips.h"
#include "widgets/widget_registry.h"

namespace {

const float k_background[4] = {0.15f, 0.15f, 0.15f, 1.0f};
const float k_inactive_tab[4] = {0.2f, 0.2f, 0.2f, 1.0f};
const float k_header_control[4] = {0.45f, 0.45f, 0.45f, 1.0f};
const float k_header_panel[4] = {0.25f, 0.25f, 0.25f, 1.0f};
const float k_marker_shade[4] = {0.0f, 0.0f, 0.0f, 0.4f};
const float k_audio_row[4] = {0.45f, 0.45f, 0.45f, 1.0f};
const float k_clip_label[4] = {0.25f, 0.25f, 0.25f, 1.0f};
const float k_kiosk_overlay[4] = {1.0f, 0.0f, 0.0f, 0.3f};

void set_colour(const float* c) { gl_set_color(c[0], c[1], c[2], c[3]); }

// A held widget of this type or lower (preload clips, controls), or a clip
// card, that rests on the Preload or Playlist tab opens that page.
constexpr int32_t k_max_carried_type = 54;
constexpr int32_t k_clip_type = 58;
constexpr int32_t k_tab_hover_ms = 2001;

// The collapsed card of a clip carried out of the editor.
constexpr float k_collapsed_scale = 0.3f;

bool shown_only_elsewhere(const zvr_clip& clip) {
  const zvr_trackmanager* manager = zvr_trackmanager::instance;
  if (clip.layers.empty() || !manager) return false;
  for (const zvr_wptr<zvr_layer>& l : clip.layers)
    if (const zvr_layer* layer = l.get())
      if (manager->is_active_track(layer->track)) return false;
  return true;
}

}  // namespace

float zvr_editor::tab_strip_height() const {
  const zvr_linksunten* panel = zvr_get_linksunten();
  const float h = panel ? panel->box.y2 - panel->box.y1 : 0.0f;
  return h > 0.0f ? h : 0.5f;
}

t_rect4f zvr_editor::page_box() const {
  return t_rect4f{box.x1, box.y1 + tab_strip_height(), box.x2, box.y2};
}

void zvr_editor::enter_page_space(float a, float b) const {
  const t_rect4f page = page_box();
  matrix_translate(page.x1, page.y1, 0.0f);
  matrix_scale(page.x2 - page.x1, page.y2 - page.y1, 1.0f);
  matrix_scale(1.0f / a, 1.0f / b, 1.0f);
}

bool zvr_editor::screen_area(t_rect4f& rect) const {
  if (screen_rect.x2 <= screen_rect.x1 || screen_rect.y2 <= screen_rect.y1) return false;
  rect = screen_rect;
  return true;
}

void zvr_editor::refresh_compression_jobs() {
  zvr_compressthread* writer = cache_writer();
  if (!writer) return;
  // Rebuilt when jobs are queued or dropped; the rows follow their progress
  // themselves, and a finished job's row stays, reading "Done", until then.
  uint64_t job_list = 0;
  const t_cachetask_map jobs = writer->job_list(job_list);
  if (job_list == seen_job_list_) return;
  seen_job_list_ = job_list;
  compression_progress.fill_jobs(*writer, jobs);
}

void zvr_editor::draw() {
  // Without a box (not laid out, or taken off by a test) nothing, no picks.
  if (box.x2 <= box.x1 || box.y2 <= box.y1) {
    screen_rect = t_rect4f{0.0f, 0.0f, 0.0f, 0.0f};
    return;
  }
  refresh_compression_jobs();
  // Without jobs the Capture page has no tab button; a start in kiosk mode
  // keeps it all the same.
  if (current_tab == capture_page && !in_kiosk_mode && shown_tab_count() < page_count) switch_tab(live_editor_page);
  modelview_scope keep;
  z_offset_scope z;
  z.step(0.01f);
  set_colour(k_background);
  zvr_widget::draw();
  z.step(0.01f);
  {
    modelview_scope page;
    draw_page(current_tab);
  }
  if (current_tab != live_editor_page) {
    z.step(0.01f);
    draw_carried_card();
  }
  z.step(0.01f);
  draw_tab_bar();
  z.step(0.01f);
  draw_kiosk_overlay();
}

void zvr_editor::draw_page(int32_t page) {
  zvr_scissorstate saved;
  switch (page) {
    case preload_page:
      if (zvr_widget* bank = bank_.get()) {
        const t_rect4f area = page_box();
        bank->set_box(area.x1, area.y1, area.x2, area.y2);
        push_scissor(saved, screen_rect.x1, screen_rect.y1, screen_rect.x2, screen_rect.y2);
        bank->draw();
        pop_scissor(saved);
      }
      break;
    case playlist_page:
      if (zvr_widget* playlist = playlist_.get()) {
        enter_page_space(30.0f, 30.0f);
        playlist->set_box(0.0f, 0.0f, 30.0f, 30.0f);
        push_scissor(saved, screen_rect.x1, screen_rect.y1, screen_rect.x2, screen_rect.y2);
        playlist->draw();
        pop_scissor(saved);
      }
      break;
    case live_editor_page:
      draw_live_editor();
      break;
    case keystone_page:
      // The keystone editor's page, once it is part of the program.
      if (links.draw_keystone_page) {
        push_scissor(saved, screen_rect.x1, screen_rect.y1, screen_rect.x2, screen_rect.y2);
        links.draw_keystone_page(page_box());
        pop_scissor(saved);
      }
      break;
    case set_page:
      if (zvr_widget* set = set_.get()) {
        // A row along the top for the button patches are dropped on for
        // the timeline; the set below it.
        const t_rect4f area = page_box();
        const float row = (area.y2 - area.y1) / 30.0f;
        set->set_box(area.x1, area.y1, area.x2, area.y2 - row);
        set->draw();
        modelview_scope top;
        matrix_translate(area.x1, area.y2 - row, 0.01f);
        matrix_scale(row, row, 1.0f);
        set_colour(k_header_control);
        timeline_button.draw();
      }
      break;
    case capture_page:
      enter_page_space(30.0f, 30.0f);
      compression_progress.draw();
      break;
    default:
      break;
  }
}

void zvr_editor::draw_live_editor() {
  modelview_scope keep;
  z_offset_scope z;
  enter_page_space(30.0f, 30.0f);
  z.step(0.02f);
  {
    // The header row along the page's top.
    modelview_scope header;
    z_offset_scope hz;
    matrix_translate(0.0f, 30.0f - header_panel.box.y2, 0.0f);
    set_colour(k_header_panel);
    header_panel.draw();
    header_panel.begin_clip();
    hz.step(0.01f);
    matrix_translate(1.0f, header_panel.box.y1, 0.0f);
    {
      modelview_scope row;
      z_offset_scope rz;
      set_colour(k_header_control);
      active_track_label.draw();
      rz.step(0.01f);
      set_colour(k_marker_shade);
      active_track_label.draw_resize_markers();
      matrix_translate(active_track_label.get_width(), 0.0f, 0.0f);
      set_colour(k_header_control);
      if (active_track_switch.getValue() > 0.5f)
        active_track_switch.zvr_skinnedbutton::draw();
      else
        active_track_switch.zvr_button::draw();
      rz.step(0.01f);
      set_colour(k_marker_shade);
      active_track_switch.draw_resize_markers();
      matrix_translate(active_track_switch.get_width(), 0.0f, 0.0f);
      set_colour(k_header_control);
      new_clip_button.draw();
    }
    matrix_translate(0.0f, 1.0f, 0.0f);
    matrix_scale(5.0f, 5.0f, 1.0f);
    {
      modelview_scope audio;
      draw_audio_row();
    }
    header_panel.end_clip();
  }

  // The clips, below the header, in list order: the last is drawn on top.
  zvr_scissorstate saved;
  push_card_scissor(saved);
  z.step(1.0f);
  const bool active_only = active_track_switch.getValue() > 0.5f;
  for (zvr_clip* clip : zvr_editor_clips_in_order()) {
    if (!clip || (active_only && shown_only_elsewhere(*clip))) continue;
    draw_card(*clip);
    z.step(0.1f);
  }
  pop_scissor(saved);
}

void zvr_editor::push_card_scissor(zvr_scissorstate& saved) const {
  const float header_pixels = (screen_rect.y2 - screen_rect.y1) * header_panel.get_height() / 30.0f;
  // Above the tab bar, so that no card covers a tab or takes its clicks; as
  // wide as the canvas: a card carried onto the layers stays in sight.
  const float editor_h = box.y2 - box.y1;
  const float tab_pixels = editor_h > 0.0f ? (screen_rect.y2 - screen_rect.y1) * tab_strip_height() / editor_h : 0.0f;
  push_scissor(saved, screen_rect.x1, screen_rect.y1 + tab_pixels, static_cast<float>(canvas_width.load()),
               screen_rect.y2 - header_pixels);
}

void zvr_editor::draw_card(zvr_clip& clip) {
  // No layer renders it: it advances here.
  if (clip.layers.empty()) clip.render_frame();
  z_offset_scope cz;
  clip.draw();
  cz.step(0.01f);
  clip.draw_preview();
  if (clip.scale != k_collapsed_scale) {
    cz.step(0.01f);
    clip.draw_controls();
    clip.draw_settings_panel();
    cz.step(0.01f);
    clip.draw_header();
    modelview_scope caption;
    matrix_translate(clip.transX, clip.transY, 0.0f);
    matrix_scale(clip.scale, clip.scale, 1.0f);
    matrix_translate(clip.box.x1, clip.box.y2 - 0.625f, 0.02f);
    matrix_scale(0.625f, 0.625f, 1.0f);
    set_colour(k_clip_label);
    clip.title_button.draw();
  }
  cz.step(0.01f);
  clip.draw_outline();
}

void zvr_editor::draw_carried_card() {
  // A card carried onto a tab opens that page and is still carried there:
  // it stays drawn under the pointer, over the page, until it is let go.
  zvr_clip* carried = g_widgetregistry ? dynamic_cast<zvr_clip*>(g_widgetregistry->active_widget.get()) : nullptr;
  if (!carried) return;
  bool listed = false;
  for (zvr_clip* clip : zvr_editor_clips_in_order()) listed = listed || clip == carried;
  if (!listed) return;
  modelview_scope keep;
  z_offset_scope z;
  enter_page_space(30.0f, 30.0f);
  z.step(1.02f);
  zvr_scissorstate saved;
  push_card_scissor(saved);
  draw_card(*carried);
  pop_scissor(saved);
}

void zvr_editor::draw_audio_row() {
  zvr_linksunten* panel = zvr_get_linksunten();
  if (!panel) return;
  panel->beat_slider.set_box(0.0f, 0.0f, 1.0f, 1.0f);
  panel->beat_button.set_box(0.0f, 0.0f, 0.25f, 1.0f);
  // Two pixels of the panel, in its units.
  const float panel_pixels = panel->screen_rect.x2 - panel->screen_rect.x1;
  const float gap = panel_pixels > 0.0f ? 2.0f * panel->get_width() / panel_pixels : 0.0f;
  for (const std::unique_ptr<zvr_slider>& slider : panel->audio_sliders) {
    slider->set_box(0.0f, 0.0f, 0.15f, 1.0f);
    set_colour(k_audio_row);
    slider->draw();
    matrix_translate(0.15f + gap, 0.0f, 0.0f);
  }
  bool beat_loop = true;
  int beat_source = 0;
  {
    SingletonAccessor<zvr_config> cfg;
    beat_loop = cfg->get_bool("/generators/", "showtimeloop", true);
    beat_source = cfg->get_int("/generators/", "beatdetectiontype", 0);
  }
  if (!beat_loop) return;
  if (beat_source == 1) {
    panel->beat_button.text = wxString::Format("%zu", panel->taps.size());
    const float t = panel->taps.size() > 5 ? 0.0f : 0.8f;
    gl_set_color(0.8f, t, t, 0.8f);
    panel->beat_button.draw();
    matrix_translate(panel->beat_button.get_width() + gap, 0.0f, 0.0f);
  }
  panel->beat_slider.set_label(wxString::Format("bpm %.02f", static_cast<double>(panel->get_bpm())));
  set_colour(k_audio_row);
  panel->beat_slider.draw();
  matrix_translate(panel->beat_slider.get_width(), 0.0f, 0.0f);
  panel->beat_circle.draw();
}

void zvr_editor::draw_tab_bar() {
  modelview_scope keep;
  matrix_translate(0.0f, box.y1, 0.0f);
  const int32_t shown = shown_tab_count();
  const float width = (box.x2 - box.x1) / static_cast<float>(shown);
  const float height = tab_strip_height();
  for (int32_t i = 0; i < shown; ++i) {
    zvr_textbutton& button = *tab_buttons[static_cast<std::size_t>(i)];
    button.set_box(0.0f, 0.0f, width, height);
    set_colour(i == current_tab ? k_background : k_inactive_tab);
    button.draw();
    matrix_translate(width, 0.0f, 0.0f);
  }
  // A tab not shown takes no picks.
  for (std::size_t i = static_cast<std::size_t>(shown); i < tab_buttons.size(); ++i)
    tab_buttons[i]->screen_rect = t_rect4f{0.0f, 0.0f, 0.0f, 0.0f};
  // A carried clip or control resting on the Preload or Playlist tab opens it.
  for (int32_t i = 0; i < 2 && i < shown; ++i) {
    zvr_textbutton& button = *tab_buttons[static_cast<std::size_t>(i)];
    if (button.get_hover_time() < k_tab_hover_ms || !g_widgetregistry) continue;
    const zvr_widget* held = g_widgetregistry->active_widget.get();
    if (!held || i == current_tab) continue;
    const int32_t type = held->get_type_id();
    if (type <= k_max_carried_type || type == k_clip_type) switch_tab(i);
  }
}

void zvr_editor::draw_kiosk_overlay() {
  if (!in_kiosk_mode) return;
  modelview_scope keep;
  matrix_translate(0.0f, 0.0f, 5.0f);
  capability_scope no_depth(GL_DEPTH_TEST, false);
  set_colour(k_kiosk_overlay);
  // The whole canvas width (17 units) and the editor's height above the panel.
  kiosk_overlay.set_box(0.0f, 0.0f, 17.0f, box.y2);
  kiosk_overlay.draw();
}
