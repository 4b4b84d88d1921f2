#pragma once

// While it lives, the frame handler does no per-frame work (the show stands
// still, as it does under a modal dialog); the output window keeps showing
// its last frame. Nested pauses end with the outermost. Main thread.
class zvr_frame_work_pause {
 public:
  zvr_frame_work_pause();
  ~zvr_frame_work_pause();
  zvr_frame_work_pause(const zvr_frame_work_pause&) = delete;
  zvr_frame_work_pause& operator=(const zvr_frame_work_pause&) = delete;

 private:
  bool was_paused_;
};
