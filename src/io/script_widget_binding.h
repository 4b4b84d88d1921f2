#pragma once
// The native side of the script class "widget": a self-clearing weak pointer
// to the widget an address resolved to, so a script object safely outlives
// its widget and then reports it as gone.
#include "core/weak_pointer.h"

class zvr_widget;

class widget {
 public:
  explicit widget(const zvr_wptr<zvr_widget>& target) : target_(target) {}
  virtual ~widget() = default;
  widget(const widget&) = delete;
  widget& operator=(const widget&) = delete;

  // -33 when the widget is gone.
  virtual double get_value() const;
  // The following do nothing when the widget is gone.
  virtual void set_value(double x);
  // x clamped to the widget's value range and mapped onto [0, 1].
  virtual void set_value_in_range(double x);
  // Starts the widget's value ramp as a map line of type `mode` would.
  virtual void animate(double start, double input, double duration, double delta, int32_t mode);

  bool alive() const { return static_cast<bool>(target_); }
  zvr_widget* target() const { return target_.get(); }

 private:
  zvr_wptr<zvr_widget> target_;
};
