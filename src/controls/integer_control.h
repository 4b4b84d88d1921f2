#pragma once
#include <cstdint>

#include <wx/string.h>

#include "controls/text_buttons.h"
#include "widgets/event_receivers.h"

class wxMouseEvent;

// What the number settings dialog hands back.
struct t_intcontrol_entry {
  int32_t type = 0;  // 0 a number or time, 1 a pool of numbers
  wxString text;     // the typed number, time or pool
  int32_t display_format = 0;
};

// The labelled whole-number entry: label and value as a text button with
// "-" and "+" at its right end; the value steps with those buttons, the
// arrow keys, the wheel and a vertical drag, and a double click opens the
// number settings dialog (a number, a time, or a pool to draw from).
class zvr_intcontrol : public zvr_textbutton,
                       public zvr_mutual_exclusive_eventreceiver<wxMouseEvent>,
                       public zvr_mutual_exclusive_eventreceiver<zvr_wxkeyevent> {
 public:
  // mode 1 offers the random pool, mode 2 makes the value a time in milliseconds.
  explicit zvr_intcontrol(int32_t mode);
  ~zvr_intcontrol() override;

  int32_t get_type_id() const override { return 27; }
  float get_width() const override;
  void set_enabled(bool on) override;
  void on_mouse(const t_widget_mouse_event& event) override;
  void draw() override;
  // The step buttons: kind 1 (or 2) from "+" adds a step, from "-" subtracts one.
  void child_changed(float child_index, float value, float extra, float kind) override;
  int32_t receive(wxMouseEvent& event) override;
  int32_t receive(zvr_wxkeyevent& event) override;

  // Clamps, rebuilds the text and tells the parent (code 19 changed, 18 dragging).
  void update_text(int32_t code);
  // One number drawn from a pool such as "1,2,3x4,2-4,5x7-9"; 0 when no item is usable.
  static int32_t random_from_pool(const wxString& pool);
  // A pool is in force: not in time mode, and pool_text is set and is no number.
  bool pool_active() const;
  // The settings dialog; OK applies what was entered.
  void open_settings_dialog();
  void apply_entry(const t_intcontrol_entry& entry);

  zvr_addbutton add_button;
  zvr_subtractbutton subtract_button;
  bool show_step_buttons = true;
  wxString shown_label;  // "---" while disabled
  wxString label;        // set by the owner (hides the widget's status label here)
  int32_t value = 0;     // the number; milliseconds in time mode (hides the widget value here)
  int32_t min_value = 0, max_value = 100;
  int32_t step = 1;
  int32_t press_y = 0;
  int32_t press_value = 0;
  bool pool_enabled;
  wxString pool_text;
  bool time_mode;
  int32_t display_format = 0;  // 0 milliseconds, 1 with units, 2 time code

 private:
  int32_t clamped(int32_t v) const { return v > max_value ? max_value : (v < min_value ? min_value : v); }
  void take_focus();
  void give_up_focus();
};
