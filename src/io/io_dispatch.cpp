// The per-frame dispatch: one queued event per key pair (the newest, with
// each press and release, where only the last value counts) through its map lines to the receiver widgets,
// with the learn windows of the settings dialog.
#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <vector>
#include <wx/button.h>
#include <wx/textctrl.h>
#include <wx/window.h>

#include "core/action_origin.h"
#include "core/config.h"
#include "core/logging.h"
#include "core/process_state.h"
#include "core/show_framerate.h"
#include "core/singleton.h"
#include "io/io_base.h"
#include "io/io_dispatch.h"
#include "io/script_engine.h"
#include "io/script_hooks.h"
#include "widgets/value_ramp.h"
#include "widgets/widget.h"
#include "widgets/widget_resolver.h"

namespace {

// Receivers that trigger lines hold pressed, shared by every device and line.
// Keyed by address for identity; an entry whose widget has gone is dropped
// before any look-up, so a new widget at a reused address starts released.
// Main thread.
std::map<const zvr_widget*, zvr_wptr<zvr_widget>>& pressed_receivers() {
  static std::map<const zvr_widget*, zvr_wptr<zvr_widget>> pressed;
  return pressed;
}

void drop_gone_receivers() {
  auto& pressed = pressed_receivers();
  for (auto it = pressed.begin(); it != pressed.end();)
    it = it->second ? std::next(it) : pressed.erase(it);
}

// The resolver for one queue pass, taken on the first line that needs it.
class resolver_scope {
 public:
  zvr_wptr<zvr_widget> resolve(const wxString& address) {
    if (!accessor_) accessor_ = std::make_unique<SingletonAccessor<zvr_widgetresolver>>();
    return (*accessor_)->resolve(address);
  }

 private:
  std::unique_ptr<SingletonAccessor<zvr_widgetresolver>> accessor_;
};

// The events a passing line is given for a queue: the last of each run on
// one side of the press threshold, without a first run on the side where the
// pair already was. The queue is not empty.
std::vector<t_ioevent> pressed_edges(const std::deque<t_ioevent>& queue, float previous_value) {
  const auto pressed = [](float v) { return v > 0.5f; };
  std::vector<t_ioevent> edges;
  bool side = pressed(previous_value);
  for (std::size_t i = 0; i < queue.size(); ++i) {
    const bool last_of_run = i + 1 == queue.size() || pressed(queue[i + 1].value) != pressed(queue[i].value);
    if (!last_of_run) continue;
    if (pressed(queue[i].value) != side || i + 1 == queue.size()) edges.push_back(queue[i]);
    side = pressed(queue[i].value);
  }
  return edges;
}

}  // namespace

std::function<uint32_t(zvr_widget&, const wxString&, double)>& io_preview_source() {
  static std::function<uint32_t(zvr_widget&, const wxString&, double)> source;
  return source;
}

double script_frame_budget_ms() {
  int percent = script_frame_percent_default;
  {
    SingletonAccessor<zvr_config> cfg;
    percent = cfg->get_int(script_frame_percent_section, script_frame_percent_key, script_frame_percent_default);
  }
  percent = std::clamp(percent, 1, 100);
  const int framerate = configured_framerate();
  return 1000.0 / (framerate < 1 ? 25 : framerate) * percent / 100.0;
}

void dispatch_io_devices() {
  // The scripts of every device share one frame's script time.
  script_begin_frame(script_frame_budget_ms());
  struct end_frame {
    ~end_frame() { script_end_frame(); }
  } ending;
  // By index, the length read again: a device's dispatch may add or remove one.
  for (std::size_t i = 0; i < io_devices().size(); ++i) io_devices()[i]->dispatch_events();
}

std::size_t io_pressed_receiver_count() {
  drop_gone_receivers();
  return pressed_receivers().size();
}

bool zvr_iobase::supersedes_queue(const std::vector<t_eventmap>& lines) {
  return std::all_of(lines.begin(), lines.end(), [](const t_eventmap& line) {
    const bool passes = line.type == io_action_pass || line.type == io_action_pass_double ||
                        (line.type == io_action_pass_opposite && line.time <= 0.0);
    return passes && line.script.empty() && !line.script_context && !line.has_on_trigger;
  });
}

void zvr_iobase::dispatch_events() {
  const zvr_action_origin_scope origin(event_origin());
  flush_distributions();
  {
    dispatch_waiting_.store(true, std::memory_order_release);
    wxMutexLocker lock(queue_mutex_);
    dispatch_waiting_.store(false, std::memory_order_release);
    resolver_scope resolver;
    const double now = static_cast<double>(frame_time_ms.load());
    const auto resolve = [&resolver](const wxString& address) { return resolver.resolve(address); };
    // In key order, over the flat list rather than the map's nodes.
    std::size_t known = queue_order_.size();
    std::pair<int32_t, int32_t> previous{0, 0};
    for (std::size_t k = 0; k < queue_order_.size(); ++k) {
      if (queue_order_.size() != known) {
        // A pair posted meanwhile (by an action, on this thread) joins after
        // the one taken last, as it would in an iteration of the ordered map.
        known = queue_order_.size();
        k = queue_position_after(previous.first, previous.second);
        if (k >= known) break;
      }
      const t_queue_slot slot = queue_order_[k];  // a copy: an action may post and grow the list
      previous = {slot.keyA, slot.keyB};
      t_event_queue& pair = *slot.queue;
      {
        std::deque<t_ioevent>& queue = pair.events;
        if (queue.empty()) continue;
        // Found once: the entry map's lock is wanted only to make an entry.
        if (!pair.entry) pair.entry = &entry_for(slot.keyA, slot.keyB);
        t_iokey_entry& entry = *pair.entry;
        std::vector<t_ioevent> events;
        if (queue.size() > 1 && supersedes_queue(entry.maplines)) {
          // Only the last value counts, the older ones would show a frame
          // each, late; but each press and release stays, for receivers that
          // act on the press itself.
          events = pressed_edges(queue, entry.last_value);
          queue.clear();
        } else {
          events.push_back(queue.front());
          queue.pop_front();
        }
        serve_learn_windows(slot.keyA, slot.keyB);
        for (const t_ioevent& event : events) {
          entry.last_event = event;
          entry.last_value = event.value;
          // Never shrunk during the pass below: its references stay valid.
          if (entry.dispatch_lines.size() > entry.maplines.size()) entry.dispatch_lines.resize(entry.maplines.size());
          // By index and on a copy: an action may reload the map.
          for (std::size_t i = 0; i < entry.maplines.size(); ++i) {
            if (entry.dispatch_lines.size() <= i) entry.dispatch_lines.resize(i + 1);
            t_dispatch_line& kept = entry.dispatch_lines[i];
            // One stamp for the copy and its receiver, read before anything can reload.
            const uint64_t lines_stamp = double_precision_cache_.clears();
            kept.refresh(entry.maplines[i], lines_stamp);
            const t_eventmap& line = kept.line;
            on_input(event, line);
            const zvr_wptr<zvr_widget>& receiver = kept.receiver.get(line.receiver, lines_stamp, now, resolve);
            if (zvr_widget* w = receiver.get()) {
              apply_action(line, event, *w);
            } else if (!line.has_on_trigger) {
              SingletonAccessor<zvr_config> cfg;
              if (cfg->get_int("/stability/", "loglevel", 1) >= 2)
                log_info_text("IO001: Cannot resolve widget: " + line.receiver);
            }
            // The line's script sees the receiver's value after the action.
            script_run_on_trigger(line, entry.maplines, i, receiver.get(), context_table_);
          }
        }
        const t_ioevent& event = events.back();
        for (zvr_iodisplay* display : entry.displays) {
          display->last_event_ms = frame_time_ms.load();
          display->last_value = event.value;
        }
      }
    }
  }
  run_script_pass();
}

// Guards the copy below: a field added to the line must be copied there too.
static_assert(sizeof(t_eventmap) == 144, "copy the new field of t_eventmap in t_dispatch_line::refresh");

void t_dispatch_line::refresh(const t_eventmap& source, uint64_t lines_stamp) {
  if (!copied_ || lines_stamp != stamp_) {
    line = source;
    copied_ = true;
    stamp_ = lines_stamp;
    return;
  }
  // The texts change only with a reload, which changes the stamp; the rest
  // may change in place (a failing script clears its line's hook).
  line.keyA = source.keyA;
  line.keyB = source.keyB;
  line.delta = source.delta;
  line.time = source.time;
  line.type = source.type;
  line.script_context = source.script_context;
  line.has_on_trigger = source.has_on_trigger;
  line.has_on_repeat = source.has_on_repeat;
  line.has_on_always = source.has_on_always;
}

void zvr_iobase::apply_action(const t_eventmap& line, const t_ioevent& event, zvr_widget& receiver) {
  const float v = event.value;
  const double d = event.mode == io_mode_decrement ? -line.delta : line.delta;
  const double now = static_cast<double>(frame_time_ms.load());
  switch (line.type) {
    case io_action_trigger_press:
    case io_action_trigger_release: {
      drop_gone_receivers();
      auto& pressed = pressed_receivers();
      const auto held = pressed.find(&receiver);
      if (held == pressed.end() && v > 0.5f) {
        pressed.emplace(&receiver, zvr_wptr<zvr_widget>(&receiver));
        if (line.type == io_action_trigger_press) receiver.setValue(0.0f);
      } else if (held != pressed.end() && v < 0.5f) {
        pressed.erase(held);
        if (line.type == io_action_trigger_release) receiver.setValue(0.0f);
      }
      return;
    }
    case io_action_pass:
    case io_action_pass_double:
      // A running ramp stops at once: ending it at its own position would
      // put that back over the passed value on the next frame.
      if (receiver.value_ramp && receiver.value_ramp->mode != 0) {
        receiver.value_ramp->target = v;
        receiver.value_ramp->end_time = now;
        receiver.value_ramp->mode = 0;
      }
      receiver.setValue(v);
      return;
    default:
      receiver.get_value_ramp().set(line.type, now, receiver.value, v, line.time, d);
      return;
  }
}

void zvr_iobase::serve_learn_windows(int32_t keyA, int32_t keyB) {
  if (learn_windows_.empty()) return;
  for (const int32_t id : learn_windows_) {
    wxWindow* window = wxWindow::FindWindowById(id);
    if (auto* text = dynamic_cast<wxTextCtrl*>(window)) {
      text->Enable();
      text->SetValue(key_text(keyA, keyB));
    } else if (auto* button = dynamic_cast<wxButton*>(window)) {
      button->Enable();
    }
  }
  learn_windows_.clear();
}

void zvr_iobase::run_script_pass() { script_run_context_pass(context_table_, script_pass_resume_); }

void zvr_iobase::collect_previews(int32_t keyA, int32_t keyB) {
  const t_iokey_entry* found = find_entry(keyA, keyB);
  if (!found) return;
  t_iokey_entry& entry = entry_for(keyA, keyB);
  entry.previews.clear();
  const auto& source = io_preview_source();
  if (!source) return;
  resolver_scope resolver;
  for (std::size_t i = 0; i < entry.maplines.size(); ++i) {
    const t_eventmap line = entry.maplines[i];
    const zvr_wptr<zvr_widget> receiver = resolver.resolve(line.receiver);
    if (zvr_widget* w = receiver.get()) {
      t_iopreview preview;
      preview.texture = source(*w, line.receiver, line.delta);
      if (preview.texture != 0) entry.previews.push_back(preview);
    }
  }
}
