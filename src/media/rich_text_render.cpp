// The rich-text medium's picture: the off-screen renderer window, the
// drawing into a bitmap and the deferred upload into the held texture.
#include <GL/glew.h>

#include "media/rich_text_media.h"

#include <algorithm>
#include <cstring>
#include <new>

#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/gauge.h>
#include <wx/gdicmn.h>
#include <wx/image.h>
#include <wx/intl.h>
#include <wx/richtext/richtextctrl.h>
#include <wx/settings.h>
#include <wx/sizer.h>

#include "core/logging.h"
#include "core/text_codec.h"
#include "media/globalmediacache.h"
#include "media/rich_text_bounds.h"
#include "media/rich_text_editor.h"
#include "media/rich_text_renderer.h"
#include "media/rich_text_state.h"

namespace {

int32_t max_texture_size() {
  t_richtext_state& s = richtext_state();
  if (s.max_texture_size == 0) {
    GLint size = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
    // Without a context nothing is reported: no limit is known then.
    s.max_texture_size = size > 0 ? size : 0x7fffffff;
  }
  return s.max_texture_size;
}

void log_too_large() {
  log_info_text(
      "ME003: Richtext: the resulting rendered text is too large for this system. Clamping size to system limit.");
}

// A dimension of an attribute in pixels; 0 for a share of its container,
// which is bounded by the container.
double in_pixels(const wxTextAttrDimension& d, double ppi) {
  if (!d.IsValid()) return 0.0;
  const double v = static_cast<double>(d.GetValue());
  switch (d.GetUnits()) {
    case wxTEXT_ATTR_UNITS_PIXELS: return v;
    case wxTEXT_ATTR_UNITS_TENTHS_MM: return v * ppi / 254.0;
    case wxTEXT_ATTR_UNITS_POINTS: return v * ppi / 72.0;
    case wxTEXT_ATTR_UNITS_HUNDREDTHS_POINT: return v / 100.0 * ppi / 72.0;
    default: return 0.0;
  }
}

std::string font_refusal(const wxRichTextAttr& attr, const t_richtext_bound& bound) {
  if (attr.HasFontPixelSize()) return richtext_font_refusal(attr.GetFontSize(), true, bound);
  if (attr.HasFontPointSize()) return richtext_font_refusal(attr.GetFontSize(), false, bound);
  return {};
}

// A picture is decoded, and scaled to the size its attributes give, while
// the document is laid out: both are judged first.
std::string picture_refusal(wxRichTextImage& image, const t_richtext_bound& bound) {
  const wxRichTextImageBlock& block = image.GetImageBlock();
  std::string why = richtext_picture_refusal(block.GetData(), block.GetDataSize(), bound);
  if (!why.empty()) return why;
  const wxTextBoxAttr& box = image.GetAttributes().GetTextBoxAttr();
  const double tallest = static_cast<double>(richtext_max_height(bound));
  const double widest = static_cast<double>(k_richtext_screens) * std::max(1, bound.render_width);
  const double w = std::max(in_pixels(box.GetWidth(), bound.pixels_per_inch),
                            in_pixels(box.GetMinSize().GetWidth(), bound.pixels_per_inch));
  const double h = std::max(in_pixels(box.GetHeight(), bound.pixels_per_inch),
                            in_pixels(box.GetMinSize().GetHeight(), bound.pixels_per_inch));
  if (w > widest || h > tallest)
    return richtext_layout_refusal(static_cast<int32_t>(std::min(w, 2e9)), static_cast<int32_t>(std::min(h, 2e9)),
                                   bound);
  return {};
}

std::string object_refusal(wxRichTextObject& object, const t_richtext_bound& bound) {
  std::string why = font_refusal(object.GetAttributes(), bound);
  if (why.empty())
    if (auto* image = dynamic_cast<wxRichTextImage*>(&object)) why = picture_refusal(*image, bound);
  if (why.empty())
    if (auto* composite = dynamic_cast<wxRichTextCompositeObject*>(&object))
      for (wxRichTextObjectList::compatibility_iterator node = composite->GetChildren().GetFirst();
           node && why.empty(); node = node->GetNext())
        why = object_refusal(*node->GetData(), bound);
  return why;
}

// What the loaded document asks that the render size cannot show, before
// the toolkit lays it out; empty when nothing.
std::string document_refusal(wxRichTextBuffer& buffer, const t_richtext_bound& bound) {
  std::string why = font_refusal(buffer.GetBasicStyle(), bound);
  if (why.empty()) why = font_refusal(buffer.GetDefaultStyle(), bound);
  if (why.empty()) why = object_refusal(buffer, bound);
  return why;
}

t_richtext_bound output_bound() {
  t_richtext_bound bound;
  richtext_render_size(bound.render_width, bound.render_height);
  bound.render_width = std::max(1, bound.render_width);
  bound.render_height = std::max(1, bound.render_height);
  const wxSize ppi = wxGetDisplayPPI();
  if (ppi.y > 0) bound.pixels_per_inch = ppi.y;
  return bound;
}

}  // namespace

bool zvr_cachedrichtext::refuses_document(const std::string& document_bytes) const {
  const std::string refusal = richtext_size_refusal(document_bytes, output_bound());
  if (refusal.empty()) return false;
  log_error(refusal);
  return true;
}

bool zvr_cachedrichtext::refuse_oversized_text() {
  if (rich_text.empty()) return false;
  // Judged on the bytes, before the toolkit reads or lays out any of it.
  if (!refuses_document(to_bytes(rich_text))) return false;
  rich_text = shown_text;
  close_renderer();
  return true;
}

zvr_dialog_richtextrenderer* zvr_cachedrichtext::prepare_renderer() {
  if (zvr_dialog_richtextrenderer* existing = renderer.get()) return existing;
  auto* window = new zvr_dialog_richtextrenderer(wxTheApp ? wxTheApp->GetTopWindow() : nullptr, "Rich Text",
                                                 wxPoint(0, 0), wxSize(700, 600), wxCAPTION | wxSTAY_ON_TOP);
  window->SetTitle(_("Rendering Richtext"));
  window->SetSize(400, 66);
  wxBoxSizer* column = new wxBoxSizer(wxVERTICAL);
  column->Add(400, 1);
  column->Add(window->gauge, 0, wxEXPAND);
  column->Add(window->text_control, 0, wxEXPAND);
  window->SetSizer(column);
  const wxSize size = window->GetSize();
  // All of it but one pixel column left of the screen: shown, so that the
  // control lays out as on screen, yet out of the operator's way.
  window->Move(1 - size.x, 100);
  window->Show();
  if (zvr_dialog_richtexteditor* window_with_focus = editor.get()) window_with_focus->SetFocus();
  renderer = window;
  return window;
}

void zvr_cachedrichtext::close_renderer() {
  if (zvr_dialog_richtextrenderer* window = renderer.get()) window->Close(true);
  renderer = nullptr;
}

void zvr_cachedrichtext::take_texture(uint32_t texture_width, uint32_t texture_height) {
  zvr_globalmediacache::release_pooled_texture(texture);
  texture = zvr_globalmediacache::get_pooled_texture(texture_width, texture_height, pooled_texture::tag_held,
                                                     pooled_texture::kind_uncompressed, GL_RGBA);
}

void zvr_cachedrichtext::render() {
  const int32_t limit = max_texture_size();
  // A width read from a show may be 0, negative or huge: the bitmap and the
  // layout need at least one column, and no more than a texture can hold.
  if (render_width > limit) {
    log_too_large();
    render_width = limit;
  }
  render_width = std::max(render_width, 1);
  if (refuse_oversized_text()) return;

  zvr_dialog_richtextrenderer* window = prepare_renderer();
  wxRichTextCtrl& control = *window->text_control;
  // The editor's control is the render width plus a scroll bar that is
  // always shown; this one shows none, so the text lays out as wide there.
  const int hs = std::max(0, wxSystemSettings::GetMetric(wxSYS_HSCROLL_Y, window));
  const wxSize control_size(render_width, hs + 10);
  control.SetMinSize(control_size);
  control.SetMaxSize(control_size);
  // The box gives no child more than the window's 400 pixels: the control
  // takes its size after the layout, so that the document lays out at the
  // render width, which may be wider than the window.
  window->Layout();
  control.SetSize(control_size);
  window->Update();

  const t_richtext_bound bound = output_bound();
  if (rich_text.empty())
    control.Clear();
  else
    load_into(control.GetBuffer());
  std::string refusal = document_refusal(control.GetBuffer(), bound);
  int32_t laid_out_height = 1;
  if (refusal.empty()) {
    control.LayoutContent();
    window->Update();
    laid_out_height = std::max(control.GetVirtualSize().y, 1);
    refusal = richtext_layout_refusal(render_width, laid_out_height, bound);
  }
  if (!refusal.empty()) {
    // The picture and the document stay those shown; the renderer must not
    // draw the refused one while it closes.
    log_error(refusal);
    control.Clear();
    rich_text = shown_text;
    close_renderer();
    return;
  }
  render_height = laid_out_height;
  if (render_height > limit) {
    log_too_large();
    render_height = limit;
  }

  take_texture(static_cast<uint32_t>(render_width), static_cast<uint32_t>(render_height));

  wxBitmap bitmap(render_width, render_height, 32);
  if (!bitmap.IsOk()) {
    pending_pixels = std::vector<uint8_t>();
    log_info_text("ME007: No memory left for text creation ");
    return;
  }
  {
    wxMemoryDC dc(bitmap);
    dc.SetBackground(wxBrush(background));
    dc.Clear();
    wxRichTextBuffer& buffer = control.GetBuffer();
    wxRichTextDrawingContext context(&buffer);
    buffer.Draw(dc, context, buffer.GetOwnRange(), wxRichTextSelection(), wxRect(0, 0, render_width, render_height),
                0, wxRICHTEXT_DRAW_IGNORE_CACHE | wxRICHTEXT_DRAW_PRINT);
    dc.SelectObject(wxNullBitmap);
  }

  set_base_dimensions();

  const wxImage image = bitmap.ConvertToImage().Mirror(false);
  const std::size_t bytes = static_cast<std::size_t>(render_width) * static_cast<std::size_t>(render_height) * 3;
  pending_pixels.clear();
  if (!image.IsOk() || !image.GetData()) {
    log_info_text("ME007: No memory left for text creation ");
    return;
  }
  try {
    pending_pixels.resize(bytes);
  } catch (const std::bad_alloc&) {
    pending_pixels = std::vector<uint8_t>();
    // The window stays: the next rendering reuses it, loading closes it.
    log_info_text("ME007: No memory left for text creation ");
    return;
  }
  std::memcpy(pending_pixels.data(), image.GetData(), bytes);
  pending_width = render_width;
  pending_height = render_height;
  shown_text = rich_text;
  close_renderer();
}

void zvr_cachedrichtext::get_texture(uint32_t& frame_texture, const zvr_wptr<zvr_widget>&, int32_t) {
  frame_texture = texture ? texture : zvr_globalmediacache::default_texture;
  if (pending_pixels.empty() || !texture) return;
  GLint alignment = 4;
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
  glBindTexture(GL_TEXTURE_2D, texture);
  // Rows of 3-byte pixels are tightly packed: any width, not only multiples of 4.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, pending_width, pending_height, GL_RGB, GL_UNSIGNED_BYTE,
                  pending_pixels.data());
  glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
  glBindTexture(GL_TEXTURE_2D, 0);
  pending_pixels = std::vector<uint8_t>();
}
