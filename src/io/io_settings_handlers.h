#pragma once
// What the IO settings dialog's immediate-action controls report and round.
#include <wx/string.h>

// The latency slider's value held to a multiple of 5 ms, not above it.
int latency_step(int value);

// The notice after "Connect": "Success" when Art-Net opened (or is off) and
// the CITP media server started; "Error: " and the CITP start's coded
// message when that failed; "Error: check log window" otherwise.
wxString artnet_connect_result(bool artnet_opened, bool citp_started, const wxString& citp_error = wxString());

// The notice after "Reopen": "Success" for code 0, else PortAudio's text.
wxString audio_reopen_result(int code);
