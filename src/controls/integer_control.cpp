/*
 * Holds one integer that buttons, keys, wheel, drag and the settings dialog change. They put the
 * new number into value and then call update_text, which brings it into range, rebuilds the shown
 * text and reports to the parent, so a step may overshoot the limits for a moment. Outside time
 * mode, a pool_text that is no plain number is a pool in force; otherwise update_text overwrites
 * it with the value. Dialog entries go through refusal before apply_entry takes them.
 */
#include "controls/integer_control.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <random>
#include <vector>

#include <wx/event.h>
#include <wx/tokenzr.h>

#include "controls/control_drawing.h"
#include "controls/integer_control_dialog.h"
#include "controls/key_codes.h"
#include "core/gl_state_cache.h"
#include "core/matrix_stack.h"
#include "core/logging.h"
#include "core/modal_answers.h"
#include "core/process_state.h"
#include "core/time_format.h"

namespace {

// A whole decimal number without sign, within the int range; blanks around
// it are allowed, so "1, 2, 3" reads as three numbers.
bool whole_number(const wxString& text, int64_t& out) {
  wxString s = text;
  s.Trim(true).Trim(false);
  // Ten digits fit a long long with ease, so the INT_MAX test below is what limits the size:
  // 2147483648 is refused there.
  if (s.empty() || s.length() > 10) return false;
  for (wxChar c : s)
    if (c < '0' || c > '9') return false;
  long long v = 0;
  if (!s.ToLongLong(&v) || v > INT_MAX) return false;
  out = v;
  return true;
}

// One usable item of a pool: 5x7-9 has count 5 and the inclusive range 7 to 9.
struct pool_item {
  int64_t count;
  int64_t low, high;
};

std::mt19937& pool_shuffle_engine() {
  static std::mt19937 engine;  // standard default seed, never reseeded
  return engine;
}

}  // namespace

zvr_intcontrol::zvr_intcontrol(int32_t mode) : pool_enabled(mode == 1), time_mode(mode == 2) {
  set_x2(6.0f);
  update_text(19);
  const zvr_wptr<zvr_widget> self(static_cast<zvr_widget*>(this));
  add_button.set_parent(self, 16);
  subtract_button.set_parent(self, 17);
}

zvr_intcontrol::~zvr_intcontrol() = default;

bool zvr_intcontrol::pool_active() const {
  // "5" and "-5" are numbers, "5-7" and "3,4" are pools.
  return !time_mode && !pool_text.empty() && !pool_text.IsNumber();
}

void zvr_intcontrol::update_text(int32_t code) {
  // A disabled control shows its label alone: the value is not clamped and the parent hears
  // nothing.
  if (!enabled) {
    text = shown_label;
    return;
  }
  value = value > max_value ? max_value : std::max(value, min_value);
  const bool pool = pool_active();
  if (!pool) pool_text = wxString::Format("%d", value);
  if (pool)
    text = format_time(value, display_format) + " (" + pool_text + ")";
  else
    text = shown_label + " " + format_time(value, display_format);
  if (zvr_widget* p = parent.get())
    p->child_changed(static_cast<float>(child_index), 0.0f, 0.0f, static_cast<float>(code));
}

int32_t zvr_intcontrol::random_from_pool(const wxString& pool) {
  std::vector<pool_item> items;
  int64_t total = 0;
  wxStringTokenizer commas(pool, ",", wxTOKEN_RET_EMPTY_ALL);
  while (commas.HasMoreTokens()) {
    const wxString item = commas.GetNextToken();
    // The zero character switches off wxSplit's backslash escapes.
    const wxArrayString by_x = wxSplit(item, 'x', '\0');
    int64_t n = 1;
    wxString range;
    if (by_x.size() == 1) {
      range = by_x[0];
    } else if (by_x.size() == 2) {
      if (!whole_number(by_x[0], n)) continue;
      range = by_x[1];
    } else {
      continue;
    }
    const wxArrayString ends = wxSplit(range, '-', '\0');
    int64_t a = 0, b = 0;
    if (ends.size() == 1) {
      if (!whole_number(ends[0], a)) continue;
      b = a;
    } else if (ends.size() == 2) {
      if (!whole_number(ends[0], a) || !whole_number(ends[1], b)) continue;
    } else {
      continue;
    }
    if (n <= 0) continue;
    // A reversed range such as 5-2 draws from 2 to 5.
    if (b < a) std::swap(a, b);
    items.push_back({n, a, b});
    total += n;
  }
  // Also keeps the distribution below from getting the invalid range 0 to -1.
  if (total == 0) return 0;
  // Every entry of the pool is equally likely: pick an entry by its weight,
  // then draw its number (a range entry draws afresh every time).
  std::uniform_int_distribution<int64_t> pick(0, total - 1);
  int64_t k = pick(pool_shuffle_engine());
  // Walks the weights: "1,3x4,7-9" has weights 1, 3 and 1; a k of 2 passes the first item, leaves
  // 1 and lands on 4, while a k of 4 lands on 7-9.
  for (const pool_item& item : items) {
    if (k >= item.count) {
      k -= item.count;
      continue;
    }
    if (item.low == item.high) return static_cast<int32_t>(item.low);
    std::random_device device;
    // The modulus is that of minstd_rand, so the seed lies within its range once 0 is replaced.
    uint64_t seed = static_cast<uint64_t>(device()) % 2147483647u;
    if (seed == 0) seed = 1;
    std::minstd_rand generator(static_cast<std::minstd_rand::result_type>(seed));
    const uint64_t g = generator();
    return static_cast<int32_t>(item.low + static_cast<int64_t>(g % static_cast<uint64_t>(item.high - item.low + 1)));
  }
  return 0;
}

float zvr_intcontrol::get_width() const {
  float w = box.x2 - box.x1;
  if (show_step_buttons) w += add_button.get_width() + subtract_button.get_width();
  return w;
}

void zvr_intcontrol::set_enabled(bool on) {
  enabled = on;
  // label keeps the real name, so enabling brings it back; update_text then reports only when
  // enabling.
  shown_label = on ? label : wxString("---");
  update_text(19);
}

void zvr_intcontrol::take_focus() { take_mouse_and_key_focus(*this); }

void zvr_intcontrol::give_up_focus() { give_up_mouse_and_key_focus(*this); }

void zvr_intcontrol::on_mouse(const t_widget_mouse_event& event) {
  zvr_textbutton::on_mouse(event);
  switch (event.kind) {
    case 0:
      press_value = value;
      press_y = event.y;
      break;
    case 1:
      if (!pool_active()) update_text(19);
      break;
    case -1: {
      if (pool_active()) break;
      // The full span is at most 50 steps and takes six heights of the control: for 0 to 100 in
      // steps of 1 and a height of 20, moving by 60 of 120 changes the pressed value by 25.
      // Counting from the press value rather than the last event keeps rounding from adding up.
      const double span = std::min(static_cast<double>(max_value) - min_value, 50.0 * step);
      const double height = (event.rect_y2 - event.rect_y1) * 6.0;
      const double f = height != 0.0 ? std::clamp((event.y - press_y) / height, -1.0, 1.0) : 0.0;
      // Cut to a whole number first; the rounding down to a multiple of step follows: with step 5,
      // 13 becomes 10 and -3 becomes -5.
      const int32_t v = static_cast<int32_t>(span * f + press_value);
      // Owners always give a positive step; without one the drag is not quantised.
      value = step > 0 ? static_cast<int32_t>(step * std::floor(static_cast<double>(v) / step)) : v;
      update_text(18);
      break;
    }
    case 2:
      open_settings_dialog();
      break;
    case -2:
      take_focus();
      break;
    case 3:
      give_up_focus();
      break;
    default:
      break;
  }
}

void zvr_intcontrol::child_changed(float child, float, float, float kind) {
  const int32_t c = static_cast<int32_t>(child), k = static_cast<int32_t>(kind);
  if ((k != 1 && k != 2) || (c != 16 && c != 17)) return;
  // Under a pool the value stays, but the report still goes out.
  if (!pool_active()) value += c == 16 ? step : -step;
  update_text(19);
}

int32_t zvr_intcontrol::receive(zvr_wxkeyevent& event) {
  const int code = control_key_code(event);
  if (code == WXK_LEFT || code == WXK_UP) {
    value += step;
    update_text(19);
  } else if (code == WXK_RIGHT || code == WXK_DOWN) {
    value -= step;
    update_text(19);
  }
  return 0;
}

int32_t zvr_intcontrol::receive(wxMouseEvent& event) {
  const int rotation = event.GetWheelRotation();
  if (rotation == 0) return 0;
  int32_t change = rotation > 0 ? step : -step;
  if (reverse_mousewheel()) change = -change;
  value += change;
  update_text(19);
  return 0;
}

void zvr_intcontrol::draw() {
  // Taken before the text button draws, because that may change the current colour; both step
  // buttons are drawn in it.
  const t_color4f colour = gl_current_color();
  zvr_textbutton::draw();
  if (!show_step_buttons) return;
  modelview_scope keep;
  matrix_translate(box.x2, 0.0f, 0.0f);
  gl_set_color(colour);
  subtract_button.draw();
  matrix_translate(subtract_button.get_width(), 0.0f, 0.0f);
  gl_set_color(colour);
  add_button.draw();
}

void zvr_intcontrol::apply_entry(const t_intcontrol_entry& entry) {
  // One entry, one report: every report is an undo step of the owner.
  if (entry.type == 1) {
    pool_text = entry.text;
    // Draws a first number at once. A single number such as 5 yields 5 and then counts as no pool.
    value = clamped(random_from_pool(entry.text));
  } else {
    display_format = entry.display_format;
    value = clamped(parse_time(entry.text));
    // With the pool gone, update_text fills in the number itself.
    pool_text.clear();
  }
  update_text(19);
}

void zvr_intcontrol::open_settings_dialog() {
  zvr_dialog_intcontrol dialog(zvr_main_window(), pool_enabled, time_mode, display_format,
                               pool_active() ? pool_text : wxString(), min_value, max_value, value);
  int result = wxID_CANCEL;
  wxString typed;
  bool answered_text = false;
  // True when an answer was queued; the dialog is then not shown.
  if (zvr_modal_answers::take_result(result, wxID_CANCEL, dialog.GetTitle())) {
    // A queued answer carries what was typed into the selected field as its file answer.
    if (result == wxID_OK) answered_text = zvr_modal_answers::take_file(typed);
  } else {
    result = dialog.ShowModal();
  }
  if (result != wxID_OK) return;
  t_intcontrol_entry entry = dialog.entry();
  if (answered_text) entry.text = typed;
  // The dialog's own OK has made this check already; a queued answer has not been through it.
  const wxString why = zvr_dialog_intcontrol::refusal(entry, time_mode);
  if (!why.empty()) {
    log_error(why);  // an answer that the dialog's OK would not take: the value is kept
    return;
  }
  apply_entry(entry);
}
