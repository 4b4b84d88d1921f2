#pragma once

// The main objects InitGL creates, other than the frame clock (which the
// canvas owns), are torn down here by the main window's close, after the
// frame clock has stopped: the lower-left panel, the widget registry with
// every widget, the media cache with its media and threads, the audio
// manager, then the text renderer. With the GL context current.
void zvr_destroy_main_objects();

// Gives the main widgets their boxes for a canvas of w x h pixels: the size
// handler and the start-up call it.
void zvr_lay_out_main_widgets(int w, int h);

class zvrGLCanvas;
// What the OSC module reaches of the main canvas, the log window and the
// render size (net/osc_links.h); before the module is made.
void install_osc_links(zvrGLCanvas& canvas);
class zvr_osc;
// The show's tracks as the module mirrors them to other instances, and the
// tracks' changes raising its snapshot flag; after the track manager.
void install_osc_track_provider(zvr_osc& osc);
// Empties them again at the close, after the module is gone.
void remove_osc_links();
