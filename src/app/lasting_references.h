#pragma once

class zvr_config;
class zvr_heapmanager;
class zvr_widgetresolver;

// References to the global services that the start-up takes for the whole run
// (from InitGL to the main window's close); null outside that time.
extern zvr_heapmanager* g_heapmanager;
extern zvr_config* g_config;
extern zvr_widgetresolver* g_widgetresolver;

// Takes both references; a second call takes none.
void zvr_take_lasting_references();
// The address resolver's, taken after the effects exist and before OSC.
void zvr_take_resolver_reference();
// The resolver's alone, before the widgets go (its end deletes a widget).
void zvr_release_resolver_reference();
// Releases them, the resolver and then the configuration store first;
// nothing when none are held.
void zvr_release_lasting_references();
