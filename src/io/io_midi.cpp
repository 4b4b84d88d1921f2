/*
 * Opens the configured MIDI ports, polls the inputs from one thread and sends control changes to
 * the outputs. Incoming words pass from poll_input through the reader of their input to
 * handle_event, which turns them into posted events, clock stamps, time code or a full-frame text.
 * The constructor fills the port and reader vectors before the thread starts, so these need no
 * lock; the links can be replaced while it runs and are therefore copied under a mutex before each
 * use. The time-code rate is atomic because OSC time code is decoded on the main thread too.
 */
#include "io/io_midi.h"

#include <chrono>

#include "core/config.h"
#include "core/logging.h"
#include "core/singleton.h"
#include "io/io_midi_messages.h"

namespace {

// What "active_midi_devices" selects: the name, or the name with " (output)".
bool midi_device_selected(const wxArrayString& active, const wxString& name) {
  return active.Index(name, true) != wxNOT_FOUND || active.Index(name + " (output)", true) != wxNOT_FOUND;
}

}  // namespace

zvr_iomidi::zvr_iomidi() : zvr_iomidi(make_portmidi_backend()) {}

zvr_iomidi::zvr_iomidi(std::unique_ptr<zvr_midi_backend> backend)
    : zvr_iobase("midi", io_tag_midi), backend_(std::move(backend)) {
  open_devices();
  readers_.resize(inputs_.size());
  // Without inputs no thread runs; the outputs still work.
  if (!inputs_.empty()) thread_ = std::thread([this] { poll_input(); });
}

zvr_iomidi::~zvr_iomidi() {
  // Without an opened input there is no thread to join. Joining comes first because poll_input
  // still uses the streams and readers.
  if (thread_.joinable()) {
    stop_ = true;
    thread_.join();
  }
  while (!inputs_.empty()) inputs_.pop_back();
  while (!outputs_.empty()) outputs_.pop_back();
  backend_.reset();
}

void zvr_iomidi::open_devices() {
  SingletonAccessor<zvr_config> cfg;
  const wxArrayString active = cfg->get_string_array("/io/midi/devices/", "active_midi_devices");
  translate_note_on_off_ = cfg->get_bool("/io/midi/", "translate_note_on_off", false);
  timesync_to_mtc_ = cfg->get_bool("/io/midi/", "timesynctomtc", true);
  // Read ahead of the backend check below, since OSC time code reaches decode_timecode even when
  // no MIDI library started.
  send_timecode_to_playlist_ = cfg->get_bool("/io/midi/", "sendtimecodetoplaylist", true);
  if (!backend_ || !backend_->initialised()) return;

  const int count = backend_->count_devices();
  for (int i = 0; i < count; ++i) {
    t_midi_device_info info;
    if (!backend_->device_info(i, info)) {
      log_info("zvr_iomidi::zvr_iomidi warning: device with no info");
      continue;
    }
    const wxString name = wxString::FromUTF8(info.name.c_str());
    if (!midi_device_selected(active, name)) {
      log_info_text("zvr_iomidi::zvr_iomidi: not selected: " + name);
      continue;
    }
    log_info_text("zvr_iomidi::zvr_iomidi: try open " + name);
    if (info.output) {
      // A port that fails to open is logged and skipped; the remaining ones are still tried.
      if (std::unique_ptr<zvr_midi_stream> out = backend_->open_output(i, 128)) {
        outputs_.push_back(std::move(out));
        log_info_text("zvr_iomidi::zvr_iomidi: opened midi out device " + name);
      } else {
        log_info_text("zvr_iomidi::zvr_iomidi: cannot open midi out device " + name);
      }
    }
    if (info.input) {
      const int buffer = cfg->get_int("/io/midi/devices/", "inputbuffersize", 4096);
      if (std::unique_ptr<zvr_midi_stream> in = backend_->open_input(i, buffer)) {
        in->set_filter(midi_device_filter);
        inputs_.push_back(std::move(in));
        log_info_text("zvr_iomidi::zvr_iomidi: opened midi in device " + name);
      } else {
        log_info_text("zvr_iomidi::zvr_iomidi: cannot open midi input device " + name);
      }
    }
  }
}

void zvr_iomidi::set_links(t_midi_links links) {
  std::lock_guard<std::mutex> lock(links_mutex_);
  links_ = std::move(links);
}

bool zvr_iomidi::send(int32_t keyA, int32_t keyB, float value) {
  if (outputs_.empty()) {
    log_error(wxString("Send MIDI: ") + "No Midi Out Device");
    return false;
  }
  if (!midi_controller_valid(keyB)) {
    // Masked it would move another controller of the peer.
    log_error(wxString::Format("Send MIDI: controller %d is not one of 0 to 127", static_cast<int>(keyB)));
    return false;
  }
  // Channel key 1, controller 7 and value 1.0 give 0x7F07B1: status B1, then 07, then 7F.
  const uint32_t message = midi_control_change(keyA, keyB, value);
  int failed = 0;
  for (const auto& out : outputs_) {
    // A failing output does not stop the others; the code of the last failure is what gets logged.
    const int code = out->write_short(message);
    if (code != 0) failed = code;
  }
  if (failed != 0) {
    log_error(wxString::Format("Send MIDI: Portaudio Error Code %d", failed));
    return false;
  }
  return true;
}

wxString zvr_iomidi::key_text(int32_t keyA, int32_t keyB) {
  if (keyA == io_no_key && keyB == io_no_key) return "--/--";
  return wxString::Format("%d/%d", keyA, keyB);
}

void zvr_iomidi::parse_key_text(const wxString& text, int32_t& keyA, int32_t& keyB) {
  keyA = keyB = io_no_key;
  // The '\0' turns escaping off, so a backslash is an ordinary character. "1/7" gives two tokens,
  // while the "--" of an unset key fails ToLong and leaves both keys at none.
  wxArrayString tokens = wxSplit(text, '/', '\0');
  std::vector<long> keys;
  for (const wxString& t : tokens) {
    if (t.empty()) continue;
    long v = 0;
    // The range check matters where long has 64 bits: the casts below would otherwise change the
    // value.
    if (!t.ToLong(&v, 10) || v < INT32_MIN || v > INT32_MAX) return;
    keys.push_back(v);
  }
  if (keys.size() != 2) return;
  keyA = static_cast<int32_t>(keys[0]);
  keyB = static_cast<int32_t>(keys[1]);
}

void zvr_iomidi::decode_timecode(uint8_t& frames, uint8_t& seconds, uint8_t& minutes, uint8_t& hours) {
  // An hours byte of 0x61 gives rate 3 and hour 1. The rate is stored ahead of the checks because
  // quarter frames take their step from it even when the playlist gets no time code.
  timecode_rate_ = (hours >> 5) & 3;
  hours &= 0x1F;
  if (!send_timecode_to_playlist_) return;
  if (!midi_timecode_valid(hours, minutes, seconds, frames, timecode_rate_.load())) return;
  const auto ready = link(&t_midi_links::app_ready);
  if (!ready || !ready()) return;
  if (const auto timecode = link(&t_midi_links::timecode)) timecode(midi_timecode_text(hours, minutes, seconds, frames));
}

void zvr_iomidi::poll_input() {
  while (!stop_) {
    for (std::size_t i = 0; i < inputs_.size(); ++i) {
      zvr_midi_stream& stream = *inputs_[i];
      midi_input_reader& reader = readers_[i];
      // Drains one input before the next; testing stop_ here lets the destructor end the loop
      // while messages keep arriving.
      while (!stop_ && stream.poll() > 0) {
        t_midi_event event;
        const int n = stream.read(event);
        if (n < 0) {
          log_error("io warning: midi error ( overflow? )");
          // A half-received time code or sysex must not mix with what follows.
          quarter_frames_.clear();
          // The reader belongs to this input alone, whereas quarter_frames_ is shared by all
          // inputs.
          reader.reset();
          break;  // a lasting error must not hold the thread here
        }
        if (n == 0) break;
        handle_event(reader, event);
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void zvr_iomidi::handle_event(midi_input_reader& reader, const t_midi_event& event) {
  switch (reader.take(event.message)) {
    case midi_input_reader::t_kind::none:
      return;
    case midi_input_reader::t_kind::clock:
      if (const auto stamp = link(&t_midi_links::clock_stamp)) stamp(static_cast<float>(event.timestamp));
      return;
    case midi_input_reader::t_kind::quarter_frame:
      handle_quarter_frame(event);
      return;
    case midi_input_reader::t_kind::sysex:
      handle_sysex(reader.sysex());
      return;
    case midi_input_reader::t_kind::message: {
      const t_midi_input in = midi_input_of(event.message, translate_note_on_off_);
      if (in.valid) post_event(in.keyA, in.keyB, in.value, in.mode, io_tag_midi);
      return;
    }
  }
}

void zvr_iomidi::handle_quarter_frame(const t_midi_event& event) {
  quarter_frames_.push_back(event.message);
  if (quarter_frames_.size() == 8) {
    uint32_t group[8];
    std::copy(quarter_frames_.begin(), quarter_frames_.end(), group);
    // Emptied whether or not the group decodes, so a bad group costs its eight messages and the
    // next one starts fresh.
    quarter_frames_.clear();
    uint8_t b[4];
    if (midi_quarter_frame_bytes(group, b)) decode_timecode(b[0], b[1], b[2], b[3]);
  }
  // Placed after the decoding, so the eighth message already steps at the new rate.
  if (!timesync_to_mtc_) return;
  if (const auto advance = link(&t_midi_links::advance_frame_time))
    advance(midi_quarter_frame_step_ms(timecode_rate_.load()), 250);
}

void zvr_iomidi::handle_sysex(const midi_sysex_collector& sysex) {
  wxString text;
  if (!send_timecode_to_playlist_ || !midi_full_frame_text(sysex.bytes(), text)) return;
  if (const auto full_frame = link(&t_midi_links::full_frame)) full_frame(text);
}
