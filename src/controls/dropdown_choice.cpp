/*
 * Shows a moving window of the owner's entry list through a set of row buttons. scroll_offset is
 * the index of the entry in the first row; refresh_rows copies the texts from there into the rows
 * and sets the scroll bar to match, and draw reads the offset back from the bar while the list is
 * open. Clicks come in through on_mouse and child_changed, wheel and keys through receive, for
 * which open_list registers and close_list unregisters. The list is set before the number of rows,
 * because set_visible_rows compares the two to decide on the scroll bar.
 */
#include "controls/dropdown_choice.h"

#include <algorithm>
#include <cmath>

#include <GL/glew.h>
#include <tinyxml.h>
#include <wx/arrstr.h>
#include <wx/event.h>

#include "controls/control_drawing.h"
#include "controls/key_codes.h"
#include "core/c_locale_numbers.h"
#include "core/gl_state_cache.h"
#include "core/matrix_stack.h"
#include "widgets/widget_registry.h"

std::set<zvr_choice2*> zvr_choice2::all_choices;
wxString choice2_typed_text;
bool choice2_keyboard_mode = false;

namespace {
constexpr t_color4f base_colour{0.45f, 0.45f, 0.45f, 1.0f};
constexpr t_color4f arrow_colour{0.05f, 0.05f, 0.05f, 1.0f};
constexpr t_color4f disabled_arrow_colour{0.35f, 0.35f, 0.35f, 1.0f};

bool inside(float x, float y, const float r[4]) {
  const bool in_x = (r[0] <= x && x <= r[2]) || (r[2] <= x && x <= r[0]);
  const bool in_y = (r[1] <= y && y <= r[3]) || (r[3] <= y && y <= r[1]);
  return in_x && in_y;
}

// The entry index a stored or received number names; false for one that is
// no number or lies beyond every index, whose conversion would be undefined.
bool to_index(double v, int32_t& index) {
  // Written as a negated test so that NaN, which fails both comparisons, is refused too. The cast
  // cuts towards zero: 2.9 names entry 2 and -0.5 entry 0.
  if (!(v > -2147483649.0 && v < 2147483648.0)) return false;
  index = static_cast<int32_t>(v);
  return true;
}
}  // namespace

zvr_choice2::zvr_choice2() {
  shown_text.font_size = 18;
  choice2_typed_text.clear();
  all_choices.insert(this);
  zvr_choice2::set_x2(8.0f);
  zvr_widget::set_y2(1.0f);
  shown_text.set_parent(zvr_wptr<zvr_widget>(static_cast<zvr_widget*>(this)), 39);
  shown_text.marker_sides = 1;
}

zvr_choice2::~zvr_choice2() {
  // A list that goes while open closes: the next list starts with nothing typed.
  if (open) close_list();
  // The list is the owner's and may already be gone: only the rows, which are ours, go.
  release_rows();
  all_choices.erase(this);
}

int32_t zvr_choice2::entry_count() const { return elements ? static_cast<int32_t>(elements->GetCount()) : 0; }

void zvr_choice2::notify(float kind) const {
  if (zvr_widget* p = parent.get()) p->child_changed(static_cast<float>(child_index), 0.0f, 0.0f, kind);
}

// Rows take their width when they are made, so a new width rebuilds them all. The text stops one
// unit short of the right end, where draw puts the arrow.
void zvr_choice2::set_x2(float w) {
  box.x2 = w;
  shown_text.set_x2(w - 1.0f);
  set_visible_rows(row_count);
}

// The index is not checked here; callers do that. The entry also becomes the first row until draw
// limits the offset: with 10 entries in 4 rows, index 8 gives offset 8, and the next draw of the
// open list makes it 6, with entry 8 in the third row.
void zvr_choice2::select_index(int32_t index) {
  selected = index;
  scroll_offset = static_cast<float>(index);
  refresh_rows();
  update_shown_text();
}

void zvr_choice2::update_shown_text() {
  if (elements && selected >= 0 && selected < entry_count()) shown_text.text = (*elements)[selected];
}

void zvr_choice2::refresh_rows() {
  const int32_t count = entry_count();
  for (size_t r = 0; r < rows.size(); ++r) {
    zvr_textbutton& row = *rows[r];
    const int32_t index = static_cast<int32_t>(static_cast<float>(r) + scroll_offset);
    row.text = (elements && index >= 0 && index < count) ? (*elements)[index] : wxString();
  }
  // The bar is 1 at the top of the list and falls as the offset grows: offset 3 of 12 gives 0.75.
  scrollbar.zvr_slider::setValue(count > 0 ? 1.0f - scroll_offset / static_cast<float>(count) : 0.0f);
}

// Keeps the pointer, so the owner's list has to outlive its use here or be replaced by null. Null
// drops the rows and resets the selection; an empty list leaves the selection index as it was.
void zvr_choice2::set_elements(wxArrayString* entries) {
  elements = entries;
  if (!entries) {
    set_visible_rows(0);
    return;
  }
  if (!entries->IsEmpty()) select_index(0);
  update_shown_text();
  refresh_rows();
  scrollbar.zvr_slider::setValue(1.0f);
  if (!entries->IsEmpty() && !rows.empty())
    scrollbar.thumb_size = std::clamp(static_cast<float>(row_count) / entry_count(), 0.1f, 1.0f);
}

// Makes all rows anew on every call, even for the same number. Without a list it first closes and
// resets the control and leaves the scroll bar off.
void zvr_choice2::set_visible_rows(uint32_t n) {
  if (!elements) {
    close_list();
    open_upwards = false;
    scrollbar_used = false;
    selected = 0;
    scroll_offset = 0.0f;
    row_count = 0;
  }
  release_rows();
  row_count = n;
  const int32_t count = entry_count();
  scrollbar_used = elements && n > 0 && static_cast<int32_t>(n) < count;
  const zvr_wptr<zvr_widget> self(static_cast<zvr_widget*>(this));
  for (uint32_t i = 0; i < n; ++i) {
    auto* row = new zvr_textbutton;
    row->font_size = 18;
    row->set_parent(self, 40 + static_cast<int32_t>(i));
    row->set_x2(box.x2 - 1.0f);
    rows.emplace_back(row);
  }
  if (scrollbar_used) scrollbar.thumb_size = std::clamp(static_cast<float>(row_count) / count, 0.1f, 1.0f);
  if (elements) refresh_rows();
}

// The pointers in rows do not own, so clearing the vector alone would leak the buttons. With a
// registry the deletion is put off, since a row may still be in the middle of the click that led
// here.
void zvr_choice2::release_rows() {
  for (zvr_wptr<zvr_textbutton>& row : rows) {
    if (!row) continue;
    if (g_widgetregistry)
      g_widgetregistry->delete_later(zvr_wptr<zvr_widget>(static_cast<zvr_widget*>(row.get())));
    else
      delete row.get();
  }
  rows.clear();
}

void zvr_choice2::select_string(const wxString& entry) {
  if (!elements) return;
  const int index = elements->Index(entry, true);
  if (index != wxNOT_FOUND) select_index(index);
}

// 3.7 selects entry 3; a value below 1 is first multiplied by io_media_factor(). A number outside
// the list changes no selection, yet the value is stored and the parent is told.
void zvr_choice2::setValue(float v) {
  if (!elements) return;
  int32_t index = -1;
  if (to_index(v >= 1.0f ? v : v * io_media_factor(), index) && index >= 0 && index < entry_count())
    select_index(index);
  zvr_widget::setValue(v);
  notify(1.0f);
}

void zvr_choice2::open_list() {
  chosen = false;
  saved_offset = static_cast<int32_t>(scroll_offset);
  open = true;
  zvr_mutual_exclusive_eventreceiver<wxMouseEvent>::mutual_receiver_register_for_receiving();
  zvr_mutual_exclusive_eventreceiver<zvr_wxkeyevent>::mutual_receiver_register_for_receiving();
}

void zvr_choice2::close_list() {
  open = false;
  zvr_mutual_exclusive_eventreceiver<wxMouseEvent>::mutual_receiver_unregister();
  zvr_mutual_exclusive_eventreceiver<zvr_wxkeyevent>::mutual_receiver_unregister();
  choice2_typed_text.clear();
}

void zvr_choice2::on_mouse(const t_widget_mouse_event& event) {
  zvr_widget::on_mouse(event);
  if (event.kind == 1) {
    std::fill(std::begin(list_rect), std::end(list_rect), 0.0f);
    if (!enabled) return;
    if (!open) {
      open_list();
    } else {
      if (!chosen) {
        scroll_offset = static_cast<float>(saved_offset);
        refresh_rows();
      }
      close_list();
    }
  } else if (event.kind == 5 && open) {
    if (!inside(static_cast<float>(event.x), static_cast<float>(event.y), list_rect)) close_list();
  }
}

void zvr_choice2::child_changed(float child, float, float, float kind) {
  const int32_t c = static_cast<int32_t>(child), k = static_cast<int32_t>(kind);
  if (c == 39 && k == 1 && open) {
    close_list();
    return;
  }
  // While the list is closed, the shown text counts as the first row, which holds the selected
  // entry after a selection.
  const int32_t r = c == 39 ? 0 : c - 40;
  if (rows.empty() || r < 0 || r >= static_cast<int32_t>(rows.size())) return;
  const wxString row_text = rows[static_cast<size_t>(r)]->text;
  if (row_text.empty()) return;
  if (k == 1) {
    scroll_offset += static_cast<float>(r);
    selected = static_cast<int32_t>(scroll_offset);
    update_shown_text();
    refresh_rows();
    chosen = true;
    close_list();
  }
  // Sent last, so the parent finds the selection made and the list closed; other kinds pass
  // through without choosing.
  notify(static_cast<float>(k));
}

int32_t zvr_choice2::receive(wxMouseEvent& event) {
  choice2_keyboard_mode = false;
  const int rotation = event.GetWheelRotation();
  if (rotation == 0) return 0;
  bool over = get_hover_time() != 0 || shown_text.get_hover_time() != 0;
  for (const zvr_wptr<zvr_textbutton>& row : rows)
    if (!over && row) over = row->get_hover_time() != 0;
  if (!over) return 0;
  int x = rotation >= 1 ? 1 : -1;
  if (reverse_mousewheel()) x = -x;
  const int32_t count = entry_count();
  if (scrollbar_used) {
    // One wheel step moves the bar by one entry's share; the next draw turns it into an offset.
    // The selection stays.
    scrollbar.zvr_slider::setValue(scrollbar.getValue() + static_cast<float>(x) / count);
  } else if (elements) {
    const int32_t i = selected - x;
    if (i >= 0 && i < count) select_index(i);
  }
  return 0;
}

void zvr_choice2::search_typed(int32_t fallback) {
  const int32_t count = entry_count();
  const auto reselect = [&] {
    if (fallback >= 0 && fallback < count) select_index(fallback);
  };
  if (choice2_typed_text.empty()) {
    reselect();
    return;
  }
  std::vector<wxString> matches;
  for (int32_t i = 0; i < count; ++i)
    if ((*elements)[i].Lower().Contains(choice2_typed_text)) matches.push_back((*elements)[i]);
  if (matches.empty()) {
    reselect();
    return;
  }
  // Tab raises match_cycle without a limit; past the last match it starts again at the first, so
  // with 3 matches 3 becomes 0.
  if (match_cycle > static_cast<int32_t>(matches.size()) - 1) match_cycle = 0;
  select_string(matches[static_cast<size_t>(match_cycle)]);
}

int32_t zvr_choice2::receive(zvr_wxkeyevent& event) {
  const int code = control_key_code(event);
  if (code == 0 || !elements) return 0;
  choice2_keyboard_mode = true;
  const int32_t a = selected;
  switch (code) {
    case WXK_BACK:
    case WXK_DELETE:
      if (!choice2_typed_text.empty()) choice2_typed_text.RemoveLast();
      search_typed(a);
      break;
    case WXK_TAB:
      ++match_cycle;
      search_typed(a);
      break;
    case WXK_RETURN:
      // Arrow keys and typing select silently; Return is the key that reports the choice.
      notify(1.0f);
      close_list();
      break;
    case WXK_LEFT:
    case WXK_DOWN:
      if (a + 1 < entry_count()) select_index(a + 1);
      break;
    case WXK_UP:
    case WXK_RIGHT:
      if (a > 0) select_index(a - 1);
      break;
    default:
      if (code < 32 || code >= WXK_START) break;  // keys without a character
      choice2_typed_text += static_cast<wxChar>(code);
      match_cycle = 0;
      search_typed(a);
      break;
  }
  return 0;
}

void zvr_choice2::draw() {
  modelview_scope keep;
  z_offset_scope z;
  z.step(0.01f);
  gl_set_color(base_colour);
  zvr_button::draw();

  z.step(0.01f);
  if (rows.size() >= 2) {
    const float s = box.y2 - box.y1;
    modelview_scope arrow;
    matrix_translate(box.x1 + (box.x2 - box.x1) - 0.5f * s, box.y1 + 0.5f * s, 0.0f);
    if (open) matrix_rotate(open_upwards ? -90.0f : 90.0f, 0.0f, 1.0f);
    gl_set_color(enabled ? arrow_colour : disabled_arrow_colour);
    fill_triangle(0.3f * s, 0.3f * s, -0.3f * s, 0.0f, 0.3f * s, -0.3f * s);
  }

  z.step(0.01f);
  gl_set_color(base_colour);
  shown_text.enabled = enabled;
  shown_text.draw();

  const int32_t count = entry_count();
  if (!elements || !open || !enabled || rows.size() == 1) return;
  // The bar decides, limited so that the last row holds the last entry: 20 entries in 5 rows with
  // the bar at 0 give min(20, 15) = 15. With fewer entries than rows the offset turns negative: 3
  // in 5 give -2, so rows 0 and 1 are blank and rows 2 to 4 hold entries 0 to 2.
  scroll_offset = std::min(static_cast<float>(count) * (1.0f - scrollbar.getValue()),
                           static_cast<float>(count) - static_cast<float>(row_count));
  // Whole entries; the margin keeps float error from dropping one.
  scroll_offset = std::floor(scroll_offset + 0.001f);
  refresh_rows();

  z.step(5.0f);
  // Starts from the control itself and grows with each drawn row, so moving from the one to the
  // other does not count as leaving the list.
  list_rect[0] = screen_rect.x1;
  list_rect[1] = screen_rect.y1;
  list_rect[2] = screen_rect.x2;
  list_rect[3] = screen_rect.y2;
  {
    modelview_scope row_frame;
    if (open_upwards) matrix_translate(0.0f, static_cast<float>(row_count) + 0.1f, 0.0f);
    int k = 0;
    for (size_t r = 0; r < rows.size(); ++r) {
      zvr_textbutton& row = *rows[r];
      // Blank rows take no space, as the step down comes only after a drawn row.
      if (row.text.empty()) continue;
      ++k;
      row.enabled = enabled;
      row.press_feedback = !choice2_keyboard_mode;
      const float shade = (k % 2 == 1) ? 0.7f : 0.65f;
      float c = base_colour.r * shade;
      const int32_t index = static_cast<int32_t>(static_cast<float>(r) + scroll_offset);
      if (index == selected && (!scrollbar_used || choice2_keyboard_mode)) c += 0.2f;
      gl_set_color(c, c, c, 1.0f);
      if (!scrollbar_used) row.set_x2(box.x2 - box.x1);
      row.draw();
      const t_rect4f& s = row.screen_rect;
      list_rect[0] = std::min({list_rect[0], s.x1, s.x2});
      list_rect[1] = std::min({list_rect[1], s.y1, s.y2});
      list_rect[2] = std::max({list_rect[2], s.x1, s.x2});
      list_rect[3] = std::max({list_rect[3], s.y1, s.y2});
      matrix_translate(0.0f, -1.0f, 0.0f);
    }
  }
  if (scrollbar_used) {
    capability_scope no_depth(GL_DEPTH_TEST, false);
    modelview_scope bar;
    scrollbar.set_box(0.0f, 0.0f, 1.0f, static_cast<float>(row_count) - 1.0f);
    if (open_upwards)
      matrix_translate(box.x2, box.y2, 0.0f);
    else
      matrix_translate(box.x2, box.y1 + 1.0f - static_cast<float>(row_count), 0.0f);
    scrollbar.draw();
  }
}

void zvr_choice2::save_xml(TiXmlElement* parent_element) {
  if (!parent_element) return;
  TiXmlElement element("Choice2");
  element.SetAttribute("value", wxString::Format("%d", selected).ToStdString());
  zvr_widget::save_xml(&element);
  // InsertEndChild stores a copy, so the local element may go out of scope.
  parent_element->InsertEndChild(element);
}

// With an elements attribute above 0 the value is a fraction of that count: 8 and 0.5 give index
// 4. Otherwise it is the index itself, as save_xml writes it. The list has to be set before
// loading, or the stored selection is skipped.
void zvr_choice2::load_xml(const TiXmlElement* element, int32_t offset) {
  if (!element) return;
  const double v = double_attribute(*element, "value", 0.0);
  int n = 0;
  const bool fraction = element->QueryIntAttribute("elements", &n) == TIXML_SUCCESS && n > 0;
  int32_t index = -1;
  if (elements && to_index(fraction ? n * v : v, index) && index >= 0 && index < entry_count()) select_index(index);
  if (const TiXmlElement* inner = element->FirstChildElement("InnerWidget")) zvr_widget::load_xml(inner, offset);
}
