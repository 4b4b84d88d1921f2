#pragma once
#include <wx/frame.h>
#include <wx/glcanvas.h>

class zvrGLSlaveCanvas;

// The output window: a frame the user cannot close, holding the canvas that
// shows the composed output.
class zvrSlaveframe : public wxFrame {
 public:
  zvrSlaveframe(const wxString& title, long style);

  // Gives the focus to the canvas when there is one.
  void SetFocus() override;
  void OnClose(wxCloseEvent& event);

  zvrGLSlaveCanvas* canvas = nullptr;

 private:
  void on_erase_background(wxEraseEvent&) {}

  wxDECLARE_EVENT_TABLE();
};

// The output canvas. Mouse clicks and motion never reach the widgets; only
// entering and leaving change the cursor.
class zvrGLSlaveCanvas : public wxGLCanvas {
 public:
  zvrGLSlaveCanvas(zvrSlaveframe* parent, const wxGLAttributes& attributes);

  void OnSize(wxSizeEvent& event);
  void OnPaint(wxPaintEvent& event);
  void OnMouse(wxMouseEvent& event);

 private:
  wxDECLARE_EVENT_TABLE();
};
