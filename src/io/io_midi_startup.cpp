/*
 * Owns the single started MIDI device and connects it to the OSC time-code link. A repeated start
 * returns the existing device and drops the links it was given.
 */
#include "io/io_midi.h"
#include "net/osc_links.h"

namespace {
zvr_iomidi* g_started = nullptr;  // main thread: the device this start-up made
}

zvr_iomidi* zvr_start_iomidi(t_midi_links links) {
  if (g_started) return g_started;
  const auto& backend = zvr_startup_midi_backend();
  g_started = backend ? new zvr_iomidi(backend()) : new zvr_iomidi();
  // The thread may already be running; until this call it finds empty links and drops what they
  // would carry.
  g_started->set_links(std::move(links));
  zvr_iomidi* midi = g_started;
  osc_links().decode_midi_timecode = [midi](int rate, uint8_t frames, uint8_t seconds, uint8_t minutes,
                                            uint8_t hours) {
    midi->set_timecode_rate(rate);
    midi->decode_timecode(frames, seconds, minutes, hours);
  };
  return g_started;
}

zvr_iomidi* zvr_get_iomidi() { return g_started; }

std::function<std::unique_ptr<zvr_midi_backend>()>& zvr_startup_midi_backend() {
  static std::function<std::unique_ptr<zvr_midi_backend>()> factory;
  return factory;
}

void zvr_stop_iomidi() {
  if (!g_started) return;
  // The entry holds a raw pointer to the device, so it is cleared before the delete.
  osc_links().decode_midi_timecode = nullptr;
  delete g_started;
  g_started = nullptr;
}
