#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <wx/string.h>

#include "core/weak_pointer.h"

class TiXmlElement;
class zvr_widget;
namespace osc {
class ReceivedMessage;
}

// What the OSC module reaches of the main window, the main canvas, the show
// editor and the IO devices. Each of those units fills in its entries when it
// becomes part of the program; an empty entry answers as documented here.
// Main thread: the module calls every entry from process_frame.
struct t_osc_links {
  // zvrFrame::load_showfile and zvr_editor::load_keystone_file. The module
  // hands on only paths of existing regular files with the loader's
  // extension. While empty the request is logged as not loaded yet.
  std::function<void(const wxString& path)> load_showfile;
  std::function<void(const wxString& path)> load_keystone_file;

  // The TUIO device's handler of "/tuio" messages; dropped while empty.
  std::function<void(const osc::ReceivedMessage& message)> tuio_message;
  // simulate_io_event of the IO devices; dropped while empty.
  std::function<void(const wxString& command)> simulate_io_event;
  // The MIDI device: stores the time-code rate (0 to 3), then decodes the
  // four time-code bytes. Dropped while empty.
  std::function<void(int rate, uint8_t frames, uint8_t seconds, uint8_t minutes, uint8_t hours)>
      decode_midi_timecode;

  // The main canvas: the frame time that an external clock imposes, held
  // for hold_frames frames (clock_stamp and hold_counter). With since_ms
  // (a reading of zvr_clock), frame_ms was the sender's time then, and the
  // next frame takes it on by the time since; without, as it is. Dropped
  // while empty.
  std::function<void(int32_t frame_ms, int32_t hold_frames, std::optional<double> since_ms)> impose_frame_time;
  // The main canvas: the frame time becomes frame_ms with the next frame and
  // runs on from it with the frames ("/zvr/sync"); nothing is held. Dropped
  // while empty.
  std::function<void(int32_t frame_ms)> move_frame_time;
  // Frames the imposed time still holds; 0 while empty.
  std::function<int32_t()> time_hold;
  // The canvas's stopwatch in milliseconds; while empty the module's own
  // steady clock, counted from the module's construction.
  std::function<int32_t()> stopwatch_ms;

  // The log window exists / is brought to the front; none while empty.
  std::function<bool()> log_window_exists;
  std::function<void()> show_log_window;

  // What the live sign reports: the render size (1 by 1 while empty) and
  // the bytes of frame data in the media cache (0 while empty).
  std::function<void(int& width, int& height)> render_size;
  std::function<int32_t()> cached_frame_bytes;

  // The widget an address denotes; while empty the widget resolver.
  std::function<zvr_wptr<zvr_widget>(const wxString& address)> resolve_widget;
  // Loads a received "Track" element into the show's active track with the
  // load stamp; nothing while empty (the snapshot is read and dropped).
  std::function<void(const TiXmlElement& track, int32_t stamp)> load_active_track;

  // The names of the entries nobody has filled.
  std::vector<std::string> unfilled() const;
};

// The one table of the program.
t_osc_links& osc_links();
