#include "media/rich_text_renderer.h"

#include <thread>

#include <wx/gauge.h>
#include <wx/richtext/richtextctrl.h>

wxBEGIN_EVENT_TABLE(zvr_dialog_richtextrenderer, wxDialog)
  EVT_CLOSE(zvr_dialog_richtextrenderer::on_close)
wxEND_EVENT_TABLE()

zvr_dialog_richtextrenderer::zvr_dialog_richtextrenderer(wxWindow* parent, const wxString& title,
                                                         const wxPoint& position, const wxSize& size, long style)
    : wxDialog(parent, wxID_ANY, title, position, size, style) {
  gauge = new wxGauge(this, wxID_ANY, 10, wxDefaultPosition, wxDefaultSize, wxGA_HORIZONTAL);
  text_control = new wxRichTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                    wxRE_MULTILINE);
  // No scroll bars: one squeezed into the control's few pixels of height
  // upsets GTK, and without them the visible width is the control's width,
  // the same whether or not the document overflows.
  text_control->ShowScrollbars(wxSHOW_SB_NEVER, wxSHOW_SB_NEVER);
}

void zvr_dialog_richtextrenderer::on_close(wxCloseEvent&) {
  for (int step = 0; step < gauge->GetRange(); step += 10) {
    gauge->SetValue(step);
    std::this_thread::yield();
  }
  Destroy();
}
