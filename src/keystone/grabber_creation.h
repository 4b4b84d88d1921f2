#pragma once
#include <cstdint>

#include "core/weak_pointer.h"

class zvr_keystone2element;
class zvr_keystone_element_list;

// Makes a grabber of the element type (8 DMX, 9 network, 10 Art-Net) and
// adds it to the list, as the keystone editor's "DMX Grabber", "Network
// Grabber" and "Art-Net Grabber" do: at (0.4, 0.4); the DMX grabber without
// a dialog, the others only when their settings dialog is confirmed (with
// ask_settings false, as for a command nobody can answer, with the dialog's
// defaults; the network grabber where its dialog puts it, the whole output). Empty when nothing
// was added; another type is reported (G008). Main thread, GL context current.
zvr_wptr<zvr_keystone2element> zvr_create_grabber(zvr_keystone_element_list& list, int32_t type, bool ask_settings);
