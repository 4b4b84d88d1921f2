#pragma once
// The JavaScript engine of map-line scripts: one engine for the program, one
// global (its own context) per map line. Everything here runs on the main
// thread; the engine's own headers stay inside the scripting sources.
#include <cstdint>

#include <wx/string.h>

struct t_eventmap;

// The context of one line's script. Made by script_create_context and ended
// only by script_destroy_context.
struct zvr_script_context;

// How a hook call went.
enum class t_script_call : int32_t {
  ok = 0,
  failed = 1,         // the script failed (its error went to the console) or the hook is missing
  program_error = 2,  // our own code failed inside the call: the hook is to be switched off
  overran = 3,        // stopped where the frame's script time ended: counted against its line
};

// The name a line's script carries in error reports: the device's mappings
// name, keyA and keyB joined by ",".
wxString script_name_for(const wxString& mappings_name, int32_t keyA, int32_t keyB);

// Sets up a context for line.script under the given name, compiles and
// evaluates it once. Its top-level statements run right then: a mappings
// file or preset that carries scripts is code, run on load. The line gets the context when one could be made (also
// when the evaluation failed) and its three hook flags. True when the
// evaluation succeeded: only then does the line's context take part in the
// per-frame pass.
bool script_create_context(const wxString& script_name, t_eventmap& line);
// Ends a context; null is ignored. Safe after the engine shut down.
void script_destroy_context(zvr_script_context* context);

// The hooks. on_trigger gets the receiver's value (-33 when it did not
// resolve). on_repeat's `keep_running` tells whether it returned a number
// above 0 (NaN counts as above).
t_script_call script_call_on_trigger(zvr_script_context* context, double value);
t_script_call script_call_on_repeat(zvr_script_context* context, bool& keep_running);
t_script_call script_call_on_always(zvr_script_context* context);
// Lets the engine collect garbage when it wants to.
void script_maybe_collect(zvr_script_context* context);

// Compiles a script without running it, for editors: empty when it
// compiles, else the error report as the console would show it.
wxString script_check(const wxString& script_name, const wxString& text);

// How long one call into a script may run before it is stopped and its
// hook switched off (2000 ms): a script that never returns would hold the
// main thread. The top-level code run on load counts as one call.
void script_set_time_limit_ms(int32_t ms);

// The time all hooks may take together in one frame, from
// script_begin_frame to script_end_frame: a hook still running when it is
// spent is stopped (t_script_call::overran), though not before it ran half
// that time (on_trigger: the whole time), and on_repeat and on_always wait
// for the next frame once it is (script_frame_time_left). Outside a frame
// only the time limit of one call holds.
void script_begin_frame(double budget_ms);
void script_end_frame();
bool script_frame_time_left();
// After a line's hooks overran the frame's script time `overruns` times in
// a row and were switched off: "IO049" in the console and the log, with the
// line's name.
void script_report_overruns(zvr_script_context* context, int32_t overruns);

// Ends the engine (after every device went); a later use makes a new one.
void script_engine_shutdown();

// ---- the script console ----
class wxDialog;
// Creates the console on first use, hidden; never shows it.
void show_jsconsole();
// Appends text as it is (callers add the line break). Creates the console
// when needed, does not show it.
void append_jsconsole(const wxString& text);
// The console window, null before its first use.
wxDialog* jsconsole_window();
// Shows the console (non-modal) and gives the keyboard focus back to the
// main window; hides it when `shown` is false.
void set_jsconsole_shown(bool shown);
// The console's text as it stands (for tests and the dialog).
wxString jsconsole_text();
// Destroys the console with the main window at the end of the run.
void destroy_jsconsole();
