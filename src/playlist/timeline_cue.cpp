// A timeline cell's edits from the shared property panel: its duration,
// its receiver (typed or dropped), its curve and its repeat mode. The
// per-frame drive of the receiver is the cell's update pass.
#include <algorithm>

#include "controls/dropdown_choice.h"
#include "controls/integer_control.h"
#include "controls/spline_control.h"
#include "controls/text_buttons.h"
#include "core/singleton.h"
#include "playlist/cell_property_editor.h"
#include "playlist/playlist_item.h"
#include "widgets/widget_registry.h"
#include "widgets/widget_resolver.h"

namespace {

zvr_wptr<zvr_widget> look_up(const wxString& address) {
  SingletonAccessor<zvr_widgetresolver> resolver;
  return resolver->resolve(address);
}

// The receiver address the panel shows; empty without the panel.
wxString shown_receiver_address() {
  const zvr_editabletextbutton* button = zvr_cellpropertyeditor::timeline_receiver_button.get();
  return button ? button->text : wxString();
}

// A list notifies without its index: the list says which entry it shows.
int32_t selected_index(const zvr_wptr<zvr_choice2>& list, float value) {
  const zvr_choice2* c = list.get();
  return c ? c->selected : static_cast<int32_t>(value);
}

}  // namespace

void zvr_playlistitem::set_timeline_duration(int32_t ms) {
  TimelineDuration = ms;
  timeline_range_start = 0.0;
  timeline_range_end = static_cast<double>(ms);
  if (zvr_splinecontrol* spline = timeline_spline_control.get()) {
    spline->time_min = timeline_range_start;
    spline->time_max = timeline_range_end;
    spline->labels_stale = true;
  }
}

void zvr_playlistitem::set_timeline_receiver(const wxString& address) {
  set_timeline_receiver(address, look_up(address));
}

void zvr_playlistitem::set_timeline_receiver(const wxString& address, const zvr_wptr<zvr_widget>& widget) {
  TimelineReceiver = address;
  receiver_cache = widget;
  zvr_widget* w = widget.get();
  // An address that names nothing keeps the curve; the update pass looks again.
  if (!w) return;
  create_timeline_spline(w->getValue());
  TimelineReceiverMinimum = w->value_low;
  TimelineReceiverMaximum = w->value_high;
  zvr_splinecontrol& spline = *timeline_spline_control;
  spline.value_min = w->value_low;
  spline.value_max = w->value_high;
  spline.time_min = timeline_range_start;
  spline.time_max = timeline_range_end;
  spline.labels_stale = true;
}

bool zvr_playlistitem::take_dropped_receiver() {
  if (!g_widgetregistry) return false;
  const zvr_wptr<zvr_widget> dropped = g_widgetregistry->pressed_widget;
  if (!dropped || dropped.get() == this) return false;
  wxString address = zvr_widgetresolver::get_path(dropped);
  if (zvr_editabletextbutton* button = zvr_cellpropertyeditor::timeline_receiver_button.get()) {
    if (!address.empty()) button->text = address;
    address = button->text;
  }
  set_timeline_receiver(address, dropped);
  return true;
}

void zvr_playlistitem::timeline_curve_edited() {
  zvr_splinecontrol* spline = timeline_spline_control.get();
  if (!spline) return;
  const zvr_wptr<zvr_widget> receiver = look_up(shown_receiver_address());
  if (!receiver) return;
  // An idle timeline's marker is -33: the curve's start shows then.
  const double at = std::clamp(static_cast<double>(spline->marker_x), 0.0, 1.0);
  receiver->setValue(static_cast<float>(spline->get_value(at).y));
}

void zvr_playlistitem::set_timeline_curve_type(int32_t index) {
  TimelineCurveType = index;
  if (zvr_splinecontrol* spline = timeline_spline_control.get()) {
    spline->repeat_mode = index;
    spline->mark_curve_changed();
  }
}

bool zvr_playlistitem::timeline_panel_changed(int32_t id, float value, int32_t kind) {
  using ed = zvr_cellpropertyeditor;
  switch (id) {
    // The number controls notify 0 as their value: the number is the control's own.
    case ed::id_timeline_duration:
      if (kind == 19 && ed::timeline_duration_control) set_timeline_duration(ed::timeline_duration_control->value);
      return true;
    case ed::id_timeline_stop_duration:
      if (kind == 19 && ed::timeline_stop_duration_control)
        TimelineStopDuration = ed::timeline_stop_duration_control->value;
      return true;
    case ed::id_timeline_stop_behaviour:
      if (kind == 1) TimelineStopBehavior = std::clamp(selected_index(ed::timeline_stop_behaviour_choice, value), 0, 3);
      return true;
    case ed::id_timeline_receiver:
      if (kind == 13)
        set_timeline_receiver(shown_receiver_address());
      else if (kind == 9)
        take_dropped_receiver();
      return true;
    case ed::id_timeline_spline:
      if (kind == -1 || kind == 46) timeline_curve_edited();
      return true;
    case ed::id_timeline_loop_behaviour:
      if (kind == 1) set_timeline_curve_type(std::clamp(selected_index(ed::timeline_loop_behaviour_choice, value), 0, 2));
      return true;
    case ed::id_timeline_loop:
      if (kind == 1) TimelineLoop = value > 0.5f;
      return true;
    default:
      return false;
  }
}
