// Before any toolkit header: the toolkit defines _UNICODE, which would switch
// the parser's header to wide strings that the installed library does not have.
#include <muParser.h>

#include "controls/spin_control.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <set>
#include <stdexcept>

#include <wx/event.h>

#include "controls/control_drawing.h"
#include "controls/key_codes.h"
#include "core/gl_state_cache.h"
#include "core/matrix_stack.h"
#include "core/scissor_state.h"
#include "core/text_codec.h"
#include "core/time_format.h"
#include "widgets/text_renderer.h"

namespace {

// The whole string has to be a number in the C locale, so the decimal sign is a point whatever the
// system's language. An empty string fails.
bool reads_as_number(const wxString& s, double* out = nullptr) {
  double v = 0.0;
  if (!s.ToCDouble(&v)) return false;
  if (out) *out = v;
  return true;
}

// A formula being typed: only digits, points, blanks, parentheses and the
// arithmetic operators, with at least one operator after its first
// character (a leading sign alone makes a number). Letters stay refused.
bool is_formula_in_progress(const wxString& s) {
  bool op = false;
  for (size_t i = 0; i < s.length(); ++i) {
    const wxChar c = s[i];
    if ((c >= '0' && c <= '9') || c == '.' || c == ' ') continue;
    if (!wxString("+-*/^()").Contains(wxString(c))) return false;
    // An opening parenthesis counts at once, so a formula can begin with one. For "-5" op stays
    // false, since its sign stands at index 0; "5-" makes it true at index 1.
    if (i > 0 || c == '(') op = true;
  }
  return op;
}

// The glyphs of the numbers and time codes the field shows: where they
// would pass its top, its baseline goes down as far as they need. A caret
// or a formula's parenthesis may then lose a pixel, never a figure.
constexpr char k_figure_glyphs[] = "0123456789.:+-";

int char_width(wxChar c) { return (c >= '0' && c <= '9') || c == '-' || c == '+' ? 9 : 3; }

bool is_digit(wxChar c) { return c >= '0' && c <= '9'; }

}  // namespace

zvr_spinctrl::zvr_spinctrl() { set_box(0.0f, 0.0f, 4.0f, 1.0f); }

zvr_spinctrl::~zvr_spinctrl() = default;

bool zvr_spinctrl::has_focus() const {
  return zvr_mutual_exclusive_eventreceiver<zvr_wxkeyevent>::is_front_receiver(this);
}

void zvr_spinctrl::take_focus() { take_mouse_and_key_focus(*this); }

void zvr_spinctrl::give_up_focus() { give_up_mouse_and_key_focus(*this); }

double zvr_spinctrl::shown_value() const {
  const zvr_widget* t = target.get();
  if (!t) return 0.0;
  const float span = static_cast<float>(t->value_high - t->value_low);
  return t->value_low + static_cast<double>(span) * t->getValue();
}

// Clamps to the target's range and turns the figure into a fraction of it, the inverse of
// shown_value: with limits 10 and 30, 15 becomes 0.25 and 50 becomes 1. handle_key tests target
// before its calls here.
void zvr_spinctrl::set_target_shown(double shown) {
  zvr_widget& t = *target;  // "Null pointer" once the target is gone
  const double lo = t.value_low, hi = t.value_high;
  const double span = hi - lo;
  // A range of no width leaves only its one value.
  const double v = span == 0.0 ? 0.0 : (std::min(std::max(shown, lo), hi) - lo) / span;
  t.setValue(static_cast<float>(v));
}

void zvr_spinctrl::attach(const zvr_wptr<zvr_widget>& widget, float frame_duration_ms, int32_t mode) {
  zvr_widget* w = widget.get();
  if (!w) {
    target.release();
    text.clear();
    return;
  }
  // Repeating a binding that already stands leaves text, cursor and display mode alone, so attach
  // can be called again while the operator is typing.
  if (w == target.get() && std::fabs(frame_duration_ms - frame_duration) < FLT_EPSILON) return;
  display_mode = mode;
  frame_duration = frame_duration_ms;
  const int32_t type = w->get_type_id();
  if (type == 1 || type == 2) target = widget;
  if (target) {
    text.clear();
    if (display_mode == 1) {
      // The limit includes the caret bar that draw puts into the text, so handle_key keeps one
      // character fewer: 14 for a time code, 7 for a number.
      max_length = 15;
      text = format_frame_timecode(static_cast<int>(shown_value()), frame_duration);
    } else if (display_mode == 0) {
      max_length = 8;
      text = wxString::Format("%f", shown_value());
    }
  }
  const int point = text.Find('.');
  // The cursor starts behind the first decimal: in "0.500000" the point is at 1 and the cursor
  // goes to 3, where Up and Down step tenths. The clamp below covers a text that ends with its
  // point.
  cursor = point != wxNOT_FOUND ? point + 2 : static_cast<int32_t>(text.length());
  cursor = std::min(cursor, static_cast<int32_t>(text.length()));
}

// Takes off one character width after another until the offset is used up. In "12:5" an offset of
// 20 pixels leaves 11, then 2, then -1, which is index 2. Offsets past the text give its length.
int zvr_spinctrl::char_index_at(const wxString& s, double px) {
  if (px <= 0.0) return 0;
  for (size_t i = 0; i < s.length(); ++i) {
    px -= char_width(s[i]);
    if (px <= 0.0) return static_cast<int>(i);
  }
  return static_cast<int>(s.length());
}

void zvr_spinctrl::on_mouse(const t_widget_mouse_event& event) {
  zvr_widget::on_mouse(event);
  const float sw = event.rect_x2 - event.rect_x1;
  const float bw = box.x2 - box.x1;
  // Events come in pixels, but draw places the highlight in box units. A box 4 units wide on 80
  // pixels has scale 20, so 30 pixels become 1.5 units.
  const float scale = bw != 0.0f ? sw / bw : 0.0f;
  const float rx = static_cast<float>(event.x) - event.rect_x1;
  const auto to_units = [scale](float px) { return scale != 0.0f ? px / scale : 0.0f; };
  const int32_t length = static_cast<int32_t>(text.length());
  switch (event.kind) {
    case -2:
      take_focus();
      break;
    case 0: {
      const int32_t i = std::min(char_index_at(text, rx), length);
      cursor = selection_anchor = selection_end = i;
      selection_anchor_x = selection_end_x = to_units(rx);
      break;
    }
    case -1:
      selection_end = cursor = char_index_at(text, rx);
      selection_end_x = to_units(std::clamp(rx, 0.0f, sw));
      break;
    case 2:
      selection_anchor = 0;
      selection_end = length;
      selection_anchor_x = 0.0f;
      selection_end_x = to_units(static_cast<float>((length - 1) * 9 + 6));
      break;
    case 3:
      give_up_focus();
      break;
    default:
      break;
  }
}

int32_t zvr_spinctrl::receive(wxMouseEvent& event) {
  // The size of the rotation does not matter: an event gives one step in its direction. Shift is
  // passed as false, so the wheel steps without the tenfold factor.
  int rotation = event.GetWheelRotation();
  if (rotation == 0) return 0;
  if (reverse_mousewheel()) rotation = -rotation;
  handle_key(rotation > 0 ? WXK_UP : WXK_DOWN, false);
  return 0;
}

int32_t zvr_spinctrl::receive(zvr_wxkeyevent& event) {
  const int code = control_key_code(event);
  if (code != 0) handle_key(code, event.ShiftDown());
  return 0;
}

// Tab goes to the next control and, from the last one, back to the start of the chain: with A, B
// and C linked, Tab in C focuses A. Shift goes to the previous control; where there is none it
// moves on like a plain Tab. A control linked to nothing gives up the focus.
void zvr_spinctrl::move_focus_on_tab(bool shift) {
  if (shift && previous_spinctrl) {
    previous_spinctrl->take_focus();
    return;
  }
  if (next_spinctrl) {
    next_spinctrl->take_focus();
    return;
  }
  // The first control of the chain; a chain that closes on itself ends where it began.
  zvr_spinctrl* first = this;
  std::set<const zvr_spinctrl*> seen{this};
  while (zvr_spinctrl* before = first->previous_spinctrl.get()) {
    if (!seen.insert(before).second) break;
    first = before;
  }
  if (first == this)
    give_up_focus();
  else
    first->take_focus();
}

void zvr_spinctrl::notify_commit() {
  zvr_widget* p = parent.get();
  if (!p) return;
  // The parent may answer by calling attach, which moves the cursor, so the position is saved
  // around the call.
  const int32_t kept = cursor;
  p->child_changed(static_cast<float>(child_index), 0.0f, 0.0f, 20.0f);
  cursor = kept;
}

// The key is applied to the copy working, and the tail of the method takes that over into text if
// it is acceptable in the current mode. A refused edit therefore leaves text as it stood. Up, Down
// and Return also write to the target before that.
void zvr_spinctrl::handle_key(int code, bool shift) {
  if (code == WXK_TAB) {
    move_focus_on_tab(shift);
    return;
  }
  const bool timecode = display_mode == 1;
  wxString left, right, working;
  // The selected part is cut out before the key is looked at: "1234" with 1 to 3 selected gives
  // left "1", right "4" and cursor 1, so typing 9 makes "194".
  if (selection_anchor != selection_end) {
    const int32_t lo = std::min(selection_anchor, selection_end);
    const int32_t hi = std::max(selection_anchor, selection_end);
    left = text.Left(static_cast<size_t>(std::max(lo, 0)));
    right = text.Mid(static_cast<size_t>(std::max(hi, 0)));
    working = left + right;
    cursor = std::min(lo, static_cast<int32_t>(working.length()));
    selection_anchor = selection_end = 0;
    selection_anchor_x = selection_end_x = 0.0f;
  } else {
    left = text.Left(static_cast<size_t>(cursor));
    right = text.Mid(static_cast<size_t>(cursor));
    working = text;
  }
  // Holds the cursor's move until the edit is accepted, so a refused character does not push the
  // cursor on.
  int32_t step = 0;
  bool notify = false;

  switch (code) {
    case WXK_BACK:
      notify = true;
      if (!left.empty()) {
        left.RemoveLast();
        working = left + right;
        step = -1;
      }
      break;
    case WXK_DELETE:
      notify = true;
      if (!right.empty()) working = left + right.Mid(1);
      break;
    case WXK_LEFT:
      if (cursor > 0) step = -1;
      break;
    case WXK_RIGHT:
      if (cursor < static_cast<int32_t>(text.length())) step = 1;
      break;
    case WXK_UP:
    case WXK_DOWN: {
      if (!target) break;
      const double sign = code == WXK_UP ? 1.0 : -1.0;
      notify = true;
      if (timecode) {
        const double fps = 1000.0 / frame_duration;
        int field = 0, digits = 0;
        // Counts from the end back to the cursor: separators passed give the field, digits since
        // the last one give the power of ten. In "00:00:10:05" with the cursor at 7 this is field
        // 1 and one digit, so at 25 frames per second Up adds 10 * 25 = 250 frames.
        for (int i = static_cast<int>(working.length()) - 1; i >= cursor; --i) {
          if (is_digit(working[static_cast<size_t>(i)])) {
            ++digits;
          } else {
            ++field;
            digits = 0;
          }
        }
        const double unit[4] = {1.0, fps, 60.0 * fps, 3600.0 * fps};
        const double amount = field > 3 ? 0.0 : sign * std::pow(10.0, digits) * unit[field];
        timecode_value = static_cast<float>(parse_timecode(working, frame_duration));
        if (std::fabs(amount) >= FLT_EPSILON && timecode_value + amount >= 0.0) {
          timecode_value = static_cast<float>(timecode_value + amount);
          set_target_shown(timecode_value);
          working = format_frame_timecode(static_cast<int>(timecode_value), frame_duration);
          int position = static_cast<int>(working.length());
          if (field > 0) {
            int colons = 0;
            for (int i = position - 1; i >= 0; --i) {
              if (working[static_cast<size_t>(i)] == ':' && ++colons == field) {
                position = i;
                break;
              }
            }
          }
          cursor = std::max(0, position - digits);
        }
      } else {
        const int point = working.Find('.');
        const int p = point != wxNOT_FOUND ? point : static_cast<int>(working.length());
        const wxString format = wxString::Format("%%.%df", static_cast<int>(working.length()) - p);
        // The digit left of the cursor is stepped. In "12.50" cursor 1 gives exponent 1, cursor 2
        // gives 0 and cursor 4 gives -1. The point takes up a position of its own, hence the
        // correction of negative values, and at cursor 0 the first digit is meant.
        int e = p - cursor;
        if (cursor == 0) e -= 1;
        if (e < 0) e += 1;
        const double amount = sign * std::pow(10.0, e) * (shift ? 10.0 : 1.0);
        // Steps from the target's value, not from the typed text, so digits not yet confirmed with
        // Return are replaced.
        set_target_shown(shown_value() + amount);
        working = wxString::Format(format, shown_value());
        const int new_point = working.Find('.');
        const int p2 = new_point != wxNOT_FOUND ? new_point : static_cast<int>(working.length());
        // "9.50" with cursor 1 becomes "10.50" with cursor 2, which keeps the next step on the
        // same digit.
        cursor = std::max(0, cursor + p2 - p);
      }
      break;
    }
    case WXK_RETURN: {
      if (!target) break;
      if (timecode) {
        const int frames = parse_timecode(working, frame_duration);
        if (frames >= 0) {
          set_target_shown(frames);
          notify = true;
        }
        break;
      }
      double typed = 0.0;
      if (reads_as_number(text, &typed)) {
        set_target_shown(typed);
        notify = true;
        break;
      }
      try {
        mu::Parser parser;
        parser.SetExpr(to_bytes(text));
        const double result = parser.Eval();
        // No number (sqrt(-1), 0/0): as good as a formula the parser refused.
        if (std::isnan(result)) break;
        set_target_shown(result);
        text = wxString::Format("%g", result);
        cursor = std::min(cursor, static_cast<int32_t>(text.length()));
        // The method returns from here because working still holds the formula, and the tail would
        // write it back over the result. "7/2" leaves 3.5 in the field.
        notify_commit();
        return;
      } catch (const mu::Parser::exception_type&) {
        // Not a formula either: the text stays as typed.
      }
      break;
    }
    default: {
      // Keys without a character (function keys, Home, modifiers) change nothing.
      if (code < 32 || code >= WXK_START) break;
      wxChar c = static_cast<wxChar>(code);
      // Shift with the point key: GTK brings it as '>'.
      if (shift && (c == '.' || c == '>')) c = ':';
      if (timecode && !is_digit(c)) c = ':';
      working = left + wxString(c) + right;
      step = 1;
      break;
    }
  }

  const size_t keep = static_cast<size_t>(std::max(max_length - 1, 0));
  if (timecode) {
    if (parse_timecode(working, frame_duration) >= 0) {
      text = working.Left(keep);
      cursor = std::min(cursor + step, static_cast<int32_t>(text.length()));
    }
  } else {
    if (working == ".") {
      working = "0.";
      cursor = 2;
      step = 0;
    }
    // Beginnings such as "-" and an empty field are no numbers yet, but refusing them would make
    // it impossible to type "-0.5" or to clear the field.
    if (reads_as_number(working) || working == "-" || working == "-." || working == "." || working.empty() ||
        is_formula_in_progress(working)) {
      text = working.Left(keep);
      cursor = std::min(cursor + step, static_cast<int32_t>(text.length()));
    }
  }
  cursor = std::clamp(cursor, 0, static_cast<int32_t>(text.length()));
  // Comes after text is set, so a parent calling getValue in reply reads the new entry.
  if (notify) notify_commit();
}

float zvr_spinctrl::getValue() const {
  double v = 0.0;
  if (display_mode == 0 && reads_as_number(text, &v)) return static_cast<float>(v);
  return 0.0f;
}

void zvr_spinctrl::draw() {
  modelview_scope keep;
  z_offset_scope z;
  const bool focus = has_focus();
  if (focus)
    gl_set_color(0.6f, 0.0f, 0.0f, 1.0f);
  else
    gl_set_color(0.45f, 0.45f, 0.45f, 1.0f);
  zvr_widget::draw();
  if (focus) {
    z.step(0.01f);
    gl_set_color(0.15f, 0.15f, 0.15f, 1.0f);
    fill_rect(box.x1 + selection_anchor_x, box.y1, box.x1 + selection_end_x, box.y2);
  }
  z.step(0.01f);
  gl_set_color(1.0f, 1.0f, 1.0f, 1.0f);
  modelview_scope inner;
  matrix_translate(box.x1 + 0.1f, box.y1 + 0.1f, 0.0f);

  // Without the focus the text follows the target; with it, the text belongs to the operator and
  // must not be overwritten. The integer part decides the decimals: 5.7 shows as 5.7000, 6.2 as
  // 6.20.
  if (!focus && target) {
    const double shown = shown_value();
    if (display_mode == 1)
      text = format_frame_timecode(static_cast<int>(shown), frame_duration);
    else if (std::fabs(std::trunc(shown)) > 5.0)
      text = wxString::Format("%.2f", shown);
    else
      text = wxString::Format("%.4f", shown);
  }
  const wxString shown_text = focus ? text.Left(static_cast<size_t>(cursor)) + "|" + text.Mid(static_cast<size_t>(cursor)) : text;

  const zvr_scissorstate saved = scissor_current();
  clip_scissor();
  const int size = screen_rect.y2 - screen_rect.y1 >= 17.0f ? 18 : 14;
  if (g_glfont) {
    const wxString visible = shown_text.Left(static_cast<size_t>(std::max(max_length, 0)));
    // One baseline for whatever the field shows, below its clip's top row
    // (the field's own, as glScissor truncates it, whatever its panel cuts).
    const int clip_top = static_cast<int>(screen_rect.y1) + static_cast<int>(screen_rect.y2 - screen_rect.y1);
    const t_drawn_line figures = g_glfont->glyphs_line(size, wxString(k_figure_glyphs));
    const double y = baseline_under_clip(4.0, clip_top - g_glfont->origin_row(), figures);
    g_glfont->draw_string(size, std::string(visible.mb_str(wxConvISO8859_1)), 0.0, y);
  }
  pop_scissor(saved);
}
