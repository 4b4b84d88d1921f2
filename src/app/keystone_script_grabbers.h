#pragma once

// Fills the script host's "grab_elements" with the renderer's keystone
// elements (in list order), so that a map-line script's `grabber(name)`
// reads a grabber's pixels. An entry expires with its element. Main thread.
void install_script_grab_elements();
