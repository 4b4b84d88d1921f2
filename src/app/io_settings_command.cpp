#include "app/gl_canvas.h"
#include "app/main_frame.h"
#include "io/io_midi.h"
#include "io/io_settings_pages.h"
#include "platform/midi_backend.h"

void zvrFrame::on_io_settings(wxCommandEvent&) {
  t_iodialog_links links;
  if (canvas) {
    zvrGLCanvas* main_canvas = canvas;
    links.key_down = [main_canvas](wxKeyEvent& event) { main_canvas->OnKeyDown(event); };
    links.key_up = [main_canvas](wxKeyEvent& event) { main_canvas->OnKeyUp(event); };
  }
  t_io_settings_sources sources;
  // A second PortMidi session would end the running device's streams when
  // it shuts down, so the library is asked only while no device holds it.
  if (!zvr_get_iomidi()) {
    const std::unique_ptr<zvr_midi_backend> backend = make_portmidi_backend();
    sources.midi_entries = io_settings_midi_entries(*backend);
    sources.midi_known = true;
  }
  run_io_settings_dialog(this, links, sources);
}
