#pragma once

// The main objects InitGL creates, other than the frame clock (which the
// canvas owns), are torn down here by the main window's close, after the
// frame clock has stopped: the lower-left panel, the widget registry with
// every widget, the media cache with its media and threads, the audio
// manager, then the text renderer. With the GL context current.
void zvr_destroy_main_objects();
