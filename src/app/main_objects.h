#pragma once

// The main objects InitGL creates, other than the frame clock (which the
// canvas owns), are torn down here by the main window's close: the widget
// registry with every widget, then the text renderer.
void zvr_destroy_main_objects();
