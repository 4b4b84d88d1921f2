// The rich-text editor window's commands: formatting, the picture settings,
// applying, closing and the command hand-over to the focused window.
#include <algorithm>

#include <wx/colordlg.h>
#include <wx/dcclient.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/richtext/richtextctrl.h>
#include <wx/richtext/richtextformatdlg.h>

#include "core/modal_answers.h"
#include "media/rich_text_editor.h"
#include "media/rich_text_media.h"

namespace {

// The selection, or the insertion point alone when nothing is selected.
wxRichTextRange caret_or_selection(const wxRichTextCtrl& control) {
  if (control.HasSelection()) return control.GetSelectionRange();
  const long point = control.GetInsertionPoint();
  // Start and end are both the caret. The handlers using this set paragraph attributes only:
  // indent, spacing and line spacing.
  return wxRichTextRange(point, point);
}

// A modal dialog's result: a queued answer when a test gave one, else the dialog's own.
template <class dialog_type>
int modal_result(dialog_type& dialog) {
  int result = wxID_CANCEL;
  // With a queued answer the dialog is never shown, and the caller goes on with whatever the
  // dialog already holds.
  if (zvr_modal_answers::take_result(result, wxID_CANCEL, dialog.GetTitle())) return result;
  return dialog.ShowModal();
}

}  // namespace

bool zvr_dialog_richtexteditor::ProcessEvent(wxEvent& event) {
  // Child-focus events count as command events in wxWidgets but only report a focus change, so
  // they skip the hand-over. Update events are command events too and do go through it.
  if (!event.IsCommandEvent() || event.GetEventType() == wxEVT_CHILD_FOCUS) return wxFrame::ProcessEvent(event);
  // The command climbing back up from the focused window: not ours to hand
  // on again. Only while one is handed on, so that no identifier is refused
  // for good.
  if (forwarding && (event.GetEventType() == forwarding_type || event.GetId() == forwarding_id)) return false;
  forwarding = true;
  forwarding_type = event.GetEventType();
  forwarding_id = event.GetId();
  // May be null or a window outside this frame. The frame itself is ruled out below, as handing
  // the event to it would only call this method again.
  wxWindow* focus = FindFocus();
  const bool taken =
      focus && focus != this && IsDescendant(focus) && focus->GetEventHandler()->ProcessEvent(event);
  // Cleared before the frame's own handling, since a handler may open a dialog and further
  // commands may arrive meanwhile; they must be handed on as usual.
  forwarding = false;
  if (taken) return true;
  return wxFrame::ProcessEvent(event);
}

void zvr_dialog_richtexteditor::on_paint(wxPaintEvent&) {
  wxPaintDC dc(this);
  dc.SetBackground(wxBrush(wxColour(64, 64, 64, 255), wxBRUSHSTYLE_HORIZONTAL_HATCH));
  dc.Clear();
  // Toolbars can shift the client area's origin, so the band starts there and not at 0.
  const wxPoint origin = GetClientAreaOrigin();
  // The same value as k_band_colour behind the labels in rich_text_editor.cpp; change both
  // together.
  const wxColour band(232, 232, 232, 255);
  dc.SetBrush(wxBrush(band));
  dc.SetPen(wxPen(band, 1));
  dc.DrawRectangle(origin.x, origin.y, GetClientSize().x + origin.x, 24);
}

void zvr_dialog_richtexteditor::on_close(wxCloseEvent&) {
  // With a medium the window does not destroy itself: the medium is told and does it. Nothing of
  // this object is touched after the call.
  if (medium) {
    medium->on_editor_event(t_richtext_editor_event::closed);
    return;
  }
  Destroy();
}

// Toggles: a selection that is already bold becomes normal again. Italic and underline work the
// same way.
void zvr_dialog_richtexteditor::on_bold(wxCommandEvent&) { text_control->ApplyBoldToSelection(); }
void zvr_dialog_richtexteditor::on_italic(wxCommandEvent&) { text_control->ApplyItalicToSelection(); }
void zvr_dialog_richtexteditor::on_underline(wxCommandEvent&) { text_control->ApplyUnderlineToSelection(); }

namespace {
// Shared by on_align and on_update_align, so that the mark and the effect agree. Left is also the
// answer for any other identifier.
wxTextAttrAlignment alignment_of(int id) {
  switch (id) {
    case zvr_dialog_richtexteditor::id_align_centre:
      return wxTEXT_ALIGNMENT_CENTRE;
    case zvr_dialog_richtexteditor::id_align_right:
      return wxTEXT_ALIGNMENT_RIGHT;
    default:
      return wxTEXT_ALIGNMENT_LEFT;
  }
}
}  // namespace

void zvr_dialog_richtexteditor::on_align(wxCommandEvent& event) {
  text_control->ApplyAlignmentToSelection(alignment_of(event.GetId()));
}

// The mark is read from the text each time, so it follows the caret and undo without any state
// kept here.
void zvr_dialog_richtexteditor::on_update_bold(wxUpdateUIEvent& event) {
  event.Check(text_control->IsSelectionBold());
}
void zvr_dialog_richtexteditor::on_update_italic(wxUpdateUIEvent& event) {
  event.Check(text_control->IsSelectionItalics());
}
void zvr_dialog_richtexteditor::on_update_underline(wxUpdateUIEvent& event) {
  event.Check(text_control->IsSelectionUnderlined());
}
void zvr_dialog_richtexteditor::on_update_align(wxUpdateUIEvent& event) {
  event.Check(text_control->IsSelectionAligned(alignment_of(event.GetId())));
}
void zvr_dialog_richtexteditor::on_update_needs_selection(wxUpdateUIEvent& event) {
  event.Enable(text_control->HasSelection());
}

void zvr_dialog_richtexteditor::on_indent(wxCommandEvent& event) {
  wxRichTextAttr attr;
  attr.SetFlags(wxTEXT_ATTR_LEFT_INDENT);
  if (!text_control->GetStyle(text_control->GetInsertionPoint(), attr)) return;
  // In tenths of a millimetre, so a step is 10 mm. Less at an indent of 50 gives -50, which
  // becomes 0.
  int indent = attr.GetLeftIndent() + (event.GetId() == id_indent_more ? 100 : -100);
  indent = std::max(indent, 0);
  // The second argument is the extra indent of the lines after the first; 0 lines them all up.
  attr.SetLeftIndent(indent, 0);
  // GetStyle may have filled in other attributes at the caret. Narrowing the flags again keeps
  // SetStyle from spreading those over the range. The two spacing handlers do the same.
  attr.SetFlags(wxTEXT_ATTR_LEFT_INDENT);
  text_control->SetStyle(caret_or_selection(*text_control), attr);
}

void zvr_dialog_richtexteditor::on_paragraph_spacing(wxCommandEvent& event) {
  wxRichTextAttr attr;
  attr.SetFlags(wxTEXT_ATTR_PARA_SPACING_AFTER);
  if (!text_control->GetStyle(text_control->GetInsertionPoint(), attr)) return;
  int spacing = attr.GetParagraphSpacingAfter();
  if (event.GetId() == id_spacing_more) {
    spacing += 20;
  } else {
    // Stops rather than clamps: 30 goes to 10 and then stays there, while 20 goes to 0.
    if (spacing < 20) return;
    spacing -= 20;
  }
  attr.SetParagraphSpacingAfter(spacing);
  attr.SetFlags(wxTEXT_ATTR_PARA_SPACING_AFTER);
  text_control->SetStyle(caret_or_selection(*text_control), attr);
}

void zvr_dialog_richtexteditor::on_line_spacing(wxCommandEvent& event) {
  wxRichTextAttr attr;
  attr.SetFlags(wxTEXT_ATTR_LINE_SPACING);
  if (!text_control->GetStyle(text_control->GetInsertionPoint(), attr)) return;
  const int id = event.GetId();
  // Counted in tenths of a line: 15 is one and a half, 20 is double.
  attr.SetLineSpacing(id == id_line_spacing_double ? 20 : id == id_line_spacing_one_half ? 15 : 0);
  attr.SetFlags(wxTEXT_ATTR_LINE_SPACING);
  text_control->SetStyle(caret_or_selection(*text_control), attr);
}

void zvr_dialog_richtexteditor::on_formatting_dialog(wxCommandEvent& event) {
  // With no selection the dialog covers the whole document. The range is fixed here, so the style
  // is read from and applied to the same text.
  const wxRichTextRange range = text_control->HasSelection()
                                    ? text_control->GetSelectionRange()
                                    : wxRichTextRange(0, text_control->GetLastPosition() + 1);
  long pages = wxRICHTEXT_FORMAT_FONT;
  int apply_flags = wxRICHTEXT_SETSTYLE_WITH_UNDO | wxRICHTEXT_SETSTYLE_OPTIMIZE;
  if (event.GetId() == id_font) {
    // Keeps a font change off the paragraphs' own attributes.
    apply_flags |= wxRICHTEXT_SETSTYLE_CHARACTERS_ONLY;
  } else if (event.GetId() == id_paragraph) {
    pages = wxRICHTEXT_FORMAT_TABS | wxRICHTEXT_FORMAT_BULLETS | wxRICHTEXT_FORMAT_INDENTS_SPACING;
  } else {
    pages = wxRICHTEXT_FORMAT_FONT | wxRICHTEXT_FORMAT_TABS | wxRICHTEXT_FORMAT_BULLETS |
            wxRICHTEXT_FORMAT_INDENTS_SPACING;
  }
  wxRichTextFormattingDialog dialog(pages, this, wxGetTranslation("Formatting"));
  dialog.GetStyle(text_control, range);
  // Any result but OK leaves the text as it was.
  if (modal_result(dialog) == wxID_OK) dialog.ApplyStyle(text_control, range, apply_flags);
}

// Ends in on_close, like the "Close" button.
void zvr_dialog_richtexteditor::on_exit(wxCommandEvent&) { Close(true); }

void zvr_dialog_richtexteditor::on_colour(wxCommandEvent&) {
  wxColourData data;
  data.SetChooseFull(true);
  data.SetColour(text_control->GetBackgroundColour());
  // Sixteen greys from 0 to 240 in steps of 16.
  for (int i = 0; i < 16; ++i) data.SetCustomColour(i, wxColour(i * 16, i * 16, i * 16, 255));
  wxColourDialog dialog(this, &data);
  if (modal_result(dialog) != wxID_OK) return;
  const wxColour chosen = dialog.GetColourData().GetColour();
  // The dialog decides the colour only; the opacity stays what its field set.
  set_background(wxColour(chosen.Red(), chosen.Green(), chosen.Blue(), background.Alpha()));
}

void zvr_dialog_richtexteditor::apply_preset(const wxColour& text_colour, const wxColour& background_colour) {
  wxRichTextAttr attr;
  attr.SetTextColour(text_colour);
  // A single call, so one undo brings back all the former text colours. The background is not part
  // of that undo.
  text_control->SetStyleEx(wxRichTextRange(0, text_control->GetLastPosition()), attr,
                           wxRICHTEXT_SETSTYLE_WITH_UNDO);
  set_background(background_colour);
}

void zvr_dialog_richtexteditor::on_black_on_white(wxCommandEvent&) {
  apply_preset(wxColour(0, 0, 0, 255), wxColour(255, 255, 255, 255));
}

void zvr_dialog_richtexteditor::on_white_on_black(wxCommandEvent&) {
  apply_preset(wxColour(255, 255, 255, 255), wxColour(0, 0, 0, 255));
}

void zvr_dialog_richtexteditor::apply_width_field() {
  long value = 0;
  if (!width_field->GetValue().ToLong(&value)) return;
  // An unchanged width returns early, so the window is not fitted again. The upper limit matters
  // where long has 64 bits and the cast would cut the value.
  if (value == text_width || value <= 0 || value > 0x7fffffffL) return;
  set_text_width(static_cast<int32_t>(value));
}

void zvr_dialog_richtexteditor::apply_opacity_field() {
  wxString text = opacity_field->GetValue();
  text.Replace("%", "");
  text.Replace(" ", "");
  double percent = 0.0;
  // Reads a point as the decimal sign whatever the locale; empty or other text fails and changes
  // nothing.
  if (!text.ToCDouble(&percent)) return;
  // Written as a negation so that "nan" is refused too: each comparison with it is false.
  if (!(percent >= 0.0 && percent <= 100.0)) return;
  // x * 2.55 in binary floating point falls just short of the half at 50 %
  // (127.4999...); x * 255 / 100 keeps 127.5 exact, so 50 % is alpha 128.
  const int alpha = static_cast<int>(std::min(percent * 255.0 / 100.0 + 0.5, 255.0));
  // Rewrites the field as well: 33.3 becomes alpha 85 and is then shown as 33 %.
  set_background(wxColour(background.Red(), background.Green(), background.Blue(), static_cast<unsigned char>(alpha)));
}

void zvr_dialog_richtexteditor::on_width_enter(wxCommandEvent&) { apply_width_field(); }
void zvr_dialog_richtexteditor::on_opacity_enter(wxCommandEvent&) { apply_opacity_field(); }

void zvr_dialog_richtexteditor::on_apply(wxCommandEvent&) {
  if (!medium) return;
  // Text typed without Enter has not reached background or text_width yet, so both fields are
  // taken over before the medium is told.
  apply_opacity_field();
  apply_width_field();
  medium->on_editor_event(t_richtext_editor_event::apply);
}

void zvr_dialog_richtexteditor::on_close_button(wxCommandEvent&) { Close(true); }

void zvr_dialog_richtexteditor::on_url(wxTextUrlEvent& event) {
  int result = wxID_OK;
  // The link's address is only shown, not opened; a queued answer takes the place of the box.
  if (zvr_modal_answers::take_result(result, wxID_OK, event.GetString())) return;
  wxMessageBox(event.GetString(), wxMessageBoxCaptionStr, wxOK | wxCENTRE, this);
}
