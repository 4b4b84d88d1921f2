#pragma once
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <utility>
#include <wx/glcanvas.h>
#include <wx/stopwatch.h>

#include "media/kept_picture.h"

class wxMouseCaptureLostEvent;
class zvr_timer;

// True once the canvas has its window on the display, so that a context can
// be made current on it.
bool zvr_canvas_drawable(const wxGLCanvas* canvas);

// The main OpenGL canvas: fills the main window and carries the whole user
// interface. Its frame-tick handler is the program's main loop body.
class zvrGLCanvas : public wxGLCanvas {
 public:
  zvrGLCanvas(wxWindow* parent, const wxGLAttributes& attributes);
  ~zvrGLCanvas() override;

  // Creates every main object of the program, the frame clock last. Main
  // thread, shared context current on this canvas.
  void InitGL();
  // Viewport, clear and the 17-units-wide projection of the canvas.
  void setup_viewport();
  // Swap interval of the output canvas from "/performance/" "vsync"; the
  // shared context is current on `canvas` afterwards.
  void apply_vsync(wxGLCanvas* canvas);
  // Stops the frame clock and waits for it (the main window's close).
  void stop_frame_clock();
  bool frame_clock_running() const { return timer_ != nullptr; }

  // Menu commands of the main window: the effect registry scans the effects
  // folder again; the program's own cache folders are emptied.
  void OnReloadEffects(wxCommandEvent& event);
  void ClearAllCaches(wxCommandEvent& event);

  void OnFrameTick(wxCommandEvent& event);
  void OnUpdateLive(wxCommandEvent& event);
  void OnSize(wxSizeEvent& event);
  void OnPaint(wxPaintEvent& event);

  // Input: each key down, key up and mouse event is one undo group. Keys
  // reach the key receivers once the start-up is complete; mouse events go to
  // the mouse receivers, the wheel target and then the widget under the mouse.
  // Not while shutting down. The output window forwards its keys here.
  void OnKeyDown(wxKeyEvent& event);
  void OnKeyUp(wxKeyEvent& event);
  void OnChar(wxKeyEvent& event);
  void OnMouse(wxMouseEvent& event);
  // One second after the last wheel event of a gesture.
  void OnEndOfWheelScroll(wxCommandEvent& event);
  void OnMouseCaptureLost(wxMouseCaptureLostEvent& event);

  // External time sources (OSC time signal, MIDI time code) set both: the
  // frame time follows clock_stamp while hold_counter counts down.
  std::atomic<int32_t> hold_counter{0};
  std::atomic<double> clock_stamp{0.0};
  // Another instance's frame time (ms), held for hold_frames frames. With
  // since_ms (a reading of zvr_clock), it was that instance's time then: the
  // next frame takes it on by the time since, which its wait for that frame
  // would otherwise lose. Main thread.
  void impose_time(int32_t frame_ms, int32_t hold_frames, std::optional<double> since_ms);
  // The frame time becomes frame_ms with the next frame and runs on from it
  // with the frames ("/zvr/sync"): this instance's own time from then on,
  // which nothing holds. Main thread.
  void move_time(int32_t frame_ms);

  // Milliseconds since the frame clock started (the stopwatch InitGL starts).
  long stopwatch_ms() const { return startup_watch_.Time(); }

 private:
  // The background is never erased: the frame handler paints every pixel.
  void on_erase_background(wxEraseEvent&) {}
  void run_frame(bool update_live);
  void composite_output();
  void memory_upkeep();
  void handle_mousewheel(const wxMouseEvent& event);

  // Keeps a wheel gesture's timer thread from posting to a canvas that is gone.
  struct wheel_target_guard {
    explicit wheel_target_guard(const wxWindow* owner) : canvas(owner) {}
    ~wheel_target_guard();
    wheel_target_guard(const wheel_target_guard&) = delete;
    wheel_target_guard& operator=(const wheel_target_guard&) = delete;
    const wxWindow* canvas;
  };

  std::unique_ptr<zvr_timer> timer_;
  wxStopWatch startup_watch_;
  // Frame handler state, main thread only.
  // The time impose_time set: the stamp it wrote, the clock's reading of
  // its signal, and the sender's time less this clock's as the least
  // delayed of the recent signals shows it. Each frame while it holds takes
  // the sender's time at the frame's start from it (unless the MIDI time
  // code wrote over it), so a frame that finds no new signal does not stand
  // still; taken: what the last frame took, none yet.
  struct running_time {
    double stamp = 0.0;
    double since_ms = 0.0;
    double offset_ms = 0.0;
    std::optional<double> taken;
  };
  std::optional<running_time> imposed_;
  // The recent signals as (clock's reading, sender's time less it): a
  // signal that waited (on the sender's busy frame, the network, this
  // instance's receiving) shows less, so the most of them is the sender's
  // time. Those of the last few frame periods (frame_cycle.cpp).
  std::deque<std::pair<double, double>> signal_offsets_;
  // How long each of the last frames took from its start to the dispatch of
  // what arrived (ms), the least of which stands for the next frame's drawing.
  static constexpr std::size_t k_drawing_history = 25;
  std::array<double, k_drawing_history> drawings_{};
  std::size_t drawings_count_ = 0;  // entries written so far, at most the history's size
  std::size_t drawings_next_ = 0;
  // Records this frame's time up to the dispatch (main thread).
  void note_drawing(double ms);
  // The least drawing among the last frames and this one (ms).
  double least_drawing(double this_frame_ms) const;
  std::optional<double> frame_began_ms_;  // the clock's reading when the running frame began; none between frames
  // This instance's own time less the frame clock's tick stamp (ms): what a
  // "/zvr/sync" moved it by, or where a followed master's time left it, so
  // that a slave whose master falls silent runs on from the master's time
  // by its own clock rather than jump back to it.
  double own_offset_ms_ = 0.0;
  bool running_alone_ = false;          // the followed master's signals stopped (logged once)
  double update_live_limit_ = 0.0;      // ordinary ticks whose frame time is below it are dropped
  int32_t last_memory_upkeep_ms_ = 0;   // frame time (ms) of the last once-a-second upkeep
  int history_framerate_ = 0;           // the frame rate kept at the first frame, 0 before
  // What the output window shows was drawn from; empty when unknown, and
  // then the next frame draws it.
  t_picture_key output_drawn_from_;
  bool in_frame_ = false;               // a frame runs: a tick a modal loop inside it dispatches does nothing
  wheel_target_guard wheel_guard_{this};  // last member: goes first

  wxDECLARE_EVENT_TABLE();
};
