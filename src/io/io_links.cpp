#include "io/io_links.h"

#include "io/io_base.h"
#include "net/osc_links.h"
#include "show/layer_links.h"

void install_io_links() {
  // The device is looked up at each call: it may be made after this or be gone.
  layer_links().send_midi_feedback = [](const wxString& address, float value) {
    if (zvr_iobase* midi = find_io_device("midi")) midi->send_to_receiver(address, value);
  };
  osc_links().simulate_io_event = [](const wxString& command) { simulate_io_event(command); };
}

void remove_io_links() {
  layer_links().send_midi_feedback = nullptr;
  osc_links().simulate_io_event = nullptr;
}
