/*
 * Keeps a device's mapped keys and queues its incoming events by key pair. Any thread may call
 * post_event: it stores the event under queue_mutex_, then the main thread forwards it over OSC at
 * once, while other threads leave it in pending_distributions_ for flush_distributions to forward.
 * Each device registers itself in io_devices while it lives, which is how displays detach and how
 * simulated events find their target by name. The entries carry lines, last values and displays,
 * and answers derived from the lines are cached per key pair.
 */
#include "io/io_base.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <tinyxml.h>
#include <wx/intl.h>
#include <wx/tokenzr.h>

#include "core/config.h"
#include "core/logging.h"
#include "core/singleton.h"
#include "io/io_links.h"
#include "net/osc_module.h"
#include "widgets/route.h"

namespace {

// Events posted off the main thread wait to be forwarded over OSC, which
// only the main thread may use; past this many the oldest is dropped.
constexpr std::size_t max_pending_distributions = 1024;

// Read once on the first post of the run; posts of any thread read them.
std::atomic<int32_t> flood_max_queue{10};
// At level 3 post_event logs each post that finds events still queued for its key pair.
std::atomic<int32_t> flood_log_level{1};
std::once_flag flood_settings_read;

// The settings are atomics because io_reload_flood_settings may write them while other threads are
// posting.
void read_flood_settings() {
  SingletonAccessor<zvr_config> cfg;
  flood_max_queue = cfg->get_int("/io/base/", "maxqueue", 10);
  flood_log_level = cfg->get_int("/stability/", "loglevel", 1);
}

// The formula functions read these three devices by name.
bool route_device_of(const wxString& name, t_route_device& device) {
  if (name == "midi") device = t_route_device::midi;
  else if (name == "keyboard") device = t_route_device::keyboard;
  else if (name == "dmx") device = t_route_device::dmx;
  else return false;
  return true;
}

}  // namespace

// Entries hold plain pointers to displays, so a display has to leave every device before it is
// gone.
zvr_iodisplay::~zvr_iodisplay() {
  for (zvr_iobase* device : io_devices()) device->detach_display(this);
}

zvr_iobase::zvr_iobase(const wxString& device_name, int32_t device_tag)
    : zvr_filesaveable("settings_" + device_name + "mappings", "*." + device_name + "mappings",
                       wxGetTranslation("Select a Filename"), false),
      mappings_name_(device_name + "mappings"),
      device_name_(device_name),
      device_tag_(device_tag) {
  // The base's own loading: a device's override is not in place yet.
  zvr_iobase::load_maplines(*get_config_element());
  // The list holds the pointer without owning the device; the destructor takes it out again.
  io_devices().push_back(this);
  t_route_device route_device;
  if (route_device_of(device_name_, route_device))
    set_route_device_reader(route_device, [this](int32_t a, int32_t b) { return get_value(a, b); });
}

zvr_iobase::~zvr_iobase() {
  t_route_device route_device;
  // The reader captured this, so it must be removed before the device is gone.
  if (route_device_of(device_name_, route_device)) set_route_device_reader(route_device, nullptr);
  auto& devices = io_devices();
  devices.erase(std::remove(devices.begin(), devices.end(), this), devices.end());
  clear_maplines();
}

wxString zvr_iobase::default_map_name() { return device_name_ + "map"; }
wxArrayString zvr_iobase::named_keys() { return {}; }
bool zvr_iobase::send(int32_t, int32_t, float) { return false; }
bool zvr_iobase::has_output_address() { return false; }
bool zvr_iobase::get_output_address_format(wxString&, wxString&, int32_t&, int32_t&, int32_t&,
                                           int32_t&) {
  return false;
}
void zvr_iobase::on_input(const t_ioevent&, const t_eventmap&) {}

// A pair without an entry gives io_no_value, which tells it apart from a key whose last value is
// 0.
float zvr_iobase::get_value(int32_t keyA, int32_t keyB) {
  const t_iokey_entry* entry = find_entry(keyA, keyB);
  return entry ? entry->last_value : io_no_value;
}

// Queues one event for its key pair and sees to its OSC forwarding. Off the main thread the call
// first yields while dispatch_waiting_ is set, before taking the mutex; the main thread does not
// wait there.
void zvr_iobase::post_event(int32_t keyA, int32_t keyB, float value, int32_t mode, int32_t device_tag) {
  std::call_once(flood_settings_read, read_flood_settings);
  const int32_t max_queue = std::max(flood_max_queue.load(), 0);
  while (dispatch_waiting_.load(std::memory_order_acquire) && !wxThread::IsMain()) std::this_thread::yield();
  {
    wxMutexLocker lock(queue_mutex_);
    // The index avoids the search through queues_ for a pair seen before. It and queue_order_
    // store pointers into queues_, so a queue may be emptied but its element must not be removed
    // while they refer to it.
    t_event_queue* const* indexed = queue_index_.find(keyA, keyB);
    t_event_queue* pair_queue = indexed ? *indexed : nullptr;
    if (!pair_queue) {
      const auto made = queues_[keyA].try_emplace(keyB);
      pair_queue = &made.first->second;
      queue_index_.store(keyA, keyB, pair_queue);
      // Only a newly created queue gets a slot, which keeps each pair in queue_order_ once.
      if (made.second) {
        const auto at = queue_order_.begin() + static_cast<std::ptrdiff_t>(queue_position_after(keyA, keyB));
        queue_order_.insert(at, t_queue_slot{keyA, keyB, pair_queue});
      }
    }
    std::deque<t_ioevent>& queue = pair_queue->events;
    const std::size_t n = queue.size();
    if (n > 0) {
      if (flood_log_level == 3) log_info_text(wxString::Format("IO012: Event flooding - queued: %zu", n));
      // With a limit of 10 and 10 events waiting, the oldest goes and the new one makes 10 again.
      // A limit of 0 still keeps the newest event, because the push below is unconditional.
      if (n >= static_cast<std::size_t>(max_queue)) queue.pop_front();
    }
    queue.push_back(t_ioevent{value, mode, device_tag});
    if (!wxThread::IsMain()) {
      if (pending_distributions_.size() >= max_pending_distributions) pending_distributions_.pop_front();
      pending_distributions_.push_back({keyA, keyB, t_ioevent{value, mode, device_tag}});
      return;
    }
  }
  // Runs after the lock's scope has ended, so threads that post are not held up by the forwarding.
  distribute(keyA, keyB, value, mode);
}

// Slots are sorted by keyA, then keyB: with slots (1,5) and (2,0), the pair (1,7) gets position 1.
// The binary search relies on that order, so new slots must go in at this position.
std::size_t zvr_iobase::queue_position_after(int32_t keyA, int32_t keyB) const {
  const auto at = std::upper_bound(queue_order_.begin(), queue_order_.end(), std::make_pair(keyA, keyB),
                                   [](const std::pair<int32_t, int32_t>& keys, const t_queue_slot& slot) {
                                     return keys < std::make_pair(slot.keyA, slot.keyB);
                                   });
  return static_cast<std::size_t>(at - queue_order_.begin());
}

void zvr_iobase::distribute(int32_t keyA, int32_t keyB, float value, int32_t mode) {
  if (zvr_osc* osc = osc_module()) osc->distribute_io_event(get_name(), key_text(keyA, keyB), value, mode);
}

void zvr_iobase::flush_distributions() {
  std::deque<t_pending_distribution> pending;
  {
    wxMutexLocker lock(queue_mutex_);
    // Swapping takes the whole backlog in one short lock; posts arriving during the forwarding
    // collect for the next flush. The batch taken is dropped if there is no OSC module or
    // forwarding is off.
    pending.swap(pending_distributions_);
  }
  if (pending.empty() || !osc_module()) return;
  {
    // The service drops them when forwarding is off: asked once here, not
    // with a key text made for each of up to 1024 events a frame.
    SingletonAccessor<zvr_config> cfg;
    if (!cfg->get_bool("/osc/broadcast/", "distribute_io_events", false)) return;
  }
  for (const t_pending_distribution& p : pending) distribute(p.keyA, p.keyB, p.event.value, p.event.mode);
}

bool zvr_iobase::has_maplines(int32_t keyA, int32_t keyB) const { return find_entry(keyA, keyB) != nullptr; }

// Searches without creating anything and takes no lock itself: is_double_precision calls it while
// holding cache_mutex_, and locking here would take that mutex twice.
const t_iokey_entry* zvr_iobase::find_entry(int32_t keyA, int32_t keyB) const {
  const auto a = entries_.find(keyA);
  if (a == entries_.end()) return nullptr;
  const auto b = a->second.find(keyB);
  return b == a->second.end() ? nullptr : &b->second;
}

// Creates the entry when the pair has none, so code that only wants to look must use find_entry.
t_iokey_entry& zvr_iobase::entry_for(int32_t keyA, int32_t keyB) {
  wxMutexLocker lock(cache_mutex_);
  t_iokey_entry& entry = entries_[keyA][keyB];
  entry.keyA = keyA;
  entry.keyB = keyB;
  return entry;
}

// Removes the pair's waiting events that carry this device tag and returns how many went. With
// tags 1, 2, 1 queued, discarding tag 1 returns 2 and leaves the other event. An emptied queue
// stays in place, since the index and the order list point to it.
std::size_t zvr_iobase::discard_queued(int32_t keyA, int32_t keyB, int32_t device_tag) {
  wxMutexLocker lock(queue_mutex_);
  const auto a = queues_.find(keyA);
  if (a == queues_.end()) return 0;
  const auto b = a->second.find(keyB);
  if (b == a->second.end()) return 0;
  std::deque<t_ioevent>& events = b->second.events;
  const std::size_t before = events.size();
  events.erase(std::remove_if(events.begin(), events.end(),
                              [device_tag](const t_ioevent& e) { return e.device_tag == device_tag; }),
               events.end());
  return before - events.size();
}

std::size_t zvr_iobase::queued_count(int32_t keyA, int32_t keyB) const {
  wxMutexLocker lock(queue_mutex_);
  const auto a = queues_.find(keyA);
  if (a == queues_.end()) return 0;
  const auto b = a->second.find(keyB);
  return b == a->second.end() ? 0 : b->second.events.size();
}

// A receiver that is not in the index is passed over silently. The base send does nothing, so a
// device with outputs has to override it.
void zvr_iobase::send_to_receiver(const wxString& receiver, float value) {
  int32_t keyA = io_no_key;
  int32_t keyB = io_no_key;
  if (find_receiver(receiver, keyA, keyB)) send(keyA, keyB, value);
}

bool zvr_iobase::find_receiver(const wxString& receiver, int32_t& keyA, int32_t& keyB) const {
  const auto it = receiver_index_.find(receiver);
  if (it == receiver_index_.end()) return false;
  keyA = it->second.first;
  keyB = it->second.second;
  return true;
}

// True when at least one line of the pair is 16-bit. The answer is cached, false for an unmapped
// pair included, and later calls return it without looking at the lines.
bool zvr_iobase::is_double_precision(int32_t keyA, int32_t keyB) {
  wxMutexLocker lock(cache_mutex_);
  if (const bool* cached = double_precision_cache_.find(keyA, keyB)) return *cached;
  bool answer = false;
  if (const t_iokey_entry* entry = find_entry(keyA, keyB))
    answer = std::any_of(entry->maplines.begin(), entry->maplines.end(),
                         [](const t_eventmap& line) { return line.type == io_action_pass_double; });
  double_precision_cache_.store(keyA, keyB, answer);
  return answer;
}

bool zvr_iobase::is_channel_used(int32_t keyA, int32_t keyB) {
  const auto a = channel_used_cache_.find(keyA);
  if (a != channel_used_cache_.end()) {
    const auto b = a->second.find(keyB);
    if (b != a->second.end()) return b->second;
  }
  const t_iokey_entry* entry = find_entry(keyA, keyB);
  // A channel also counts as used when the one below it is 16-bit: such a line on keyB 4 occupies
  // 4 and 5, so asking for 5 finds it through keyB - 1.
  const bool answer = (entry && !entry->maplines.empty()) || is_double_precision(keyA, keyB - 1);
  channel_used_cache_[keyA][keyB] = answer;
  return answer;
}

// Creates the entry if needed, so a display can watch a key that no line maps.
void zvr_iobase::attach_display(zvr_iodisplay* display, int32_t keyA, int32_t keyB) {
  if (display) entry_for(keyA, keyB).displays.insert(display);
}

void zvr_iobase::detach_display(zvr_iodisplay* display) {
  for (auto& a : entries_)
    for (auto& b : a.second) b.second.displays.erase(display);
}

void zvr_iobase::replay_last_values() {
  // Copies first: posting from here must not meet entries changing under it.
  std::vector<std::pair<t_ioevent, std::pair<int32_t, int32_t>>> replays;
  for (const auto& a : entries_)
    for (const auto& b : a.second)
      for (const t_eventmap& line : b.second.maplines)
        if (line.type == io_action_pass || line.type == io_action_pass_double)
          replays.push_back({b.second.last_event, {a.first, b.first}});
  // Replayed events take the normal path, so the queue limit and the forwarding apply to them as
  // to new input.
  for (const auto& r : replays)
    post_event(r.second.first, r.second.second, r.first.value, r.first.mode, r.first.device_tag);
}

void zvr_iobase::add_learn_window(int32_t window_id) { learn_windows_.push_back(window_id); }

// The function-local static exists from the first call, so a device constructed early can still
// register.
std::vector<zvr_iobase*>& io_devices() {
  static std::vector<zvr_iobase*> devices;
  return devices;
}

// Upper and lower case are treated alike, so "MIDI" finds the device "midi". With equal names the
// first registered wins.
zvr_iobase* find_io_device(const wxString& name) {
  for (zvr_iobase* device : io_devices())
    if (device->device_name().length() == name.length() && device->device_name().IsSameAs(name, false))
      return device;
  return nullptr;
}

void io_reload_flood_settings() {
  // Uses up the once flag, so the first post afterwards does not read the settings a second time;
  // if another thread is reading them just now, this waits until it is done.
  std::call_once(flood_settings_read, [] {});
  read_flood_settings();
}

// Takes comma-separated items of device name, key text, optional value and optional mode, parted
// by blanks. "dmx KEY 0.5 increment" posts 0.5 as an increment; without the last two parts the
// value is 0 and the mode io_mode_fix. A faulty item is logged and skipped, and the items after it
// still run.
void simulate_io_event(const wxString& text) {
  // The null escape character switches off wxSplit's backslash escaping, so a backslash in a key
  // text stays as written.
  const wxArrayString items = wxSplit(text, ',', '\0');
  for (wxString item : items) {
    item.Trim(true).Trim(false);
    const wxArrayString tokens = wxStringTokenize(item, " \t\r\n", wxTOKEN_STRTOK);
    if (tokens.size() < 2) {
      log_error("IO021: simulate event: not enough arguments");
      continue;
    }
    double value = 0.0;
    // ToCDouble reads a decimal point whatever the user's locale, so a stored command works the
    // same everywhere.
    if (tokens.size() >= 3 && !tokens[2].ToCDouble(&value)) {
      log_error("IO021: simulate event: cannot read value");
      continue;
    }
    int32_t mode = io_mode_fix;
    if (tokens.size() >= 4) {
      if (tokens[3].IsSameAs("Decrement", false)) mode = io_mode_decrement;
      else if (tokens[3].IsSameAs("Increment", false)) mode = io_mode_increment;
    }
    zvr_iobase* device = find_io_device(tokens[0]);
    if (!device) {
      log_error("IO021: simulate event: cannot read receiver " + tokens[0]);
      continue;
    }
    int32_t keyA = io_no_key;
    int32_t keyB = io_no_key;
    device->parse_key_text(tokens[1], keyA, keyB);
    // Both keys start as io_no_key, so a key text that leaves either one unset is recognised here.
    if (keyA == io_no_key || keyB == io_no_key) {
      log_error("IO021: simulate event: cannot read event, copy/paste from I/O panel");
      continue;
    }
    device->post_event(keyA, keyB, static_cast<float>(value), mode, device->device_tag());
  }
}

void run_startup_io_command() {
  wxString command;
  {
    // The accessor's scope ends before the command runs, because the first post opens a config
    // accessor of its own.
    SingletonAccessor<zvr_config> cfg;
    command = cfg->get_string("/windows/misc/", "default_start_io_command", "");
  }
  if (!command.empty()) simulate_io_event(command);
}
