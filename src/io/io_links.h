#pragma once

// What other units call on the IO devices: the layers' MIDI feedback and the
// OSC module's simulated events. Filled by the start-up once the OSC links
// exist, emptied before the devices go. Main thread.
void install_io_links();
void remove_io_links();

// "default_start_io_command" under "/windows/misc/", posted as simulated
// events once the devices exist; they are dispatched on the first frame.
void run_startup_io_command();
