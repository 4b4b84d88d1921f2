#pragma once

struct t_artnet_grabber_settings;
struct t_network_grabber_settings;

// The Art-Net grabber's "Art-Net Grab Size" dialog, modal on the main
// window; a queued modal answer (core/modal_answers.h) stands in for the
// operator and takes the values as given. True on OK.
bool zvr_run_artnet_grabber_dialog(t_artnet_grabber_settings& settings);

// The "Network Grabber Settings" dialog: the stream's size (disabled once
// the stream runs) and the output rectangle; text that is no number reads
// as 0. A queued modal answer stands in and takes the values as given. True on OK.
bool zvr_run_network_grabber_dialog(t_network_grabber_settings& settings);
