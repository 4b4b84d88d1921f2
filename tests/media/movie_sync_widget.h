#pragma once
#include <atomic>
#include <cstdint>

#include "core/zvr_clock.h"
#include "media/sync_master.h"
#include "widgets/widget.h"

namespace zvr_mtest {

// A widget that plays a movie the way a clip does: its frame position is set
// by the test, or follows the frame clock from a start time.
class sync_widget : public zvr_widget, public zvr_syncmaster {
 public:
  explicit sync_widget(double ms_per_frame = 40.0) : ms_per_frame_(ms_per_frame) {}

  uint32_t get_time(double& media_ms, double& seek_ms, double& frame_position) override {
    calls.fetch_add(1);
    const double clocked_from = clock_start_ms.load();
    const double ms =
        clocked_from >= 0.0 ? zvr_clock::now_ms() - clocked_from : frame.load() * ms_per_frame_;
    media_ms = ms;
    frame_position = ms / ms_per_frame_;
    seek_ms = seek_request_ms.exchange(-1.0);
    return 0;
  }
  double get_gain() override { return gain.load(); }
  int get_channel() override { return output_channel.load(); }
  int32_t get_type_id() const override { return 58; }

  // Written by the test, read by the decoder thread.
  std::atomic<double> frame{0.0};
  std::atomic<double> clock_start_ms{-1.0};  // >= 0: the position follows the clock
  std::atomic<double> seek_request_ms{-1.0};
  std::atomic<double> gain{1.0};
  std::atomic<int> output_channel{0};
  std::atomic<int> calls{0};  // written by the decoder thread

 private:
  const double ms_per_frame_;
};

}  // namespace zvr_mtest
