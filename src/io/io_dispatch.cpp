// The per-frame dispatch: one queued event per key pair through its map
// lines to the receiver widgets, with the learn windows of the settings dialog.
#include <map>
#include <memory>
#include <wx/button.h>
#include <wx/textctrl.h>
#include <wx/window.h>

#include "core/config.h"
#include "core/logging.h"
#include "core/process_state.h"
#include "core/singleton.h"
#include "io/io_base.h"
#include "io/io_dispatch.h"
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

}  // namespace

std::function<uint32_t(zvr_widget&, const wxString&, double)>& io_preview_source() {
  static std::function<uint32_t(zvr_widget&, const wxString&, double)> source;
  return source;
}

void dispatch_io_devices() {
  // By index, the length read again: a device's dispatch may add or remove one.
  for (std::size_t i = 0; i < io_devices().size(); ++i) io_devices()[i]->dispatch_events();
}

std::size_t io_pressed_receiver_count() {
  drop_gone_receivers();
  return pressed_receivers().size();
}

void zvr_iobase::dispatch_events() {
  flush_distributions();
  {
    wxMutexLocker lock(queue_mutex_);
    resolver_scope resolver;
    // New pairs posted meanwhile join the map without moving these iterators.
    for (auto& a : queues_)
      for (auto& b : a.second) {
        std::deque<t_ioevent>& queue = b.second;
        if (queue.empty()) continue;
        const t_ioevent event = queue.front();
        queue.pop_front();
        serve_learn_windows(a.first, b.first);
        t_iokey_entry& entry = entry_for(a.first, b.first);  // entries are never removed
        entry.last_event = event;
        entry.last_value = event.value;
        // By index and on a copy: an action may reload the map.
        for (std::size_t i = 0; i < entry.maplines.size(); ++i) {
          const t_eventmap line = entry.maplines[i];
          on_input(event, line);
          const zvr_wptr<zvr_widget> receiver = resolver.resolve(line.receiver);
          if (zvr_widget* w = receiver.get()) {
            apply_action(line, event, *w);
          } else if (!line.has_on_trigger) {
            SingletonAccessor<zvr_config> cfg;
            if (cfg->get_int("/stability/", "loglevel", 1) >= 2)
              log_info_text("IO001: Cannot resolve widget: " + line.receiver);
          }
        }
        for (zvr_iodisplay* display : entry.displays) {
          display->last_event_ms = frame_time_ms.load();
          display->last_value = event.value;
        }
      }
  }
  run_script_pass();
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

void zvr_iobase::run_script_pass() {
  // Only lines whose script evaluated enter the context table, and until
  // the script engine is part of the program none does: nothing to run yet.
}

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
