// The rich-text editor window: construction, menus, toolbar and layout.
#include "media/rich_text_editor.h"

#include <algorithm>
#include <cstdint>
#include <cmath>

#include <wx/artprov.h>
#include <wx/bitmap.h>
#include <wx/button.h>
#include <wx/cshelp.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/display.h>
#include <wx/image.h>
#include <wx/intl.h>
#include <wx/menu.h>
#include <wx/richtext/richtextctrl.h>
#include <wx/richtext/richtexthtml.h>
#include <wx/richtext/richtextxml.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/toolbar.h>

#include "media/rich_text_media.h"

namespace {

// Builds the editor window and fits it to its text. The constructor registers the document and
// picture handlers, then makes the menus, the toolbar and the controls, and only then sets a
// background, because set_background writes to controls that build_layout creates. build_layout
// also leaves the settings row, the scrolling text area and the first window width in members, and
// set_text_width works from these each time the text width changes. Commands from the menus, tools
// and fields reach their handlers through the event table.
const wxColour k_band_colour(232, 232, 232, 255);
// The widest window the desktop toolkit makes.
constexpr int64_t k_widest_window = 32767;

// A 16 x 16 tool icon: the theme's picture when it has one, else the label
// letters drawn in the style the tool applies.
wxBitmap tool_icon(const wxArtID& art, const wxString& letters, wxFontWeight weight = wxFONTWEIGHT_NORMAL,
                   wxFontStyle style = wxFONTSTYLE_NORMAL, bool underlined = false) {
  // An empty identifier skips the theme, so tools such as bold and italic show their drawn letter
  // under every theme.
  if (!art.empty()) {
    const wxBitmap themed = wxArtProvider::GetBitmap(art, wxART_TOOLBAR, wxSize(16, 16));
    if (themed.IsOk()) return themed;
  }
  wxBitmap icon(16, 16, 24);
  wxMemoryDC dc(icon);
  dc.SetBackground(*wxWHITE_BRUSH);
  dc.Clear();
  // Two letters get 6 points and a single one 10, so that either has a chance to fit in 16 pixels.
  wxFont font(wxFontInfo(letters.length() > 1 ? 6 : 10).Family(wxFONTFAMILY_SWISS));
  font.SetWeight(weight);
  font.SetStyle(style);
  font.SetUnderlined(underlined);
  dc.SetFont(font);
  dc.SetTextForeground(*wxBLACK);
  // Centred by the measured size: a letter 8 pixels wide starts at x = (16 - 8) / 2 = 4.
  const wxSize extent = dc.GetTextExtent(letters);
  dc.DrawText(letters, (16 - extent.x) / 2, (16 - extent.y) / 2);
  // The bitmap must leave the drawing context before it is returned: while selected there it may
  // not be used elsewhere.
  dc.SelectObject(wxNullBitmap);
  return icon;
}

// Lines of an alignment icon: full-width strokes placed left, centred or right.
wxBitmap alignment_icon(int alignment) {
  wxBitmap icon(16, 16, 24);
  wxMemoryDC dc(icon);
  dc.SetBackground(*wxWHITE_BRUSH);
  dc.Clear();
  dc.SetPen(*wxBLACK_PEN);
  for (int row = 0; row < 5; ++row) {
    const int length = row % 2 == 0 ? 14 : 8;
    // Long strokes (14) start at x = 1 in all three icons; only the short ones (8) move: x = 1 for
    // left, (16 - 8) / 2 = 4 for centred, 15 - 8 = 7 for right. The five rows lie at y = 2, 5, 8,
    // 11 and 14.
    const int x = alignment == 0 ? 1 : alignment == 1 ? (16 - length) / 2 : 15 - length;
    dc.DrawLine(x, 2 + row * 3, x + length, 2 + row * 3);
  }
  dc.SelectObject(wxNullBitmap);
  return icon;
}

// Takes ownership of the handler, which must come from new: it is deleted when its type is already
// registered, else wxImage keeps it for the process. The caller must not use the pointer
// afterwards.
void register_image_handler(wxImageHandler* handler, wxBitmapType type) {
  if (wxImage::FindHandler(type)) {
    delete handler;
    return;
  }
  wxImage::AddHandler(handler);
}

}  // namespace

// A menu entry and a tool with the same identifier send the same menu event, so one row serves
// both. Where several identifiers share a handler, it tells them apart by event.GetId(). The
// clipboard, undo and select-all entries have no row: ProcessEvent hands them to the focused
// control. A new command needs its identifier in the header and a row here.
wxBEGIN_EVENT_TABLE(zvr_dialog_richtexteditor, wxFrame)
  EVT_CLOSE(zvr_dialog_richtexteditor::on_close)
  EVT_MENU(id_bold, zvr_dialog_richtexteditor::on_bold)
  EVT_MENU(id_italic, zvr_dialog_richtexteditor::on_italic)
  EVT_MENU(id_underline, zvr_dialog_richtexteditor::on_underline)
  EVT_MENU(id_align_left, zvr_dialog_richtexteditor::on_align)
  EVT_MENU(id_align_centre, zvr_dialog_richtexteditor::on_align)
  EVT_MENU(id_align_right, zvr_dialog_richtexteditor::on_align)
  EVT_UPDATE_UI(id_bold, zvr_dialog_richtexteditor::on_update_bold)
  EVT_UPDATE_UI(id_italic, zvr_dialog_richtexteditor::on_update_italic)
  EVT_UPDATE_UI(id_underline, zvr_dialog_richtexteditor::on_update_underline)
  EVT_UPDATE_UI(id_align_left, zvr_dialog_richtexteditor::on_update_align)
  EVT_UPDATE_UI(id_align_centre, zvr_dialog_richtexteditor::on_update_align)
  EVT_UPDATE_UI(id_align_right, zvr_dialog_richtexteditor::on_update_align)
  EVT_UPDATE_UI(id_font, zvr_dialog_richtexteditor::on_update_needs_selection)
  EVT_UPDATE_UI(id_paragraph, zvr_dialog_richtexteditor::on_update_needs_selection)
  EVT_UPDATE_UI(id_font_and_paragraph, zvr_dialog_richtexteditor::on_update_needs_selection)
  EVT_MENU(id_indent_more, zvr_dialog_richtexteditor::on_indent)
  EVT_MENU(id_indent_less, zvr_dialog_richtexteditor::on_indent)
  EVT_MENU(id_spacing_more, zvr_dialog_richtexteditor::on_paragraph_spacing)
  EVT_MENU(id_spacing_less, zvr_dialog_richtexteditor::on_paragraph_spacing)
  EVT_MENU(id_line_spacing_normal, zvr_dialog_richtexteditor::on_line_spacing)
  EVT_MENU(id_line_spacing_one_half, zvr_dialog_richtexteditor::on_line_spacing)
  EVT_MENU(id_line_spacing_double, zvr_dialog_richtexteditor::on_line_spacing)
  EVT_MENU(id_font, zvr_dialog_richtexteditor::on_formatting_dialog)
  EVT_MENU(id_paragraph, zvr_dialog_richtexteditor::on_formatting_dialog)
  EVT_MENU(id_font_and_paragraph, zvr_dialog_richtexteditor::on_formatting_dialog)
  EVT_MENU(wxID_EXIT, zvr_dialog_richtexteditor::on_exit)
  EVT_BUTTON(id_colour, zvr_dialog_richtexteditor::on_colour)
  EVT_BUTTON(id_black_on_white, zvr_dialog_richtexteditor::on_black_on_white)
  EVT_BUTTON(id_white_on_black, zvr_dialog_richtexteditor::on_white_on_black)
  EVT_TEXT_ENTER(id_width_field, zvr_dialog_richtexteditor::on_width_enter)
  EVT_TEXT_ENTER(id_opacity_field, zvr_dialog_richtexteditor::on_opacity_enter)
  EVT_BUTTON(wxID_OK, zvr_dialog_richtexteditor::on_apply)
  EVT_BUTTON(wxID_CANCEL, zvr_dialog_richtexteditor::on_close_button)
  EVT_TEXT_URL(wxID_ANY, zvr_dialog_richtexteditor::on_url)
wxEND_EVENT_TABLE()

zvr_dialog_richtexteditor::zvr_dialog_richtexteditor(wxWindow* parent, const wxString& title, const wxSize& size)
    : wxFrame(parent, wxID_ANY, title, wxDefaultPosition, size, wxDEFAULT_FRAME_STYLE) {
  Bind(wxEVT_PAINT, &zvr_dialog_richtexteditor::on_paint, this);
  // One provider for the process: another already installed keeps its texts.
  if (!wxHelpProvider::Get()) wxHelpProvider::Set(new wxSimpleHelpProvider);

  // The handler lists belong to the whole process, not to this window. Looking each type up first
  // keeps a second editor window from adding the same handler again.
  if (!wxRichTextBuffer::FindHandler(wxRICHTEXT_TYPE_XML))
    wxRichTextBuffer::AddHandler(new wxRichTextXMLHandler("XML", "xml", wxRICHTEXT_TYPE_XML));
  if (!wxRichTextBuffer::FindHandler(wxRICHTEXT_TYPE_HTML))
    wxRichTextBuffer::AddHandler(new wxRichTextHTMLHandler("HTML", "html", wxRICHTEXT_TYPE_HTML));
  register_image_handler(new wxPNGHandler, wxBITMAP_TYPE_PNG);
  register_image_handler(new wxJPEGHandler, wxBITMAP_TYPE_JPEG);
  register_image_handler(new wxGIFHandler, wxBITMAP_TYPE_GIF);

  // build_layout has to come before set_background, which would otherwise write through
  // opacity_field and text_control while they are still null.
  build_menus();
  build_toolbar();
  build_layout();
  set_background(wxColour(255, 255, 255, 255));
  // Until set_medium is called, "Apply" does nothing and closing destroys the window directly.
  medium = nullptr;
}

// Nothing to free by hand: the child windows and sizers go with the frame, and the medium is not
// owned.
zvr_dialog_richtexteditor::~zvr_dialog_richtexteditor() = default;

void zvr_dialog_richtexteditor::build_menus() {
  // The whole label is the key for the translation, with its "&" mnemonic and the shortcut after
  // the tab. A translated text therefore has to carry the shortcut too, or the entry loses it.
  const auto item = [](wxMenu* menu, int id, const char* label, wxItemKind kind = wxITEM_NORMAL) {
    menu->Append(id, wxGetTranslation(label), wxEmptyString, kind);
  };
  // These standard identifiers are ones the rich-text control handles itself, so they work while
  // it has the focus.
  wxMenu* edit = new wxMenu;
  item(edit, wxID_UNDO, "&Undo\tCtrl+Z");
  item(edit, wxID_REDO, "&Redo\tCtrl+Y");
  edit->AppendSeparator();
  item(edit, wxID_CUT, "Cu&t\tCtrl+X");
  item(edit, wxID_COPY, "&Copy\tCtrl+C");
  item(edit, wxID_PASTE, "&Paste\tCtrl+V");
  edit->AppendSeparator();
  item(edit, wxID_SELECTALL, "Select A&ll\tCtrl+A");

  wxMenu* format = new wxMenu;
  // Checkable, because the update handlers call Check on these entries, which a plain menu entry
  // does not support.
  item(format, id_bold, "&Bold\tCtrl+B", wxITEM_CHECK);
  item(format, id_italic, "&Italic\tCtrl+I", wxITEM_CHECK);
  item(format, id_underline, "&Underline\tCtrl+U", wxITEM_CHECK);
  format->AppendSeparator();
  item(format, id_align_left, "L&eft Align", wxITEM_CHECK);
  item(format, id_align_right, "&Right Align", wxITEM_CHECK);
  item(format, id_align_centre, "&Centre", wxITEM_CHECK);
  format->AppendSeparator();
  item(format, id_indent_more, "Indent &More");
  item(format, id_indent_less, "Indent &Less");
  format->AppendSeparator();
  item(format, id_spacing_more, "Increase Paragraph &Spacing");
  item(format, id_spacing_less, "Decrease &Paragraph Spacing");
  format->AppendSeparator();
  item(format, id_line_spacing_normal, "Normal Line Spacing");
  item(format, id_line_spacing_one_half, "1.5 Line Spacing");
  item(format, id_line_spacing_double, "Double Line Spacing");
  format->AppendSeparator();
  item(format, id_font, "&Font...");
  item(format, id_paragraph, "&Paragraph...");
  item(format, id_font_and_paragraph, "Font and Pa&ragraph...\tShift+Ctrl+F");

  // The bar takes ownership of both menus and the frame of the bar.
  wxMenuBar* bar = new wxMenuBar;
  bar->Append(edit, wxGetTranslation("&Edit"));
  bar->Append(format, wxGetTranslation("F&ormat"));
  SetMenuBar(bar);
}

void zvr_dialog_richtexteditor::build_toolbar() {
  wxToolBar* tools = CreateToolBar(wxTB_DEFAULT_STYLE);
  // Must match the size tool_icon and alignment_icon draw, and be set before the first tool is
  // added.
  tools->SetToolBitmapSize(wxSize(16, 16));
  tools->SetMargins(40, 4);
  const auto tool = [tools](int id, const char* label, const wxBitmap& icon) {
    tools->AddTool(id, wxGetTranslation(label), icon, wxEmptyString);
  };
  tool(wxID_CUT, "Cut", tool_icon(wxART_CUT, "Ct"));
  tool(wxID_COPY, "Copy", tool_icon(wxART_COPY, "Cp"));
  tool(wxID_PASTE, "Paste", tool_icon(wxART_PASTE, "Ps"));
  tools->AddSeparator();
  tool(wxID_UNDO, "Undo", tool_icon(wxART_UNDO, "Un"));
  tool(wxID_REDO, "Redo", tool_icon(wxART_REDO, "Re"));
  tools->AddSeparator();
  // The empty art identifier sends tool_icon straight to drawing, in the weight, slant or
  // underline the tool applies.
  tool(id_bold, "Bold", tool_icon(wxArtID(), "B", wxFONTWEIGHT_BOLD));
  tool(id_italic, "Italic", tool_icon(wxArtID(), "I", wxFONTWEIGHT_NORMAL, wxFONTSTYLE_ITALIC));
  tool(id_underline, "Underline", tool_icon(wxArtID(), "U", wxFONTWEIGHT_NORMAL, wxFONTSTYLE_NORMAL, true));
  tools->AddSeparator();
  tool(id_align_left, "Align Left", alignment_icon(0));
  tool(id_align_centre, "Centre", alignment_icon(1));
  tool(id_align_right, "Align Right", alignment_icon(2));
  tools->AddSeparator();
  tool(id_indent_less, "Indent Less", tool_icon(wxArtID(), "<"));
  tool(id_indent_more, "Indent More", tool_icon(wxArtID(), ">"));
  tools->AddSeparator();
  tool(id_font, "Font", tool_icon(wxArtID(), "F"));
  // Has to follow the last AddTool: the toolbar lays out and shows its tools here.
  tools->Realize();
}

void zvr_dialog_richtexteditor::build_layout() {
  // Three rows from the top: settings, text area, buttons. Only the text area has a stretch
  // factor, so it takes all the spare height.
  wxBoxSizer* column = new wxBoxSizer(wxVERTICAL);

  wxBoxSizer* settings = new wxBoxSizer(wxHORIZONTAL);
  // Adds at the end of the row, as control does, so the order of the calls below is the order on
  // screen. The colour is the one on_paint gives the band behind the row.
  const auto label = [this, settings](const char* text) {
    wxStaticText* shown = new wxStaticText(this, wxID_ANY, wxGetTranslation(text));
    shown->SetBackgroundColour(k_band_colour);
    settings->Add(shown, 0, wxEXPAND | wxTOP, 6);
  };
  const auto control = [settings](wxWindow* window) { settings->Add(window, 0, wxEXPAND | wxLEFT | wxRIGHT, 2); };
  // Fields as wide as what they hold and buttons as wide as their labels,
  // not the toolkit's standard sizes, which leave the presets no room in
  // the window's first width.
  const auto field = [this](int id, const char* value, const char* widest) {
    // Without wxTE_PROCESS_ENTER the field would send no enter event, and on_width_enter and
    // on_opacity_enter would not run.
    wxTextCtrl* made = new wxTextCtrl(this, id, value, wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER);
    // Measures the sample text and adds the field's own borders. The sample sets only the visible
    // width, so a longer number can still be typed.
    made->SetInitialSize(made->GetSizeFromTextSize(made->GetTextExtent(widest)));
    return made;
  };
  const auto button = [this](int id, const char* text) {
    return new wxButton(this, id, wxGetTranslation(text), wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
  };
  label("Pixel width of text texture");
  // The same width as text_width starts with; set_text_width rewrites the field later.
  width_field = field(id_width_field, "400", "000000");
  control(width_field);
  label("Background");
  control(button(id_colour, "Color"));
  label("Opacity");
  // A placeholder: the constructor's set_background replaces it with "100 %" before the window is
  // used.
  opacity_field = field(id_opacity_field, "255", "100 %");
  control(opacity_field);
  control(button(id_black_on_white, "Black on White"));
  control(button(id_white_on_black, "White on Black"));
  column->Add(settings, 0, wxEXPAND | wxLEFT | wxRIGHT, 4);
  // Kept so that set_text_width can ask how wide the row needs to be; the column sizer owns it.
  settings_row = settings;

  // The text control keeps the text width, wider than the screen if it
  // must: the area around it scrolls sideways, so that the window never has
  // to grow past the screen for it.
  text_area = new wxScrolledWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxHSCROLL | wxBORDER_NONE);
  // Sideways in steps of 10 pixels; 0 turns vertical scrolling off here, which the text control
  // does for itself.
  text_area->SetScrollRate(10, 0);
  // Hatches what the text control leaves free, in the pattern on_paint gives the frame.
  text_area->Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
    wxPaintDC dc(text_area);
    dc.SetBackground(wxBrush(wxColour(64, 64, 64, 255), wxBRUSHSTYLE_HORIZONTAL_HATCH));
    dc.Clear();
  });
  wxBoxSizer* area = new wxBoxSizer(wxHORIZONTAL);
  // A child of text_area, not of the frame, so that it moves when the area scrolls. wxWANTS_CHARS
  // lets keys such as Tab and Enter reach the text instead of moving the focus.
  text_control = new wxRichTextCtrl(text_area, id_text_control, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                    wxVSCROLL | wxHSCROLL | wxALWAYS_SHOW_SB | wxBORDER_NONE | wxWANTS_CHARS);
  text_control->SetFont(wxFont(wxFontInfo(12).Family(wxFONTFAMILY_ROMAN)));
  text_control->SetMinSize(wxSize(420, 320));
  // The two spacers share the spare width and so centre the control, which has no stretch factor
  // and keeps its minimum width. In a narrower area they shrink to nothing and the area scrolls.
  area->AddStretchSpacer();
  area->Add(text_control, 0, wxEXPAND);
  area->AddStretchSpacer();
  text_area->SetSizer(area);
  // Its own minimum is the control's; the window's is set_text_width's.
  text_area->SetMinSize(wxSize(1, 1));
  column->Add(text_area, 1, wxEXPAND | wxALL, 2);

  wxBoxSizer* buttons = new wxBoxSizer(wxHORIZONTAL);
  // In a plain frame wxID_OK and wxID_CANCEL have no built-in effect; the event table leads them
  // to on_apply and on_close_button.
  apply_button = new wxButton(this, wxID_OK, wxGetTranslation("Apply"));
  close_button = new wxButton(this, wxID_CANCEL, wxGetTranslation("Close"));
  buttons->AddStretchSpacer();
  buttons->Add(apply_button, 0, wxLEFT | wxRIGHT, 2);
  buttons->Add(close_button, 0, wxLEFT | wxRIGHT, 2);
  buttons->AddStretchSpacer();
  column->Add(buttons, 0, wxEXPAND);

  SetSizer(column);
  // Read before anything widens the window: set_text_width goes back to this width after a wide
  // text.
  first_width = GetSize().x;
}

void zvr_dialog_richtexteditor::set_background(const wxColour& colour) {
  // The stored colour with its alpha is what counts. The field shows the alpha as a rounded
  // percentage (128 * 100 / 255 + 0.5 = 50.7, shown as 50 %), and the text control gets the colour
  // without it, so the editor itself always looks opaque.
  background = colour;
  const int percent = static_cast<int>(colour.Alpha() * 100.0 / 255.0 + 0.5);
  // ChangeValue sends no text event, unlike SetValue. apply_opacity_field strips the " %" again.
  opacity_field->ChangeValue(wxString::Format("%d", percent) + " %");
  text_control->SetBackgroundColour(wxColour(colour.Red(), colour.Green(), colour.Blue()));
  text_control->Refresh();
}

wxRect zvr_dialog_richtexteditor::screen_room() const {
  // A window that lies on no screen gives wxNOT_FOUND; screen 0 then stands in.
  const int index = wxDisplay::GetFromWindow(this);
  const wxDisplay display(index == wxNOT_FOUND ? 0u : static_cast<unsigned>(index));
  const wxRect room = display.GetClientArea();
  // Falls back to the full screen when the work area comes back empty, so that the widths in
  // set_text_width are not cut to 0.
  return room.IsEmpty() ? display.GetGeometry() : room;
}

void zvr_dialog_richtexteditor::set_text_width(int32_t width) {
  // Stored as asked, even where the control below is capped at k_widest_window. The range is not
  // checked here; apply_width_field lets through only widths above 0.
  text_width = width;
  // Metrics a port cannot tell come back as -1.
  const int vs = std::max(0, wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, this));
  const int bx = std::max(0, wxSystemSettings::GetMetric(wxSYS_BORDER_X, this));
  const int hs = std::max(0, wxSystemSettings::GetMetric(wxSYS_HSCROLL_Y, this));
  // No wider than the toolkit can make a window (and no sum past int).
  const int control_width = static_cast<int>(std::min<int64_t>(static_cast<int64_t>(width) + vs, k_widest_window));
  // Only the width matters here: the sizer stretches the control to the height of the area.
  text_control->SetMinSize(wxSize(control_width, hs + 10));
  // Works out the scrollable width again from the new minimum; without it the scroll bar would
  // keep the old range.
  text_area->FitInside();

  // What the window needs: the text whole, and the settings row; no more
  // than the screen holds, the rest of a wide text scrolls.
  const wxRect room = screen_room();
  // Borders count in the window's size but not in the row's minimum, so they are added. The 8 is
  // the 4 pixels build_layout leaves on each side of the row.
  const int decoration = std::max(0, GetSize().x - GetClientSize().x);
  const int row = settings_row->GetMinSize().x + 8 + decoration;
  // In 64 bits, since a width near the int32_t limit plus the scroll bars would overflow. With
  // 17-pixel bars and a 1-pixel border, a text of 1000 needs 1000 + 34 + 1 = 1035.
  const int64_t text = static_cast<int64_t>(width) + 2 * vs + bx;
  const int wanted = static_cast<int>(std::min<int64_t>(std::max<int64_t>({text, 700, row}), room.width));
  // The text width is left out of the minimum, so the operator may make the window narrower than
  // the text and scroll. On a screen under 700 pixels the minimum shrinks with it.
  SetMinSize(wxSize(std::min(std::max(700, row), room.width), 300));
  const wxSize now = GetSize();
  // Widened for the text; or back to the first width when the window still
  // has the width this gave it (the operator did not size it since).
  int new_width = now.x;
  // Say the first width is 720, the row needs less than 700 and the screen has 1920. Text 1000
  // wants 1035: the window grows and fitted_width becomes 1035. Text 400 then wants 700, and the
  // window, still 1035, goes back to 720. Had the operator dragged it to 1100 in between, neither
  // case would hold and it would stay at 1100.
  if (now.x < wanted)
    new_width = wanted;
  else if (fitted_width != 0 && now.x == fitted_width)
    new_width = std::max(wanted, std::min(first_width, room.width));
  // Also cuts a window that neither case changed but that is wider than the screen it is on now.
  new_width = std::min(new_width, room.width);
  // fitted_width changes only along with the size, so a width the operator chose is not taken for
  // one given here.
  if (new_width != now.x) {
    SetSize(new_width, now.y);
    fitted_width = new_width;
  }
  // The whole window on the screen: moved in from the right edge.
  const wxPoint at = GetPosition();
  // room.x need not be 0 on a second screen. With room from 0 to 1920, a window 1035 wide at x =
  // 1200 would end at 2235 and moves to 885.
  const int right = room.x + room.width;
  if (at.x + new_width > right) Move(std::max(room.x, right - new_width), at.y);

  width_field->ChangeValue(wxString::Format("%d", width));
  // Needed even when the window kept its size: no size event comes then, and the control's new
  // minimum would not take effect.
  Layout();
  Refresh();
}
