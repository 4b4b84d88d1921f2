#pragma once

namespace zvr_test {

// Opens the JACK device (of the test process's JACK server) at 48000 Hz once
// with an audio manager of the test's own and keeps it in config.xml, as a
// user's choice in the preferences would; the next session opens it. False
// when PortAudio opens no JACK stream.
bool configure_jack_device();

}  // namespace zvr_test
