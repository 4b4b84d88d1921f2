#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <wx/string.h>

#include "core/rect4f.h"
#include "widgets/route_buttons.h"
#include "widgets/widget.h"

// A formula link from one widget's value to another's, evaluated once per
// frame by its source's per-frame update: the formula sees the source's
// value as "x", the frame time in whole milliseconds as "millis" and the sum
// of the increases of x as "delta"; the result, clamped to [0, 1], becomes
// the target's value. A route is itself a widget (a root drawn above the
// widgets that existed when it was made), owned by the registry like every
// widget. Main thread only.
class zvr_route : public zvr_widget {
 public:
  // A route between two widgets; the target may be empty.
  zvr_route(const zvr_wptr<zvr_widget>& source, const zvr_wptr<zvr_widget>& target);
  // A route read from XML whose target is found later: by the saved id within
  // the given load, or by name when target_name is not empty.
  zvr_route(const zvr_wptr<zvr_widget>& source, int32_t saved_target_id, int32_t target_load_offset,
            const wxString& target_name);
  // Detaches itself from whichever ends are still alive.
  ~zvr_route() override;

  int32_t get_type_id() const override { return 57; }
  // The dashed line from the source through the route's box to the target,
  // the box with the formula and its four buttons; drawn (and so hit by the
  // mouse) only in the Live Editor tab while an end is toggled.
  void draw() override;
  void draw_outline() override;
  // Press, drag (moves the box; over the lower-left panel deletes the
  // route), release, double click (opens the expression editor).
  void on_mouse(const t_widget_mouse_event& event) override;
  // Releases of the delete (0), minimize (1) and maximize (2) buttons.
  void child_changed(float child_index, float value, float extra, float kind) override;
  // Appends the element "Route" with "Function", "from_id" and "to_id".
  void save_xml(TiXmlElement* parent) override;

  // One evaluation; throws "Null pointer" without a source, or without a
  // target while running.
  void evaluate();
  // Compiles and test-evaluates the text (up to a "//" comment) without
  // storing it; raises the parser's mu::ParserError when it fails.
  void compile_formula(const wxString& text) const;
  // Compiles and stores the text; on failure tells the user and falls back
  // to the default formula.
  void set_formula(const wxString& text);
  // Detaches from both ends and queues the route for deletion.
  void remove();
  // Runs the "Expression Editor" for this route modally; OK stores the
  // dialog's place and sets the typed formula.
  void edit_formula();

  // The pause button's state: true while the route writes its target.
  bool is_running() const { return pause_button.toggle_state; }
  void set_running(bool on) { pause_button.toggle_state = on; }

  // Where the box goes for ends whose screen rectangles are s and t (window
  // pixels) on a canvas of w by h pixels: their lower-left midpoint moved by
  // the drags, kept inside the canvas, in canvas units (17 across), 2 by 1.
  static t_rect4f place_box(const t_rect4f& s, const t_rect4f& t, const float offset[2],
                            const float drag_delta[2], float canvas_w, float canvas_h);
  // Whether draw shows the route this frame (and so whether it can be hit).
  bool shown() const;

  static constexpr const char* default_formula = "1.0 * x";

  zvr_wptr<zvr_widget> source;
  zvr_wptr<zvr_widget> target;  // empty after loading until resolved
  int32_t saved_target_id = 0;
  int32_t target_load_offset = 0;
  wxString saved_target_name;  // a target saved by its name
  wxString formula;            // as entered, comment included
  double x = 0.0;
  double millis = 0.0;
  double delta = 0.0;
  double previous_x = 0.0;
  float press_position[2] = {0.0f, 0.0f};  // pixels
  float offset[2] = {0.0f, 0.0f};          // pixels
  float drag_delta[2] = {0.0f, 0.0f};      // pixels
  // The box's buttons. The pause button has no parent: its state is read by
  // evaluate. The others are children 0, 1 and 2 of the route.
  zvr_route_button pause_button{zvr_route_button::t_symbol::pause};
  zvr_route_button delete_button{zvr_route_button::t_symbol::remove};
  zvr_route_button minimize_button{zvr_route_button::t_symbol::minimize};
  zvr_route_button maximize_button{zvr_route_button::t_symbol::maximize};

 private:
  void setup();
  // Looks the target of a loaded route up and attaches the route there.
  void connect_loaded_target();

  bool target_pending = false;  // loaded with a target that has to be looked up
};

// What the formula functions "midi", "keyboard" and "dmx" read: the device's
// last value for a key pair, -33 when it saw none. Each IO device installs
// its reader when it is created and an empty one when it goes; without one
// the functions give 0.
enum class t_route_device : int32_t { midi = 0, keyboard = 1, dmx = 2 };
using t_route_device_reader = std::function<float(int32_t key_a, int32_t key_b)>;
void set_route_device_reader(t_route_device device, t_route_device_reader reader);

// What a route reaches of the show editor, which does not hold it yet: the
// kind of its active tab (2 is "Live Editor"). While the entry is empty the
// Live Editor counts as shown. Main thread.
struct t_route_links {
  std::function<int32_t()> editor_tab_kind;

  // The names of the entries nobody has filled.
  std::vector<std::string> unfilled() const;
};
t_route_links& route_links();
