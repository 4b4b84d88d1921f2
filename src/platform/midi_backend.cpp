/*
 * Passes the MIDI device's calls on to PortMidi. The backend starts the library and opens streams;
 * each stream object owns one PortMidi stream and closes it when destroyed. Failures come out as
 * null, false or the library's own negative codes, without exceptions of their own.
 */
#include "platform/midi_backend.h"

#include <portmidi.h>
#include <porttime.h>

namespace {

class portmidi_stream final : public zvr_midi_stream {
 public:
  // Takes over an opened, non-null stream; both open methods check that before they build one.
  explicit portmidi_stream(PortMidiStream* stream) : stream_(stream) {}
  ~portmidi_stream() override { Pm_Close(stream_); }

  int poll() override { return static_cast<int>(Pm_Poll(stream_)); }
  int read(t_midi_event& event) override {
    PmEvent e{};
    const int n = Pm_Read(stream_, &e, 1);
    // On 0 or an error the caller's event stays as it was.
    if (n == 1) {
      event.message = static_cast<uint32_t>(e.message);
      event.timestamp = static_cast<uint32_t>(e.timestamp);
    }
    return n;
  }
  void set_filter(uint32_t mask) override { Pm_SetFilter(stream_, static_cast<int32_t>(mask)); }
  int write_short(uint32_t message) override {
    return static_cast<int>(Pm_WriteShort(stream_, 0, static_cast<PmMessage>(message)));
  }

 private:
  PortMidiStream* const stream_;
};

class portmidi_backend final : public zvr_midi_backend {
 public:
  portmidi_backend() : initialised_(Pm_Initialize() == pmNoError) {}
  ~portmidi_backend() override {
    if (initialised_) Pm_Terminate();
    // Stops just a clock that open_input started, as one that already ran may have other users. It
    // comes after Pm_Terminate because the library takes its timestamps from that clock.
    if (started_clock_) Pt_Stop();
  }

  bool initialised() const override { return initialised_; }
  int count_devices() override { return initialised_ ? Pm_CountDevices() : 0; }
  bool device_info(int index, t_midi_device_info& info) override {
    // The record belongs to PortMidi, so its fields are copied out, and a null name becomes an
    // empty one.
    const PmDeviceInfo* pm = initialised_ ? Pm_GetDeviceInfo(index) : nullptr;
    if (!pm) return false;
    info.name = pm->name ? pm->name : "";
    info.input = pm->input != 0;
    info.output = pm->output != 0;
    return true;
  }
  std::unique_ptr<zvr_midi_stream> open_input(int index, int32_t buffer_size) override {
    if (!initialised_) return nullptr;
    // Without a time procedure the library stamps with PortTime, which has
    // to run before the stream opens.
    if (!Pt_Started() && Pt_Start(1, nullptr, nullptr) == ptNoError) started_clock_ = true;
    PortMidiStream* stream = nullptr;
    if (Pm_OpenInput(&stream, index, nullptr, buffer_size, nullptr, nullptr) != pmNoError || !stream)
      return nullptr;
    return std::make_unique<portmidi_stream>(stream);
  }
  std::unique_ptr<zvr_midi_stream> open_output(int index, int32_t buffer_size) override {
    if (!initialised_) return nullptr;
    PortMidiStream* stream = nullptr;
    // The last argument is a latency of 0, with which PortMidi ignores timestamps and sends at
    // once; so no clock is started here.
    if (Pm_OpenOutput(&stream, index, nullptr, buffer_size, nullptr, nullptr, 0) != pmNoError || !stream)
      return nullptr;
    return std::make_unique<portmidi_stream>(stream);
  }

 private:
  const bool initialised_;
  bool started_clock_ = false;  // PortTime runs because of this backend
};

}  // namespace

std::unique_ptr<zvr_midi_backend> make_portmidi_backend() { return std::make_unique<portmidi_backend>(); }
