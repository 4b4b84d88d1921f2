// The browser panel's construction, settings and drawing.
#include <GL/glew.h>

#include "filebrowser/file_browser_panel.h"

#include <algorithm>
#include <cmath>
#include <wx/intl.h>
#include <wx/utils.h>
#include "controls/control_drawing.h"
#include "core/config.h"
#include "core/flat_shapes.h"
#include "core/gl_state_cache.h"
#include "core/matrix_stack.h"
#include "core/singleton.h"
#include "filebrowser/desktop_trash.h"
#include "filebrowser/file_browser_entry.h"
#include "filebrowser/file_info_store.h"
#include "widgets/widget_registry.h"
#include "core/canvas_mouse.h"

namespace {

constexpr const char* k_section = "/filebrowser/";
constexpr t_color4f k_base_grey{0.45f, 0.45f, 0.45f, 1.0f};
constexpr t_color4f k_even_grey{0.45f * 0.65f, 0.45f * 0.65f, 0.45f * 0.65f, 1.0f};
constexpr t_color4f k_odd_grey{0.45f * 0.7f, 0.45f * 0.7f, 0.45f * 0.7f, 1.0f};
constexpr t_color4f k_selected{0.3f, 0.0f, 0.0f, 1.0f};
constexpr t_color4f k_cursor_frame{0.75f, 0.75f, 0.75f, 1.0f};

const t_color4f& parity_grey(size_t i) { return i % 2 == 0 ? k_even_grey : k_odd_grey; }

}  // namespace

zvr_filebrowserpanel* zvr_filebrowserpanel::instance = nullptr;

zvr_filebrowserpanel::zvr_filebrowserpanel()
    : reload_button(378, 432, 64, 119), auto_close_toggle(308, 371, 0, 64) {
  instance = this;
  alt_held = [] { return canvas_key_held(WXK_ALT); };
  shift_held = [] { return canvas_key_held(WXK_SHIFT); };
  move_to_trash = move_to_desktop_trash;
  files.open_folder = [this](const wxString& folder) { change_directory(folder); };

  set_box(0.0f, 0.0f, k_closed_x2, 1.0f);
  resize_limits = {0.0f, 0.0f, 6.0f, 20.0f};
  fix_height = true;
  show_scrollbar = true;

  reset_rows(true);
  path_field.set_parent(zvr_wptr<zvr_widget>(this), k_path_field_id);
  path_field.dialog_message = wxGetTranslation("Enter new path");
  path_field.dialog_caption = wxGetTranslation("Change Path");
  path_field.set_box(0.0f, 0.0f, 1.0f, 1.0f);
  // Read at a glance like the shortcuts above it: it tells where the browser is.
  path_field.font_size = 18;
  path_field.keep_font_size = true;

  SingletonAccessor<zvr_config> cfg;
  const std::string home(wxGetHomeDir().utf8_str());
  change_directory(cfg->get_string(k_section, "lastpath", home.c_str()));
  const wxArrayString stored = cfg->get_string_array(k_section, "shortcuts");
  for (const wxString& path : stored) add_shortcut(path);
  if (stored.empty()) add_shortcut(wxGetHomeDir());

  selection_anchor.clear();
  first_row = 0;
  cursor = 0;
  cursor_anchor = -33;

  reload_button.set_parent(zvr_wptr<zvr_widget>(this), k_reload_id);
  reload_button.set_label(wxGetTranslation("Reload directory"));
  detail_slider.value_low = 0.0;
  detail_slider.value_high = 3.0;
  detail_slider.set_box(0.0f, 0.0f, 1.0f, 1.0f);
  detail_slider.setValue(static_cast<float>(cfg->get_double(k_section, "detail_slider_value", 0.0)));
  auto_close_toggle.set_box(0.0f, 0.0f, detail_slider.get_height(), detail_slider.get_height());
  auto_close_toggle.setValue(cfg->get_bool(k_section, "auto_close", true) ? 1.0f : 0.0f);
  auto_close_toggle.set_label(wxGetTranslation("Auto-Close Filebrowser"));

  Bind(wxEVT_MENU, &zvr_filebrowserpanel::on_menu, this, 5999);
  Bind(wxEVT_MENU, &zvr_filebrowserpanel::on_menu, this, 6000);
}

zvr_filebrowserpanel::~zvr_filebrowserpanel() {
  reader_.stop();
  files.open_folder = nullptr;
  {
    SingletonAccessor<zvr_config> cfg;
    cfg->set_string(k_section, "lastpath", path_field.text);
    cfg->set_bool(k_section, "auto_close", auto_close_toggle.getValue() > 0.5f);
    cfg->set_double(k_section, "detail_slider_value", detail_slider.getValue());
    wxArrayString paths;
    for (const zvr_wptr<zvr_filebrowseritem>& s : shortcuts)
      if (const zvr_filebrowseritem* entry = s.get()) paths.Add(entry->entry_path);
    cfg->set_string_array(k_section, "shortcuts", paths);
  }
  forget_receivers();
  reset_rows(false);
  if (instance == this) instance = nullptr;
}

bool zvr_filebrowserpanel::is_open() const { return std::fabs(box.x2 - k_closed_x2) > 1e-4f; }

void zvr_filebrowserpanel::close() {
  box.x2 = k_closed_x2;
  resize_pivot.transX = k_closed_x2;
}

int zvr_filebrowserpanel::detail_level() const {
  const double v = detail_slider.value_low + (detail_slider.value_high - detail_slider.value_low) * detail_slider.getValue();
  return v > 2.0 ? 2 : (v > 1.0 ? 1 : 0);
}

int zvr_filebrowserpanel::first_listed(float v, bool* scrolls) const {
  const int n = static_cast<int>(listing.size());
  const int r = visible_row_count();
  const bool scrolling = n > r - 1;
  if (scrolls) *scrolls = scrolling;
  if (!scrolling) return 0;
  return std::max(0, static_cast<int>(static_cast<float>(n + 1 - r) * (1.0f - v)));
}

void zvr_filebrowserpanel::grow_rows(int visible) {
  bool added = false;
  zvr_widgetregistry_active_widget_restorer keep_capture;
  while (static_cast<int>(rows.size()) < visible) {
    auto* row = new zvr_filebrowseritem(false);
    rows.emplace_back(row);
    row->set_parent(zvr_wptr<zvr_widget>(this), k_first_row_id + static_cast<int>(rows.size()) - 1);
    added = true;
  }
  if (added) rows_dirty = true;
}

void zvr_filebrowserpanel::refill_rows(int) {
  files.get_fileinfo(zvr_fileinfo_store::k_clear_request);
  size_t next = static_cast<size_t>(first_row);
  for (size_t k = 1; k < rows.size(); ++k) {
    zvr_filebrowseritem* row = rows[k].get();
    if (!row) continue;
    if (next < listing.size()) {
      if (rows_reset_ || row->entry_path != listing[next] || row->is_parent) row->set_path(listing[next], false);
      ++next;
    } else if (!row->entry_path.empty()) {
      row->set_path(wxString(), false);
    }
  }
  rows_dirty = false;
  rows_reset_ = false;
}

void zvr_filebrowserpanel::update_rows() {
  const int visible = visible_row_count();
  grow_rows(visible);
  bool scrolls = false;
  const int first = first_listed(scrollbar.getValue(), &scrolls);
  if (first != first_row) {
    first_row = first;
    rows_dirty = true;
  }
  if (scrolls && visible > 0 && !listing.empty())
    scrollbar.thumb_size = std::min(1.0f, std::max(static_cast<float>(visible) / static_cast<float>(listing.size()), 0.1f));
  if (rows_dirty) refill_rows(visible);
}

void zvr_filebrowserpanel::draw() {
  take_listing();
  modelview_scope keep;
  z_offset_scope z;
  set_y2(editor_top);
  matrix_translate(editor_right, 0.0f, 0.0f);
  z.step(5.0f);
  gl_set_color(0.25f, 0.25f, 0.25f, 1.0f);
  resize_pivot.width_px = 15.0;
  resize_pivot.height_px = 50.0;
  const float width = box.x2 - box.x1;
  bool scrolls = false;
  first_listed(scrollbar.getValue(), &scrolls);
  show_scrollbar = width >= k_open_min_width && scrolls;
  zvr_panel::draw();
  z.step(0.01f);
  if (width < k_open_min_width) return;

  begin_clip();
  {
    modelview_scope content;
    matrix_translate(box.x1 + 0.2f, box.y2, 0.0f);
    matrix_scale(1.0f, 0.25f, 1.0f);
    const float w = std::max(width - 0.7f, 1.5f);

    for (size_t i = 0; i < shortcuts.size(); ++i) {
      zvr_filebrowseritem* s = shortcuts[i].get();
      if (!s) continue;
      matrix_translate(0.0f, -s->get_height(), 0.0f);
      s->set_x2(w);
      gl_set_color(parity_grey(i));
      s->draw();
    }

    matrix_translate(0.0f, -0.5f, 0.0f);
    matrix_translate(0.0f, -path_field.get_height(), 0.0f);
    gl_set_color(k_even_grey);
    path_field.set_x2(w);
    path_field.draw();
    matrix_translate(0.0f, -0.5f, 0.0f);

    // The detail row: slider, reload button, auto-close toggle.
    const float slider_h = detail_slider.box.y2 - detail_slider.box.y1;
    matrix_translate(0.0f, -slider_h, 0.0f);
    {
      modelview_scope row;
      const float s = w - 1.5f >= 0.1f ? (w - 1.5f) * 0.5f : 0.05f;
      detail_slider.set_x2(s);
      gl_set_color(k_base_grey);
      detail_slider.draw();
      const capability_scope no_depth(GL_DEPTH_TEST, false);
      const float px = units_per_pixel_x();
      const float slider_px = detail_slider.screen_rect.x2 - detail_slider.screen_rect.x1;
      const float slider_px_h = std::fabs(detail_slider.screen_rect.y2 - detail_slider.screen_rect.y1);
      const float advance = slider_px > 0.0f ? (slider_px + slider_px_h + 4.0f) * px : s;
      matrix_translate(advance, 0.0f, 0.0f);
      reload_button.set_box(0.0f, 0.0f, slider_px_h * px, slider_h);
      gl_set_color(k_base_grey);
      reload_button.draw();
      const float reload_px = reload_button.screen_rect.x2 - reload_button.screen_rect.x1;
      matrix_translate((reload_px + 2.0f) * px, 0.0f, 0.0f);
      auto_close_toggle.set_box(0.0f, 0.0f, reload_button.box.x2, slider_h);
      gl_set_color(k_base_grey);
      if (auto_close_toggle.getValue() > 0.5f)
        auto_close_toggle.draw();
      else
        auto_close_toggle.zvr_button::draw();
    }
    matrix_translate(0.0f, -0.5f, 0.0f);

    update_rows();

    const float h = zvr_filebrowseritem::row_height(detail_level());
    for (size_t i = 0; i < rows.size(); ++i) {
      zvr_filebrowseritem* row = rows[i].get();
      if (!row || row->entry_path.empty()) continue;
      matrix_translate(0.0f, -h, 0.0f);
      row->set_x2(w);
      gl_set_color(i > 0 && selection.count(row->entry_path) ? k_selected : parity_grey(i));
      row->draw();
      if (first_row + static_cast<int>(i) == cursor) {
        modelview_scope frame;
        matrix_translate(0.0f, 0.0f, 0.01f);
        gl_set_color(k_cursor_frame);
        outline_rect(row->box.x1, row->box.y1, row->box.x2, row->box.y2);
      }
    }
  }
  end_clip();
}
