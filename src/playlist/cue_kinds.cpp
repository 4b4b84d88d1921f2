// What each kind of cell does when its cue plays.
#include <cstdint>
#include <limits>

#include <wx/datetime.h>
#include <wx/filename.h>
#include <wx/log.h>

#include "clips/clip.h"
#include "core/link_entries.h"
#include "core/logging.h"
#include "io/io_base.h"
#include "io/io_dmx.h"
#include "io/io_midi.h"
#include "io/io_timer.h"
#include "playlist/cue_kinds_links.h"
#include "playlist/playlist_container.h"
#include "playlist/playlist_item.h"
#include "show/layer.h"
#include "widgets/value_ramp.h"

t_cue_links& cue_links() {
  static t_cue_links links;
  return links;
}

namespace {

// The value a device that stores floor(v x steps) (DMX: 255) or
// trunc(v x steps) (MIDI: 127) turns back into `entered`: the middle of the
// entered step, so rounding cannot land one below. 0..steps arrive as
// entered; other values go over unchanged for the device to report.
float device_value(int32_t entered, int32_t steps) {
  if (entered < 0 || entered > steps) return static_cast<float>(entered) / static_cast<float>(steps);
  if (entered == steps) return 1.0f;
  return (static_cast<float>(entered) + 0.5f) / static_cast<float>(steps);
}

zvr_iobase* dmx_device() {
  if (cue_links().dmx_device) return cue_links().dmx_device();
  return zvr_iodmx_instance();
}

zvr_iobase* midi_device() {
  if (cue_links().midi_device) return cue_links().midi_device();
  return zvr_get_iomidi();
}

// The timer device's clock: the warped time while a warp runs.
wxDateTime cue_clock() {
  return zvr_iotimer::clock.IsValid() ? zvr_iotimer::clock : zvr_iotimer::wall_clock_now();
}

int64_t millis_of(const wxDateTime& t) {
  // An unset date compares as the earliest of all.
  return t.IsValid() ? t.GetValue().GetValue() : std::numeric_limits<int64_t>::min();
}

}  // namespace

void zvr_playlistitem::run_kind(int32_t now) {
  switch (Type) {
    case playlistitem_trigger:
      if (StartDelay != 0) {
        compile_condition(wxString::Format("millis > %lld", static_cast<long long>(StartDelay) + now),
                          zvr_wptr<zvr_widget>(this), cue_start_delay, true);
      } else {
        trigger();
      }
      break;

    case playlistitem_fade: {
      start_ms = start_before_pause_ms = now;
      // Its own frame pass moves the timer on while the playlist is paused.
      join_frame_pass();
      if (!container) break;
      for (const zvr_wptr<zvr_playlistitem>& entry : container->running_cells_of_column(column)) {
        zvr_playlistitem* running = entry.get();
        if (!running || !running->running_layer) continue;
        zvr_layer& layer = *running->running_layer;
        const double current = layer.opacity_slider.getValue();
        layer.opacity_slider.get_value_ramp().set(3, static_cast<double>(now), current, current,
                                                  static_cast<double>(FadeTargetTime), FadeTargetValue);
        // The faded cell clears itself, with its own stop.
        if (ClearAfterFade && layer.clip)
          layer.clip->compile_condition(
              wxString::Format("millis > %lld", static_cast<long long>(FadeTargetTime) + now),
              zvr_wptr<zvr_widget>(running), cue_clip_end, true);
      }
      break;
    }

    case playlistitem_auto_step:
      arm_timer_condition(now);
      break;

    case playlistitem_clear:
      if (container) container->clear_column(column);
      break;

    case playlistitem_io_command:
      if (!IOCommand.empty()) simulate_io_event(IOCommand);
      break;

    case playlistitem_load_keystone:
      if (!KeystoneFilename.Contains("zvrkeystone")) break;
      // During a show a missing file is logged and skipped: no dialog may
      // stop the playlist to ask for another one.
      if (!wxFileName::FileExists(KeystoneFilename)) {
        log_error(wxString("PL010: Playlist: the keystone file of the cue does not exist, the cue is skipped: ") +
                  KeystoneFilename);
        break;
      }
      if (cue_links().load_keystone)
        cue_links().load_keystone(KeystoneFilename);
      else
        log_error(wxString("PL002: Playlist: no keystone editor to load the file, the keystone cue is skipped: ") +
                  KeystoneFilename);
      break;

    case playlistitem_time_condition: {
      wxDateTime clock = cue_clock();
      wxDateTime midnight = clock;
      midnight.ResetTime();
      const int64_t time_of_day = millis_of(clock) - millis_of(midnight);
      if ((CondSwitchToken == "After" && time_of_day > CondTimeToken) ||
          (CondSwitchToken == "Before" && time_of_day < CondTimeToken))
        execute_jump();
      break;
    }

    case playlistitem_date_condition: {
      const int64_t clock = millis_of(cue_clock());
      const int64_t date = millis_of(CondDateToken);
      if ((CondSwitchToken == "After" && clock > date) ||
          (CondSwitchToken == "Before" && clock < date))
        execute_jump();
      break;
    }

    case playlistitem_send_dmx:
      // The cell's channel is the output index (0 the first channel); the
      // device's send takes channel numbers from 1, as map-line feedback has them.
      if (zvr_iobase* dmx = dmx_device()) dmx->send(0, DMXChannel + 1, device_value(DMXValue, 255));
      break;

    case playlistitem_send_midi:
      if (zvr_iobase* midi = midi_device()) midi->send(MIDIDevice, MIDIChannel, device_value(MIDIValue, 127));
      break;

    default:
      break;  // empty cells; timelines are the container's
  }
}

std::vector<std::string> t_cue_links::unfilled() const {
  static_assert(sizeof(t_cue_links) == link_table_size(5), "every entry is listed here");
  return unfilled_link_entries({
      link_entry("load_keystone", load_keystone),
      link_entry_with_default("set_text", set_text),
      link_entry("raise_jump_flag", raise_jump_flag),
      link_entry_with_default("dmx_device", dmx_device),
      link_entry_with_default("midi_device", midi_device),
  });
}
