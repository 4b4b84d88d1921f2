/*
 * Opens the input and output dialog once the settings gate passes, with sources read from the MIDI
 * object and key handlers that forward to the canvas.
 */
#include "app/gl_canvas.h"
#include "app/main_frame.h"
#include "io/io_midi.h"
#include "io/io_settings_pages.h"
#include "ui/settings_gate.h"

void zvrFrame::on_io_settings(wxCommandEvent&) {
  if (!settings_gate_passes("Input and Output")) return;
  t_iodialog_links links;
  if (canvas) {
    // Captured as a plain pointer, so the canvas must outlive the handlers.
    zvrGLCanvas* main_canvas = canvas;
    links.key_down = [main_canvas](wxKeyEvent& event) { main_canvas->OnKeyDown(event); };
    links.key_up = [main_canvas](wxKeyEvent& event) { main_canvas->OnKeyUp(event); };
  }
  t_io_settings_sources sources;
  io_settings_read_midi(sources, zvr_get_iomidi());
  run_io_settings_dialog(this, links, sources);
}
