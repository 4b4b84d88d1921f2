#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/event.h>

#include "widgets/widget.h"

class wxMenu;

// Turns the beat phase that the lower-left panel hands it every frame into an
// output value: the phase accumulated at a quarter, half, the same or double
// speed, given out as a triangle wave ("Bounce"), a ramp ("Slope") or not at
// all ("Stop"), drawn as a growing orange pie. Its context menu picks the
// output and the speed; dropped on a slider with Shift held it makes a route
// there, dropped on an IO map face a map line. Main thread.
class zvr_beatcircle : public wxEvtHandler, public zvr_widget {
 public:
  // One radio item of the context menu; id 0 is the separator.
  struct t_menu_item {
    int32_t id;
    const char* label;
    const char* help;
  };
  static const std::array<t_menu_item, 8>& menu_items();

  zvr_beatcircle();
  ~zvr_beatcircle() override;

  int32_t get_type_id() const override { return 51; }
  // Takes the next beat phase in [0, 1).
  void setValue(float v) override;
  // The grey box, then the pie of value x 360 degrees, clockwise from the top.
  void draw() override;
  // Tells the parent, then: right release opens the menu, left release drops.
  void on_mouse(const t_widget_mouse_event& event) override;

  // The handler of a chosen context-menu item (5999 to 6005); other ids change nothing.
  void on_menu_item(int32_t menu_id);
  // The context menu, with the current output and speed items checked.
  wxMenu& context_menu();

  // Whether the pie's vertex buffer exists (it is made by the first draw).
  static bool pie_ready();
  // Forgets the pie's GL names without deleting them, for when the context
  // that made them is gone; the next draw makes them again.
  static void forget_pie();

  double phase_total = 0.0;  // accumulated output phase, grows without bound
  float last_phase = 0.0f;   // output phase of the previous setValue
  float last_input = 0.0f;   // input of the previous setValue
  bool rising = true;        // direction of the triangle wave
  int32_t output_mode = 0;   // 0 Bounce, 1 Slope, 2 Stop
  int32_t speed_mode = 2;    // 0 quarter, 1 half, 2 normal, 3 double

 private:
  void on_menu_command(wxCommandEvent& event);

  // Made on first use: a toolkit menu needs the GUI, the panel may be built without.
  std::unique_ptr<wxMenu> menu;

  wxDECLARE_EVENT_TABLE();
};

// What the beat circle reaches of parts built above the widget core. Each
// owner installs its entry when it exists; until then the drop does nothing.
// Main thread.
struct t_beatcircle_links {
  // The IO map face writes a map line whose receiver is the dropped widget.
  std::function<void(zvr_widget& face, const zvr_wptr<zvr_widget>& dropped)> connect_map_face;
  // Whether Shift is held; empty: the keyboard's state.
  std::function<bool()> shift_held;

  // The names of the entries nobody has filled.
  std::vector<std::string> unfilled() const;
};
t_beatcircle_links& beatcircle_links();
