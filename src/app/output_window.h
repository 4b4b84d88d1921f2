#pragma once
#include <cstdint>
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
  // Keys pressed on the output window act as on the main canvas.
  void on_key_down(wxKeyEvent& event);
  void on_key_up(wxKeyEvent& event);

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
  // Counts the paints and sizes the toolkit asked for: the frame draws the
  // window again after each, whether or not its picture changed.
  uint64_t repaints_asked() const { return repaints_asked_; }
  // Keys go to the main canvas's key handlers, as if pressed there.
  void OnKeyDown(wxKeyEvent& event);

 private:
  void on_key_up(wxKeyEvent& event);

  uint64_t repaints_asked_ = 0;  // main thread (toolkit events and the frame)

  wxDECLARE_EVENT_TABLE();
};
