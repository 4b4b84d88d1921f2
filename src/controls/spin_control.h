#pragma once
#include <cstdint>

#include <wx/string.h>

#include "core/weak_pointer.h"
#include "widgets/event_receivers.h"
#include "widgets/widget.h"

class wxMouseEvent;

// The small number field that shows another widget's value (a button or a
// slider) through its value range, as a number or a time code, and lets the
// operator type a value, a time code or a formula, or step single digits
// with the arrow keys and the wheel. Owns no value of its own.
class zvr_spinctrl : public zvr_widget,
                     public zvr_mutual_exclusive_eventreceiver<wxMouseEvent>,
                     public zvr_mutual_exclusive_eventreceiver<zvr_wxkeyevent> {
 public:
  zvr_spinctrl();
  ~zvr_spinctrl() override;

  int32_t get_type_id() const override { return 19; }
  void on_mouse(const t_widget_mouse_event& event) override;
  void draw() override;
  // The typed number in number mode, else 0.
  float getValue() const override;

  // Turns the wheel into Up and Down.
  int32_t receive(wxMouseEvent& event) override;
  int32_t receive(zvr_wxkeyevent& event) override;

  // Binds the field to a button or slider (others are not taken); mode 0 number, 1 time code.
  void attach(const zvr_wptr<zvr_widget>& widget, float frame_duration_ms, int32_t mode);
  // One key as a character event would bring it.
  void handle_key(int code, bool shift);

  // The character under a pixel offset from the left edge, by the fixed 9 / 3 pixel model.
  static int char_index_at(const wxString& s, double px);
  // The target's value as shown: lo + (hi - lo) * value.
  double shown_value() const;
  bool has_focus() const;
  void take_focus();
  void give_up_focus();

  wxString text;
  zvr_wptr<zvr_widget> target;
  int32_t cursor = 0;
  int32_t max_length = 32;
  int32_t display_mode = 0;      // 0 number, 1 time code
  float frame_duration = 0.0f;   // ms per frame of the time code
  float timecode_value = 0.0f;   // frames, while stepped
  int32_t selection_end = 0, selection_anchor = 0;
  float selection_end_x = 0.0f, selection_anchor_x = 0.0f;  // box units from the left edge
  zvr_wptr<zvr_spinctrl> next_spinctrl, previous_spinctrl;

 private:
  void set_target_shown(double shown);
  void notify_commit();
  void move_focus_on_tab(bool shift);
};
