/*
 * Draws one-line labels on buttons and turns clicks into toggles, forwarded values, file names or
 * edited text. Each draw fits the text to the button's room, keeps the result until its inputs
 * change, and draws it clipped above the background. The derived classes adjust colour, font size
 * or text and then hand over to the base text button. Where a dialog supplies the text, it is
 * stored before the parent is told with kind 13, so the parent can read the new text at once.
 */
#include "controls/text_buttons.h"

#include <algorithm>

#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/textdlg.h>
#include <wx/translation.h>

#include "controls/control_drawing.h"
#include "controls/control_links.h"
#include "controls/skinned_buttons.h"
#include "core/gl_state_cache.h"
#include "core/matrix_stack.h"
#include "core/messagebox.h"
#include "core/modal_answers.h"
#include "core/process_state.h"
#include "core/scissor_state.h"
#include "widgets/status_line.h"
#include "widgets/text_renderer.h"

zvr_textbutton::zvr_textbutton() = default;
zvr_textbutton::~zvr_textbutton() = default;

void zvr_textbutton::on_mouse(const t_widget_mouse_event& event) {
  zvr_button::on_mouse(event);
  // The status line shows the whole text while the pointer moves over it,
  // or the hover text, which the base has put there already.
  if (event.kind == -2 && !status_shows_label && zvr_status_line_available()) zvr_status_line_info(text);
}

wxString zvr_textbutton::fitted_label(const wxString& label, int budget, int32_t scroll_ms) {
  // A budget below 2 is raised to 2, so the shortened form at the end keeps at least one character
  // before the dots.
  const size_t n = static_cast<size_t>(std::max(budget, 2));
  wxString shown = label;
  const bool scroll = scroll_ms >= 0;
  // A resting label gives up its folders first: with a budget of 10, "/music/song.ogg" becomes
  // "song.ogg", which fits without dots. A scrolling label keeps its full path, since all of it
  // will come past.
  if (shown.length() > n && !scroll) {
    const wxChar separator = wxFileName::GetPathSeparators()[0];
    if (shown.Find(separator) != wxNOT_FOUND)
      shown = shown.AfterLast(separator);
    else if (shown.Find('/') != wxNOT_FOUND)
      shown = shown.AfterLast('/');
  }
  if (shown.length() <= n) return shown;
  if (scroll) {
    const int32_t last = static_cast<int32_t>(shown.length() - n);
    // With 20 characters and a budget of 12 the last offset is 8: at 2000 ms the window starts at
    // character 4, and from 3000 ms it stays at 8. The clamp also holds it at 0 during the first
    // second, when the quotient can be negative.
    const int32_t offset = std::clamp((scroll_ms - 1000) / 250, 0, last);
    return shown.Mid(static_cast<size_t>(offset), n);
  }
  return shown.Left(n - 1) + "..";
}

wxString zvr_textbutton::fitted_label(const wxString& label, double room,
                                      const std::function<double(const wxString&)>& width, int32_t scroll_ms) {
  const auto fits = [&](const wxString& t) { return width(t) <= room; };
  if (fits(label)) return label;
  if (scroll_ms >= 0) {
    // The window starts still for a second, then moves a character every 250 ms
    // until the end of the label is in sight.
    int32_t last = 0;
    while (static_cast<size_t>(last) + 1 < label.length() && !fits(label.Mid(static_cast<size_t>(last)))) ++last;
    const size_t offset = static_cast<size_t>(std::clamp((scroll_ms - 1000) / 250, 0, last));
    // Counting starts at 1, so one character is shown even where the room is too small for it. The
    // window is refilled at each offset because glyph widths differ.
    size_t n = 1;
    while (offset + n < label.length() && fits(label.Mid(offset, n + 1))) ++n;
    return label.Mid(offset, n);
  }
  wxString shown = label;
  const wxChar separator = wxFileName::GetPathSeparators()[0];
  if (shown.Find(separator) != wxNOT_FOUND)
    shown = shown.AfterLast(separator);
  else if (shown.Find('/') != wxNOT_FOUND)
    shown = shown.AfterLast('/');
  if (fits(shown)) return shown;
  // As above, at least one character stays in front of the dots, however narrow the room.
  size_t n = 1;
  while (n + 1 < shown.length() && fits(shown.Left(n + 1) + "..")) ++n;
  return shown.Left(n) + "..";
}

void zvr_textbutton::draw() {
  // The tint has to come before the base draw, which paints the background in the current colour.
  if (get_hover_time() != 0 && press_feedback) shift_current_colour(0.1f);
  zvr_button::draw();
  if (text.empty()) return;
  z_offset_scope z;
  z.step(0.01f);

  const float screen_w = screen_rect.x2 - screen_rect.x1;
  const float screen_h = screen_rect.y2 - screen_rect.y1;
  // Buttons at most 14 pixels high fall back to size 14 unless keep_font_size is set.
  const int size = keep_font_size || screen_h > 14.0f ? font_size : 14;
  // Measured by the glyphs drawn when the font has them, else a guess of
  // characters; the room is what the origin of the text leaves of the box.
  const bool measured = g_glfont && g_glfont->drawn_width(size, wxString()) >= 0.0;
  // Left-aligned text starts 5 pixels in, so taking off 7 leaves 2 pixels free at the right edge.
  const float room = screen_w - (alignment == 0 ? 7.0f : 4.0f);
  // The guess takes a character as 0.35 of the font size: 100 pixels at size 18 give 100 / 6.3, so
  // 15 characters.
  const int budget =
      measured ? static_cast<int>(room) : std::max(2, static_cast<int>(screen_w / (size * 0.35f)));
  const int32_t rested = frame_time_ms - hover_start_time;
  // After half a second the label changes to the start of the full text; it begins to move at 1250
  // ms, when the offset first reaches 1.
  scrolling = hovered && press_feedback && rested > 500;
  const int32_t scroll_ms = scrolling ? rested : -1;
  // Only the scroll offset matters for the cache, not every millisecond.
  const int32_t offset_key = scrolling ? std::max(-1, (rested - 1000) / 250) : -2;
  // The key is -2 at rest and -1 or more while scrolling, so entering or leaving the scroll refits
  // the label even when its offset would be 0.
  if (budget != fitted_budget_ || size != fitted_size_ || offset_key != fitted_offset_ || text != fitted_source_) {
    fitted_cache_ = measured ? fitted_label(text, static_cast<double>(budget),
                                            [size](const wxString& t) { return g_glfont->drawn_width(size, t); },
                                            scroll_ms)
                             : fitted_label(text, budget, scroll_ms);
    fitted_source_ = text;
    fitted_budget_ = budget;
    fitted_size_ = size;
    fitted_offset_ = offset_key;
  }

  if (enabled)
    gl_set_color(1.0f, 1.0f, 1.0f, 1.0f);
  else
    gl_set_color(0.35f, 0.35f, 0.35f, 1.0f);

  modelview_scope keep;
  const float pixel = canvas_pixel_units();
  float dx = alignment == 0 ? 5.0f * pixel : 0.0f, dy = 0.0f;
  // The label moves 2 pixels along both axes while the button is held, as the visible sign of the
  // press.
  if (pressed && press_feedback) {
    dx += 2.0f * pixel;
    dy += 2.0f * pixel;
  }
  matrix_translate(box.x1 + dx, box.y1 + dy, 0.0f);
  // The previous clip region is saved here and restored after the text, so the clipping to this
  // button does not reach whatever is drawn next.
  const zvr_scissorstate saved = scissor_current();
  clip_scissor();
  if (g_glfont) g_glfont->draw_text_in_box(fitted_cache_, size, screen_rect, alignment);
  pop_scissor(saved);
}

// ---- toggleable ----

zvr_toggleabletextbutton::~zvr_toggleabletextbutton() = default;

void zvr_toggleabletextbutton::draw() {
  // Only red and alpha of the current colour survive while on. This precedes the base draw so that
  // the background takes the red.
  if (getValue() > 0.5f) {
    const t_color4f c = gl_current_color();
    gl_set_color(c.r, 0.0f, 0.0f, c.a);
  }
  zvr_textbutton::draw();
}

void zvr_toggleabletextbutton::on_mouse(const t_widget_mouse_event& event) {
  if (event.kind == 1) {
    // The toggle itself is not reported: the parent hears of it once, with the release.
    const zvr_wptr<zvr_widget> owner = parent;
    parent.release();
    setValue(getValue() > 0.5f ? 0.0f : 1.0f);
    // The link is restored before the event is passed on; without it the base could not report the
    // release to the parent.
    parent.copyfrom(owner);
  }
  zvr_textbutton::on_mouse(event);
}

void zvr_toggleabletextbutton::save_xml(TiXmlElement* parent_element) {
  save_choice_element(*this, parent_element);
}

void zvr_toggleabletextbutton::load_xml(const TiXmlElement* element, int32_t offset) {
  load_choice_element(*this, element, offset);
}

// ---- forwarding ----

zvr_internalvalueforwarding_textbutton::~zvr_internalvalueforwarding_textbutton() = default;

void zvr_internalvalueforwarding_textbutton::setValue(float v) {
  zvr_widget::setValue(v);
  zvr_widget* p = parent.get();
  if (!p) return;
  // This widget stores v as given and only the parent gets the scaled number. With a factor of
  // 100, 0.5 is forwarded as 50, while 1 and above pass unchanged.
  const float forwarded = v < 1.0f ? v * io_media_factor() : v;
  p->child_changed(static_cast<float>(child_index), forwarded, 0.0f, 4.0f);
}

// ---- one character ----

zvr_singlechar_textbutton::zvr_singlechar_textbutton(const wxString& character) {
  font_size = 36;
  alignment = 1;
  text = character;
}

zvr_singlechar_textbutton::~zvr_singlechar_textbutton() = default;

void zvr_singlechar_textbutton::draw() {
  const float m = std::min(screen_rect.x2 - screen_rect.x1, screen_rect.y2 - screen_rect.y1);
  // The shorter side decides: 12 pixels or more give 24, less gives 18. A zero side leaves the
  // current size alone. The base draw may still reduce the result to 14 in a low button.
  if (m != 0.0f) font_size = m >= 12.0f ? 24 : 18;
  zvr_textbutton::draw();
}

zvr_deletebutton::~zvr_deletebutton() = default;
zvr_minimizebutton::~zvr_minimizebutton() = default;
zvr_addbutton::~zvr_addbutton() = default;
zvr_subtractbutton::~zvr_subtractbutton() = default;

// ---- file name ----

zvr_filenamebutton::zvr_filenamebutton(const wxString& type)
    : file_type(type), prompt(wxString(wxGetTranslation("Choose a file of type ")) + " " + type) {}

zvr_filenamebutton::~zvr_filenamebutton() = default;

void zvr_filenamebutton::on_mouse(const t_widget_mouse_event& event) {
  if (event.kind == 2) {
    wxString chosen;
    // A queued answer replaces the selector, so no window opens when one is waiting.
    if (!zvr_modal_answers::take_file(chosen, prompt))
      chosen = wxFileSelector(prompt, default_path, default_file, wxEmptyString, file_type, 0, nullptr);
    if (!chosen.empty()) {
      text = chosen;
      notify_parent(0.0f, 13.0f);
    } else if (!text.empty()) {
      // An empty choice means the selector was cancelled. With a name already set, this becomes
      // the way to remove it, and No is the default so that a plain cancel followed by Enter keeps
      // the name.
      const wxString question = wxGetTranslation("Clear filename?");
      zvr_messagebox box_dialog(nullptr, question, question, wxYES_NO | wxNO_DEFAULT);
      if (box_dialog.ShowModal() == wxID_YES) {
        text.clear();
        notify_parent(0.0f, 13.0f);
      }
    }
  }
  // The base sees the double click only after the dialogs have closed and any kind 13 has gone
  // out.
  zvr_textbutton::on_mouse(event);
}

// ---- editable text ----

zvr_editabletextbutton::zvr_editabletextbutton()
    : dialog_message(wxGetTranslation("Change Text")), dialog_caption(wxGetTranslation("Enter text")) {}

zvr_editabletextbutton::~zvr_editabletextbutton() = default;

void zvr_editabletextbutton::on_mouse(const t_widget_mouse_event& event) {
  if (event.kind != 2) {
    zvr_textbutton::on_mouse(event);
    return;
  }
  // Kind 12 goes out before the outcome is known, so a parent must not count on a 13 following:
  // cancelling sends none. The double click itself is not passed to the base class.
  notify_parent(0.0f, 12.0f);
  int result = wxID_CANCEL;
  wxString entered;
  if (zvr_modal_answers::take_result(result, wxID_CANCEL, dialog_caption + ": " + dialog_message)) {
    // A queued answer carries the typed text as its file answer.
    if (result == wxID_OK && !zvr_modal_answers::take_file(entered)) entered = text;
  } else {
    wxTextEntryDialog dialog(nullptr, dialog_message, dialog_caption, text);
    result = dialog.ShowModal();
    entered = dialog.GetValue();
  }
  // OK counts as a change even when the text is the same as before.
  if (result == wxID_OK) {
    text = entered;
    notify_parent(0.0f, 13.0f);
  }
}
