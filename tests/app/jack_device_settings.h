#pragma once
#include <vector>

#include "app_session.h"

namespace zvr_test {

// The settings that choose the JACK device (of the test process's JACK
// server) at 48000 Hz, as a user's choice in the preferences leaves them:
// found with an audio manager of the test's own. Empty when PortAudio lists
// no JACK device.
std::vector<setting> jack_device_settings();

// Writes them into config.xml, for the next session to open; false when
// there is no JACK device.
bool configure_jack_device();

}  // namespace zvr_test
