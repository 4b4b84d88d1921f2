#pragma once
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include <wx/string.h>

#include "core/gl_state_cache.h"
#include "core/rect4f.h"
#include "core/weak_pointer.h"

// The registry's id of a live widget (also declared with the pick list).
using zvr_widget_id = int32_t;

class TiXmlElement;
class wxRegEx;
class zvr_route;
struct t_value_ramp;
enum class t_osc_value_kind;  // widgets/osc_value.h
namespace mu {
class Parser;
}
namespace osc {
class ReceivedMessage;
}

// One mouse event as a widget sees it (origin bottom left).
struct t_widget_mouse_event {
  int32_t window_width;
  int32_t window_height;
  int32_t x;  // pixels, 0 ... window_width
  int32_t y;  // pixels from the bottom edge, 0 ... window_height
  float rect_x1, rect_y1, rect_x2, rect_y2;  // the receiver's screen rectangle of the last frame
  // -2 move, -1 drag, 0 press, 1 release, 2 double click, 3 leave,
  // 5 press elsewhere, 6 right press, 7 right release, 10 end of wheel scroll.
  int32_t kind;
  int32_t button;  // 0 left, 1 middle, 2 right, -1 none
};

class zvr_widget;
struct t_condition_cache;

// A compiled condition of a widget: when `text` holds, `target` is notified
// with `child_index`; a `once` entry goes after firing.
struct t_condition_entry {
  int32_t child_index = 0;
  zvr_wptr<zvr_widget> target;
  wxString text;
  bool once = false;
};

// The base of every OpenGL-drawn widget: box, value in [0, 1], parent and
// children, routes and conditions, mouse, drawing, notification, OSC, XML and
// undo. The constructor registers the widget with the process-wide registry,
// which holds its one strong reference; everything else refers to it through
// zvr_wptr. Main thread only.
class zvr_widget : public zvr_ptrbase {
 public:
  zvr_widget();
  zvr_widget(const zvr_widget&) = delete;
  zvr_widget& operator=(const zvr_widget&) = delete;

  // ---- virtual operations, the vocabulary of all widget classes ----
  virtual ~zvr_widget();
  virtual int32_t get_type_id() const = 0;
  virtual void set_x2(float x2);
  virtual void set_y2(float y2);
  virtual float get_width() const;
  virtual float get_height() const;
  virtual void set_box(float x1, float y1, float x2, float y2);
  // Translates the model-view matrix by get_width() * a + b along x.
  virtual void translate_x(float a, float b);
  // Along y, also by the width (not the height).
  virtual void translate_y(float a, float b);
  // Enters the widget into the touched-widget map with the frame time.
  virtual void expand();
  virtual void collapse();
  virtual bool is_expanded() const;
  virtual bool get_flag() const;  // `pressed`
  virtual void set_enabled(bool on);
  // Milliseconds since the pointer entered screen_rect, 1 on the first frame inside, 0 outside.
  virtual int32_t get_hover_time();
  // The pointer lies within 50 pixels of screen_rect.
  virtual bool is_mouse_near() const;
  virtual bool drop_files(const std::set<wxString>& files);
  virtual void set_drop_delegate(const zvr_wptr<zvr_widget>& delegate);
  virtual void on_mouse(const t_widget_mouse_event& event);
  // The registry's copy source is another widget of this widget's type id.
  virtual bool accepts_dragged() const;
  // Paste: takes the copy source's value when accepts_dragged.
  virtual bool take_dragged_value();
  // Called by Copy on the copied widget.
  virtual bool notify_hook();
  // Projects the box to screen_rect, leaves a pick entry and fills the box
  // in the current colour (unless that colour is (0, 0, 0, 0)).
  virtual void draw();
  virtual void draw_outline();
  // The grey marker at the pointer, drawn for the active widget.
  virtual void draw_highlight();
  virtual void run_routes();
  virtual void draw_resize_markers();
  virtual void set_highlight_enabled(bool on);
  // Scissor box := screen_rect; returns whether the test was on before.
  virtual bool set_scissor();
  // Scissor box := screen_rect narrowed to the current box; returns whether the test was on.
  virtual bool clip_scissor();
  // Scales the model-view so that the box covers a by b pixels; a negative size keeps 1.
  virtual void scale_to_pixels(double a, double b);
  // Translates the model-view by a, b pixels at the current scale.
  virtual void scale_pixels(double a, double b);
  // Loads a model-view that maps the box onto the w by h pixels at (x, y) of the canvas.
  virtual void map_pixels_to_box(int32_t w, int32_t h, int32_t x, int32_t y);
  virtual void child_changed(float child_index, float value, float extra, float kind);
  virtual void set_parent(const zvr_wptr<zvr_widget>& new_parent, int32_t index);
  virtual void compile_condition(const wxString& text, const zvr_wptr<zvr_widget>& target,
                                 int32_t index, bool once);
  virtual bool has_conditions() const;
  // The direct child whose label, up to its first ':', equals name ignoring case.
  virtual zvr_wptr<zvr_widget> find_child(const wxString& child_name) const;
  virtual void set_link(const zvr_wptr<zvr_widget>& container);
  virtual zvr_wptr<zvr_widget> get_link() const;
  // Translated unless the type id is 1, 2, 11, 20 or 37.
  virtual void set_label(const wxString& text);
  virtual bool receive_osc(const osc::ReceivedMessage& message, const wxString& message_id);
  // receive_osc's first step: sets the value the message carries (1 for a
  // bare trigger) and tells what it carried.
  t_osc_value_kind set_value_from_osc(const osc::ReceivedMessage& message, const wxString& message_id);
  virtual void save_xml(TiXmlElement* parent);
  virtual void load_xml(const TiXmlElement* element, int32_t offset);
  virtual float getValue() const;
  virtual float getDefaultValue() const;
  // Clamps to [0, 1]; a NaN is reported at debug level and stored as 0.
  virtual void setValue(float v);
  virtual void setDefaultValue(float v);
  virtual void resetValue();
  virtual void undo();
  virtual void redo();
  // The box an edge drag asks for; the widget decides whether to take it.
  virtual void on_box_changed(float x1, float y1, float x2, float y2);

  // ---- non-virtual operations ----
  // Moves the widget to the end of the registry's roots: drawn last, on top.
  void register_root();
  // `name`, or the id as at least six zero-padded digits.
  wxString get_address_name() const;
  void set_name(const wxString& new_name);
  // Labels the child, lists it in `children` and makes this widget its link.
  void add_child(const wxString& child_label, const zvr_wptr<zvr_widget>& child);
  // Created on first use (which puts the widget into the registry's update set).
  t_value_ramp& get_value_ramp();
  void free_conditions();

  // Route ends: list a route at this widget (and join the update set), or forget it.
  void attach_route(const zvr_wptr<zvr_route>& route, bool incoming);
  void detach_route(const zvr_route* route);
  bool has_routes() const;
  // Makes a route from this widget to the target unless one exists.
  void store_w(const zvr_wptr<zvr_widget>& target);
  void evaluate_conditional_callback();

  // Ids of the widgets under the window point in the last drawn frame, front first.
  static std::deque<zvr_widget_id> pick_at(int32_t x, int32_t y);
  // At canvas_mouse_position: the canvas's mouse handler makes that the
  // event's own position; the end of a wheel scroll takes the pointer's.
  static void dispatch_mouse(int32_t button, int32_t kind);

  // ---- process-wide state of the widget base ----
  struct t_touched_entry {
    zvr_wptr<zvr_widget> widget;  // empty once the widget is gone
    int32_t time_ms;
  };
  // Keyed by widget address; the weak pointer tells whether the entry's widget lives.
  using touched_map = std::map<const zvr_widget*, t_touched_entry>;
  static touched_map& touched_widgets();

  static constexpr t_color4f light_grey{0.75f, 0.75f, 0.75f, 1.0f};
  static constexpr t_color4f dark_grey{0.25f, 0.25f, 0.25f, 1.0f};
  static constexpr t_color4f drag_line_yellow{1.0f, 1.0f, 0.0f, 1.0f};
  static constexpr t_color4f transparent_reference{0.0f, 0.0f, 0.0f, 0.0f};

  // ---- data (read and written directly by the registry, mouse dispatch and the frame handler) ----
  t_rect4f box{0.0f, 0.0f, 1.0f, 1.0f};  // model units of the drawing context
  zvr_widget_id id = -1;
  bool toggled = false;
  int32_t load_offset = 0;
  int32_t child_index = -33;
  zvr_wptr<zvr_widget> parent;
  zvr_wptr<zvr_widget> drop_delegate;
  std::unique_ptr<std::vector<t_condition_entry>> conditions;
  std::unique_ptr<mu::Parser> condition_parser;
  wxString label;
  bool enabled = true;
  // false: drawn and hovered as ever, but never hit; what lies below takes
  // the pointer (a card's caption, which the card is grabbed by).
  bool takes_pointer = true;
  int32_t marker_sides = 0;  // 1 right, 2 bottom, 4 left, 8 top
  t_rect4f screen_rect{0.0f, 0.0f, 0.0f, 0.0f};  // window pixels of the last draw
  int32_t hover_start = 0;  // frame time (ms) the pointer entered screen_rect, 0 outside
  double resize_offset[2] = {0.0, 0.0};
  double units_per_pixel[2] = {0.0, 0.0};
  // Resizable sides 1 left, 2 right, 4 top, 8 bottom; grabbed 16, 32, 64, 128.
  int32_t resize_flags = 0;
  bool pressed = false;
  bool highlight_enabled = true;
  std::unique_ptr<t_value_ramp> value_ramp;
  std::unique_ptr<std::vector<zvr_wptr<zvr_route>>> outgoing_routes;  // this widget is their source
  std::unique_ptr<std::vector<zvr_wptr<zvr_route>>> incoming_routes;  // this widget is their target
  std::unique_ptr<wxRegEx> condition_regex;
  // The conditions' texts split and parsed once (conditions.cpp); freed with them.
  std::shared_ptr<t_condition_cache> condition_cache;
  zvr_wptr<zvr_widget> link;  // the widget whose `children` list this one
  std::unique_ptr<std::vector<zvr_wptr<zvr_widget>>> children;  // not owned
  double value = 0.0;
  double value_at_press = 0.0;
  float default_value = 0.0f;
  double value_low = 0.0;
  double value_high = 1.0;
  wxString name;

 private:
  void release_routes(std::vector<zvr_wptr<zvr_route>>* routes, bool outgoing);
};

// What the widget base needs of a route; defined with zvr_route.
zvr_wptr<zvr_widget> zvr_route_as_widget(zvr_route& route);
zvr_wptr<zvr_widget> zvr_route_source(const zvr_route& route);
zvr_wptr<zvr_widget> zvr_route_target(const zvr_route& route);
