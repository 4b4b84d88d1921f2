#pragma once

namespace zvr_platform {

// How far a thread could lower itself.
enum class t_background_priority {
  idle_policy,  // the idle scheduling class: runs only when nothing else wants the processor
  lowest_nice,  // the idle class was refused: the ordinary class at nice 19
  unchanged,    // both refused
};

// Puts the calling thread at the lowest priority the system offers, for
// background work that must never take time from the frame, and names it
// (at most 15 bytes are kept) so thread listings show what it is.
t_background_priority make_background_thread(const char* name);

}  // namespace zvr_platform
