#pragma once
#include <cstdint>

#include <tinyxml.h>
#include <wx/datetime.h>
#include <wx/string.h>

#include "core/gl_state_cache.h"
#include "core/weak_pointer.h"

class zvr_splinecontrol;
class zvr_widget;

// What a playlist cell does ("Type"); 13 only ever comes back from a
// selection that mixes types.
enum zvr_playlistitem_type : int32_t {
  playlistitem_empty = 0,
  playlistitem_trigger = 1,  // a preload clip or a text
  playlistitem_fade = 2,
  playlistitem_auto_step = 3,
  playlistitem_clear = 4,
  playlistitem_io_command = 5,
  playlistitem_load_keystone = 6,
  playlistitem_time_condition = 7,
  playlistitem_date_condition = 8,
  playlistitem_send_dmx = 9,
  playlistitem_send_midi = 10,
  playlistitem_timeline = 11,
  playlistitem_stop_timeline = 12,
  playlistitem_mixed = 13,
};

// -33 marks a setting that is not set throughout the playlist.
inline constexpr int32_t playlistitem_unset = -33;

// Every setting of one playlist cell. Members named like the cell's XML
// attributes carry that attribute. Undo snapshots copy the record whole, the
// spline XML included, so it stays copyable member by member. The
// constructor gives the record's own zeroes; the cell's reset gives the
// values a new cell shows. Main thread only.
struct zvr_playlistitem_state {
  zvr_playlistitem_state();

  int32_t Type = playlistitem_empty;
  int32_t StartDelay = 0;        // ms
  int32_t FadeInTime = 0;        // ms
  int32_t FadeOutTime = 0;       // ms; also the lead of the end conditions
  int32_t RepeatPlayback = 0;    // extra passes of a "default" or "auto" clip
  int32_t RehearsalInTime = playlistitem_unset;   // ms
  int32_t RehearsalOutTime = playlistitem_unset;  // ms
  int32_t DMXChannel = 0;
  int32_t DMXValue = 0;
  int32_t MIDIDevice = 0;
  int32_t MIDIChannel = 0;
  int32_t MIDIValue = 0;
  bool ClearOnEnd = false;
  bool ClearAfterFade = false;
  wxString ClipPlayMode;               // "oneshot", "loop"
  wxString ClipTriggerMode;            // "default", "auto", "manual", "manual, end clip"
  wxString PreloadTriggerTextOrMedia;  // "media", "text"
  wxString IOCommand;
  wxString KeystoneFilename;  // a full path
  t_color4f CellColor{0.45f, 0.45f, 0.45f, 1.0f};
  int32_t PreloadIndex = 0;  // preload place + 1; -33 none
  wxString PreloadIndexString;  // number pool PreloadIndex is drawn from
  wxString CellText;            // the label when not empty
  int32_t CondJumpAmount = 0;
  wxString CondJumpName;          // row comment prefix of a "Go to"
  wxString CondJumpAmountString;  // number pool CondJumpAmount is drawn from
  wxString CondSwitchToken;       // "Before", "After" (never translated)
  wxString CondActionToken;       // stored only
  wxString CondBackforthToken;    // "Go back", "Go forward", "Go to" (never translated)
  wxDateTime CondDateToken;       // 64-bit ms; invalid = unset
  int64_t CondTimeToken = 0;      // ms since midnight
  int32_t FadeTargetTime = 0;     // ms; the wait of an auto step
  double FadeTargetValue = 0.0;
  bool timer_paused = false;  // an auto step's wait was dropped by a pause
  wxString PreloadTitleTextString;
  wxString saved_comment;  // the label, carried by undo snapshots only
  int32_t TimelineCurveType = 0;     // 0 keep, 1 repeat, 2 bounce
  int32_t TimelineStopBehavior = 2;  // 0 stop, 1 jump to end, 2 continue, 3 go fast
  int32_t TimelineDuration = 0;      // ms
  int32_t TimelineStopDuration = 0;  // ms
  bool TimelineLoop = false;
  double timeline_range_start = 0.0;  // ms
  double timeline_range_end = 0.0;    // ms
  double TimelineReceiverMinimum = 0.0;
  double TimelineReceiverMaximum = 0.0;
  zvr_wptr<zvr_splinecontrol> timeline_spline_control;  // owned by the cell
  TiXmlElement timeline_spline_xml;  // the curve as undo snapshots carry it
  bool timeline_running = false;
  wxString TimelineReceiver;  // widget address the timeline drives
  zvr_wptr<zvr_widget> receiver_cache;
};

// The colour set_type gives a cell of type 0..12; false for any other type.
bool playlistitem_type_color(int32_t type, t_color4f& color);
