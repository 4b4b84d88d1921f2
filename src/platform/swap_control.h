#pragma once

namespace zvr_platform {

// Which swap-interval call the current GLX context may use.
enum class swap_control_kind { none, ext, mesa };

// True when the blank-separated list holds name as a whole word.
bool extension_listed(const char* list, const char* name);

// Looks at the extensions the display really offers (client and server
// together), so that a call the server lacks is never made: under Xvfb the
// client names them all, and calling one there crashes or raises a fatal X
// error. none without a current context.
swap_control_kind current_swap_control();

// Sets the swap interval of the current GLX drawable. False, with nothing
// changed, when the display offers no swap control or no context is current.
bool set_swap_interval(int interval);

}  // namespace zvr_platform
