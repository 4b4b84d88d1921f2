#pragma once
// Shared by the scripting sources only: the engine's own header is costly,
// so nothing outside src/io/script_*.cpp includes this.
#include <cstdint>
#include <string>

// GCC 12 takes the engine's stack roots, which link themselves into the
// context and unlink on scope exit, for dangling pointers.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wdangling-pointer"
#endif
#include <jsapi.h>
#include <wx/string.h>

// Conversions between engine strings and wx text (UTF-8 on the way).
bool script_to_wx(JSContext* cx, JS::HandleValue value, wxString& out);
JSString* script_from_wx(JSContext* cx, const wxString& text);

// Installs on the line's global (its realm entered): the global functions,
// the zvr class with the global "zvr", and the three proxy classes.
bool define_script_globals(JSContext* cx, JS::HandleObject global);
bool define_zvr_class(JSContext* cx, JS::HandleObject global);
bool define_proxy_classes(JSContext* cx, JS::HandleObject global);

// Turns the pending exception (if any) into the console's error report, and
// clears it. Uncatchable failures (no exception) report nothing.
void report_pending_script_error(JSContext* cx);

// Our own code failed inside a native (an exception of the program, which
// never crosses the engine's frames): the native records it here and
// fails uncatchably; the hook caller turns it into a disabled hook.
void note_script_program_error(const char* what);
bool script_program_error_pending();

// Slots of a line's global (of the embedding's own) that keep the class
// constructors the shorthand functions "widget" and "grabber" build with:
// those functions take the classes' global names.
constexpr uint32_t global_slot_widget_class = 0;
constexpr uint32_t global_slot_grabber_class = 1;

// Constructs `constructor` with the arguments as the shorthand functions
// do. False (the error pending or not) when construction failed; an
// `constructor` that is no object reports "cannot construct object:
// constructor is gone".
bool construct_with(JSContext* cx, JS::HandleValue constructor, const JS::HandleValueArray& args,
                    JS::MutableHandleValue result);
