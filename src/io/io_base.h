#pragma once
#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include <wx/arrstr.h>
#include <wx/string.h>
#include <wx/thread.h>

#include "core/action_origin.h"
#include "core/file_saveable.h"
#include "core/weak_pointer.h"
#include "io/io_mapline.h"
#include "widgets/widget_resolver_cache.h"

class TiXmlElement;
class zvr_widget;
class zvr_iobase;

// Tags every device passes to the base and stamps on its events.
constexpr int32_t io_tag_keyboard = 2;
constexpr int32_t io_tag_midi = 3;
constexpr int32_t io_tag_dmx = 4;
constexpr int32_t io_tag_timer = 6;
constexpr int32_t io_tag_tuio = 7;

// Event modes: how a line's delta is applied.
constexpr int32_t io_mode_none = 0;
constexpr int32_t io_mode_fix = 1;
constexpr int32_t io_mode_increment = 2;
constexpr int32_t io_mode_decrement = 3;

// Value of a key pair the device has never seen.
constexpr float io_no_value = -33.0f;

// One queued input of a device.
struct t_ioevent {
  float value = 0.0f;  // normally in [0, 1]
  int32_t mode = io_mode_none;
  int32_t device_tag = 0;
};

// Something that shows a key pair's traffic (an IO map face). It leaves every
// device's entries when it goes, so no device keeps a pointer to it after.
class zvr_iodisplay {
 public:
  zvr_iodisplay() = default;
  virtual ~zvr_iodisplay();
  zvr_iodisplay(const zvr_iodisplay&) = delete;
  zvr_iodisplay& operator=(const zvr_iodisplay&) = delete;

  // Written by dispatch on the main thread.
  int32_t last_event_ms = 0;
  float last_value = 0.0f;
};

// A receiver's preview texture as the IO map face shows it.
struct t_iopreview {
  uint32_t texture = 0;  // GL name owned by the receiver, not by the device
  uint8_t reserved[16] = {};
};

// What dispatch keeps of one map line between events: a copy of the line,
// since an action may reload the map under it, and its resolved receiver.
// The copy's texts are taken again only when the lines may have changed
// (lines_stamp); its other fields on every event. Main thread.
struct t_dispatch_line {
  void refresh(const t_eventmap& source, uint64_t lines_stamp);
  t_eventmap line;
  zvr_resolved_receiver receiver;

 private:
  bool copied_ = false;
  uint64_t stamp_ = 0;
};

// Everything a device knows about one key pair. Main thread; the lines are
// changed only under the device's cache mutex, which a DMX input thread
// holds while it reads them.
struct t_iokey_entry {
  std::vector<t_eventmap> maplines;  // load order
  std::set<zvr_iodisplay*> displays;  // leave through ~zvr_iodisplay
  std::vector<t_iopreview> previews;
  // Dispatch's copies of the lines with their receivers, by line index;
  // grown only during a pass over the lines, so references stay valid.
  // Main thread.
  std::deque<t_dispatch_line> dispatch_lines;
  float last_value = 0.0f;
  t_ioevent last_event;
  int32_t keyA = io_no_key;
  int32_t keyB = io_no_key;
};

// The script hooks of one map line, as the per-frame context pass sees them.
struct t_script_context {
  zvr_script_context* context = nullptr;
  bool running = false;
  bool has_on_trigger = false;
  bool has_on_repeat = false;
  bool has_on_always = false;
  // Frames in a row in which the frame's script time ended its per-frame
  // hooks, and on_trigger calls in a row it ended (script_hooks.h).
  int32_t overruns = 0;
  int32_t trigger_overruns = 0;
};

template <class V>
using t_keypair_map = std::map<int32_t, std::map<int32_t, V>>;

// Something kept per key pair that a DMX input thread asks for each channel
// of each received universe: a flat table for the pairs DMX and MIDI use
// (keyA 0 to 15, keyB 0 to 527: every DMX channel and its neighbours), made
// on first use, and a map for any other pair. The owner's lock guards it.
template <class V>
class t_keypair_table {
 public:
  // Null when nothing is kept for the pair.
  const V* find(int32_t keyA, int32_t keyB) const {
    if (flat(keyA, keyB)) {
      if (flat_.empty()) return nullptr;
      const t_slot& slot = flat_[index(keyA, keyB)];
      return slot.kept ? &slot.value : nullptr;
    }
    const auto it = other_.find(key(keyA, keyB));
    return it == other_.end() ? nullptr : &it->second;
  }
  void store(int32_t keyA, int32_t keyB, const V& value) {
    if (flat(keyA, keyB)) {
      if (flat_.empty()) flat_.resize(static_cast<std::size_t>(flat_a * flat_b));
      flat_[index(keyA, keyB)] = t_slot{value, true};
    } else {
      other_[key(keyA, keyB)] = value;
    }
  }
  void clear() {
    for (t_slot& slot : flat_) slot = t_slot();
    other_.clear();
    ++clears_;
  }
  // How often the table was emptied; written and read by the owner's thread.
  uint64_t clears() const { return clears_; }

 private:
  static constexpr int32_t flat_a = 16;
  static constexpr int32_t flat_b = 528;
  struct t_slot {
    V value{};
    bool kept = false;
  };
  static bool flat(int32_t a, int32_t b) { return a >= 0 && a < flat_a && b >= 0 && b < flat_b; }
  static std::size_t index(int32_t a, int32_t b) { return static_cast<std::size_t>(a * flat_b + b); }
  static int64_t key(int32_t a, int32_t b) { return static_cast<int64_t>(a) * 16777216 + b; }
  std::vector<t_slot> flat_;
  std::map<int64_t, V> other_;
  uint64_t clears_ = 0;
};

// Base of every IO device (keyboard, MIDI, DMX, timer, TUIO). Producers on
// any thread post events; the main thread dispatches one queued event of
// each key pair once per frame through the device's map lines: the oldest,
// or the newest where every line only passes the value on (see
// supersedes_queue). The device enters io_devices() on construction and
// leaves it on destruction.
class zvr_iobase : public zvr_filesaveable {
 public:
  zvr_iobase(const wxString& device_name, int32_t device_tag);
  ~zvr_iobase() override;
  zvr_iobase(const zvr_iobase&) = delete;
  zvr_iobase& operator=(const zvr_iobase&) = delete;

  // ---- virtual operations ----
  bool save_file(wxFileName file) override;
  bool load_file(wxFileName file) override;
  virtual wxArrayString list_presets();
  virtual wxString default_map_name();
  virtual wxArrayString named_keys();
  virtual float get_value(int32_t keyA, int32_t keyB);
  // Feedback out of the device; false when it has no output.
  virtual bool send(int32_t keyA, int32_t keyB, float value);
  virtual bool has_output_address();
  virtual bool get_output_address_format(wxString& label_a, wxString& label_b, int32_t& min_a,
                                         int32_t& max_a, int32_t& min_b, int32_t& max_b);
  // Main thread, once per frame; what the actions cause is of event_origin().
  virtual void dispatch_events();
  // Who caused this device's events: a device (MIDI, DMX, TUIO, a timer)
  // unless it is the operator's own keyboard.
  virtual zvr_action_origin event_origin() const { return zvr_action_origin::device; }
  // Whether the newest queued event of a pair with these lines may stand for
  // all its queued events: every line passes the value on (types 1 and 11,
  // or 2 with no time), none runs a script, so only the last value counts.
  // Lines that count, step, toggle, time or randomise take them one a frame.
  static bool supersedes_queue(const std::vector<t_eventmap>& lines);
  // Called for every line of a dispatched event, before its receiver is resolved.
  virtual void on_input(const t_ioevent& event, const t_eventmap& line);
  virtual wxString get_name() = 0;
  virtual wxString key_text(int32_t keyA, int32_t keyB) = 0;
  // io_no_key in both when the text cannot be read.
  virtual void parse_key_text(const wxString& text, int32_t& keyA, int32_t& keyB) = 0;
  virtual void load_maplines(const TiXmlElement& element);
  virtual void apply_maplines(const TiXmlElement& element);

  // ---- events ----
  // Any thread. At most the configured queue length per key pair is kept;
  // the oldest gives way to the newest.
  void post_event(int32_t keyA, int32_t keyB, float value, int32_t mode, int32_t device_tag);
  // Drops the pair's waiting events that carry this device tag; returns how many.
  std::size_t discard_queued(int32_t keyA, int32_t keyB, int32_t device_tag);
  bool has_maplines(int32_t keyA, int32_t keyB) const;
  // Feedback to the key pair last mapped to the (lower-cased) receiver address.
  void send_to_receiver(const wxString& receiver, float value);
  // Whether a line of the pair passes 16-bit values. Any thread (the DMX
  // input asks); under the cache mutex. Cached until the lines change.
  bool is_double_precision(int32_t keyA, int32_t keyB);
  // The pair has lines, or carries the fine byte of the 16-bit pair below.
  // Main thread. Cached until the lines change.
  bool is_channel_used(int32_t keyA, int32_t keyB);
  void attach_display(zvr_iodisplay* display, int32_t keyA, int32_t keyB);
  void detach_display(zvr_iodisplay* display);
  void replay_last_values();
  void collect_previews(int32_t keyA, int32_t keyB);
  // Window ids of the settings dialog served by the next dispatched event.
  void add_learn_window(int32_t window_id);
  // Windows wait for the next dispatched event.
  bool is_learning() const { return !learn_windows_.empty(); }

  // ---- map lines ----
  void clear_maplines();
  void release_script(t_eventmap& line);
  void remove_maplines(int32_t keyA, int32_t keyB);
  wxString get_config_path() const;
  std::unique_ptr<TiXmlElement> get_config_element() const;
  void store_config_element(const TiXmlElement& element) const;

  // ---- read access for the settings dialog, the map face and tests ----
  const wxString& device_name() const { return device_name_; }
  const wxString& mappings_name() const { return mappings_name_; }
  int32_t device_tag() const { return device_tag_; }
  // Main thread.
  const t_keypair_map<t_iokey_entry>& entries() const { return entries_; }
  const t_iokey_entry* find_entry(int32_t keyA, int32_t keyB) const;
  // Events waiting for (keyA, keyB); takes the queue mutex.
  std::size_t queued_count(int32_t keyA, int32_t keyB) const;
  // The key pair the index holds for a lower-cased receiver address; false when none.
  bool find_receiver(const wxString& receiver, int32_t& keyA, int32_t& keyB) const;

 protected:
  // Creates the entry when missing (under the cache mutex, which a DMX input
  // thread's query holds while it looks).
  t_iokey_entry& entry_for(int32_t keyA, int32_t keyB);

 private:
  // One key pair's waiting events, with its entry once dispatch has met it
  // (entries are never removed, so the pointer stays good; main thread).
  struct t_event_queue {
    std::deque<t_ioevent> events;
    t_iokey_entry* entry = nullptr;
  };
  struct t_pending_distribution {
    int32_t keyA;
    int32_t keyB;
    t_ioevent event;
  };
  // Forwards a posted event over OSC; main thread.
  void distribute(int32_t keyA, int32_t keyB, float value, int32_t mode);
  // Forwards what other threads posted since the last frame.
  void flush_distributions();
  void apply_action(const t_eventmap& line, const t_ioevent& event, zvr_widget& receiver);
  void serve_learn_windows(int32_t keyA, int32_t keyB);
  void run_script_pass();

  // Lock order: queue_mutex_ before cache_mutex_, never the other way.
  //
  // Guards the double-precision cache, its look at the lines, the emptying of
  // both caches, new entries and the lines' replacement, so a DMX input
  // thread's query never reads entries or lines being changed.
  mutable wxMutex cache_mutex_{wxMUTEX_RECURSIVE};
  // cache_mutex_. Emptied whenever the map lines change (clear_maplines,
  // on every load), so its count of clears tells dispatch, on the main
  // thread, whether a line's receiver address may have changed.
  t_keypair_table<bool> double_precision_cache_;
  t_keypair_map<bool> channel_used_cache_;           // main thread; emptied under cache_mutex_

  wxString mappings_name_;
  wxString device_name_;
  int32_t device_tag_;

  // Main thread.
  std::vector<int32_t> learn_windows_;
  t_keypair_map<t_iokey_entry> entries_;
  // Lower-cased receiver address to the key pair of the last line naming it;
  // rebuilt with the lines, so feedback never reaches a dropped line's keys.
  std::map<wxString, std::pair<int32_t, int32_t>> receiver_index_;

  // Set by the main thread while it waits for queue_mutex_ to dispatch;
  // producers read it and stand back, since one posting a universe's 2048
  // channels would otherwise win the mutex back after every event and keep
  // the frame waiting.
  std::atomic<bool> dispatch_waiting_{false};
  // Producers (any thread) and dispatch (main) under queue_mutex_.
  t_keypair_map<t_event_queue> queues_;
  // The queues by pair for the producers' look-up; queues are never removed.
  t_keypair_table<t_event_queue*> queue_index_;
  // Every queue in key order, for dispatch to walk without chasing the
  // map's nodes; a new pair is inserted at its place.
  struct t_queue_slot {
    int32_t keyA;
    int32_t keyB;
    t_event_queue* queue;
  };
  std::vector<t_queue_slot> queue_order_;
  // The first position in queue_order_ whose pair comes after (keyA, keyB).
  std::size_t queue_position_after(int32_t keyA, int32_t keyB) const;
  std::deque<t_pending_distribution> pending_distributions_;  // posted off the main thread
  mutable wxMutex queue_mutex_{wxMUTEX_RECURSIVE};

  // Main thread.
  std::map<zvr_script_context*, t_script_context> context_table_;
  // Where the next per-frame pass starts: the first context the frame's
  // script time left out, null for the table's start. Only compared, never
  // followed. Main thread.
  zvr_script_context* script_pass_resume_ = nullptr;
};

// Every living device in construction order: the per-frame dispatch order.
// Main thread (devices are made and destroyed there).
std::vector<zvr_iobase*>& io_devices();

// The first device whose constructor name equals name ignoring case; null when none.
zvr_iobase* find_io_device(const wxString& name);

// Posts the events a text describes: items separated by ",", each a device
// name, a key text, an optional value and an optional "Increment" or
// "Decrement". Bad items are reported and skipped.
void simulate_io_event(const wxString& text);

// The queue bound ("maxqueue" under "/io/base/") and "loglevel" under
// "/stability/" are read on the first post of the run and kept; this reads
// them again (for tests that change them). No post may run meanwhile.
void io_reload_flood_settings();
