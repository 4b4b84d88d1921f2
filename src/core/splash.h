#pragma once

class wxSplashScreen;

// Window identifier of the splash; error reports look for it.
constexpr int zvr_splash_window_id = 6012;

// Shows "splash_KV-52.bmp" of the resources folder as a shaped, translucent
// splash over the main window when "showsplash" under "/windows/misc/" is on.
// It closes on a click or a key, and after 6000 ms unless the previous run
// crashed. Null when off or when the bitmap does not load. Main thread.
wxSplashScreen* show_splash();
