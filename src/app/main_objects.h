#pragma once

// The main objects InitGL creates, other than the frame clock (which the
// canvas owns), are torn down by the main window's close in this order,
// after the frame clock has stopped and with the GL context current: the OSC
// module, the IO devices (MIDI, DMX, keyboard, TUIO, timer), the widget
// registry with every widget, the effect registry, the skin texture, the
// media cache with its media and threads, the text renderer, the audio
// manager. Each step leaves the later ones what they still need.
void zvr_stop_osc_module();
void zvr_release_io_devices();
void zvr_destroy_widgets();
void zvr_destroy_effects();
void zvr_release_skin();
void zvr_destroy_media_cache();
void zvr_destroy_text_renderer();
// Writes the open stream's devices into the settings (the shut-down saves them
// before the audio manager goes).
void zvr_store_audio_settings();
void zvr_release_audio_manager();
// Ends the sound library the audio manager's release kept: from the process
// exit handler after the configuration's copies, and before a new manager.
void zvr_end_kept_audio_library() noexcept;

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
