#pragma once
#include <cstdint>

#include "widgets/widget.h"

// The invisible, named child through which IO map lines, OSC, scripts and
// routes send a command or value to its owner. It keeps the last value it
// was sent and hands it to its parent only once no further value has arrived
// for longer than its quiet time, so that a burst becomes one command. It is
// never drawn and so never hit by the mouse. Main thread only.
class zvr_ioreceiver_widget : public zvr_widget {
 public:
  // Joins the registry's update set, so that run_routes sees it every frame.
  explicit zvr_ioreceiver_widget(int32_t delay);
  ~zvr_ioreceiver_widget() override;

  int32_t get_type_id() const override { return 37; }
  void draw() override;
  // Applies a value that has waited longer than the quiet time, then the
  // widget's own routes and conditions.
  void run_routes() override;
  bool receive_osc(const osc::ReceivedMessage& message, const wxString& message_id) override;
  // Only records the value (unclamped) and its arrival time.
  void setValue(float v) override;

  int32_t delay_ms;          // quiet time
  int32_t pending_time = 0;  // frame time (ms) of the last value
  float pending_value = 0.0f;
  bool pending = false;
};
