#pragma once

// What the application unit prepares before main: the factory of the
// application object, the crash marker, the start-up copy of the
// configuration and the process-exit handler.
void zvr_app_unit_init();

// The marker is used when "loglevel" under "/stability/" is at least 1 and
// kiosk mode is off.
bool zvr_crash_marker_wanted();
