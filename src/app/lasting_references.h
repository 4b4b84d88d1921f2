#pragma once

class zvr_config;
class zvr_heapmanager;

// References to the global services that the start-up takes for the whole run
// (from InitGL to the main window's close); null outside that time.
extern zvr_heapmanager* g_heapmanager;
extern zvr_config* g_config;

// Takes both references; a second call takes none.
void zvr_take_lasting_references();
// Releases them, the configuration store first; nothing when none are held.
void zvr_release_lasting_references();
