#pragma once
#include <wx/arrstr.h>
#include <wx/string.h>

#include "io/io_settings_dialog.h"

class zvr_iomidi;
class zvr_midi_backend;

// The IPv4 addresses of this computer's interfaces in dotted form, in the
// order the system lists them, at most 32.
wxArrayString io_settings_network_addresses();

// The MIDI device list's entries in the library's order: each device's name,
// with " (output)" after an output's.
wxArrayString io_settings_midi_entries(zvr_midi_backend& backend);

// What the opener knows besides the configuration.
struct t_io_settings_sources {
  // The MIDI device list's entries; unknown (false) when the library's list
  // cannot be read now, and then the stored device selection is kept on OK.
  bool midi_known = false;
  wxArrayString midi_entries;
};

// Fills the MIDI entries from the running device's library; while no device
// runs, from a library opened for the question (a second session beside the
// device's would end its streams when it shuts down). Main thread.
void io_settings_read_midi(t_io_settings_sources& sources, zvr_iomidi* running);

// Sets every settings control from its key (with its default), in the order
// OSC, RS232, DMX, e:cue, Art-Net, CITP, generators, audio, MIDI, Wii.
void io_settings_load(zvr_IOdialog& dialog, const t_io_settings_sources& sources);
// Writes every settings control back to its key, the OSC filter through the
// OSC module when there is one.
void io_settings_store(const zvr_IOdialog& dialog, const t_io_settings_sources& sources);

// The main window's command: builds the dialog, fills it, places it at its
// remembered position, runs it modally and on OK stores its position and
// settings; any other end stores nothing. The modal result.
int run_io_settings_dialog(wxWindow* parent, const t_iodialog_links& links, const t_io_settings_sources& sources);
