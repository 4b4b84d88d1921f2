// The one engine and the line contexts: each map line's script gets a global
// of its own (its own realm) in the engine's single context.
#include "io/script_engine.h"

#include "io/script_bindings.h"  // first: it sets up the engine header
#include <malloc.h>

#include <cstddef>

// Under the sanitizers malloc is theirs: glibc's counts stay still.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ZVR_SANITIZER_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define ZVR_SANITIZER_ALLOCATOR 1
#endif
#endif
#ifdef ZVR_SANITIZER_ALLOCATOR
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();  // the sanitizer runtime's
#endif

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>

#include <js/CompilationAndEvaluation.h>
#include <js/Conversions.h>
#include <js/ErrorReport.h>
#include <js/Exception.h>
#include <js/Initialization.h>
#include <js/GCAPI.h>
#include <js/Interrupt.h>
#include <js/MemoryMetrics.h>
#include <js/PropertyAndElement.h>
#include <js/SourceText.h>
#include <js/Stack.h>
#include <jsapi.h>

#include "core/action_origin.h"
#include "core/logging.h"
#include "core/text_codec.h"
#include "io/io_mapline.h"
#include "io/script_error_report.h"
#include "io/script_watchdog.h"
#include "platform/lazy_library.h"

struct zvr_script_context {
  JS::PersistentRootedObject global;
  wxString name;  // the script's name in error reports
  std::size_t grown = 0;  // process allocations during its calls since its heap was last measured
  zvr_script_context(JSContext* cx, const wxString& script_name) : global(cx), name(script_name) {}
};

namespace {

constexpr uint32_t script_heap_max_bytes = 1024u * 1024u * 1024u;
// What one line's realm may hold: its engine objects with their malloc'd
// storage (array elements) and its strings. A fresh line with the standard
// classes measures about 0.2 MiB; 32 MiB leaves a script room for tables of
// a million numbers, and a few runaway lines stay far below the engine's
// 1 GiB (which array storage escapes).
constexpr std::size_t line_heap_bound_bytes = 32u << 20;
// Measuring needs a collection of the line's zone: it is done once the
// process's allocations during the line's calls add up to this.
constexpr std::size_t measure_after_growth_bytes = 4u << 20;
// Measured from where the engine is made, well inside the main thread's 8 MiB.
constexpr std::size_t native_stack_quota = 1024 * 1024;

// The engine's library is loaded at its first call, so its default global
// class operations are looked up when the first global is made, through the
// descriptor its stubs hold.
#if ZVR_LAZY_STUBS
extern "C" const t_lazy_library zvr_lazy_mozjs_0_descriptor;
#endif

const JSClass* line_global_class() {
#if ZVR_LAZY_STUBS
  static const JSClass global_class = {
      "global", JSCLASS_GLOBAL_FLAGS,
      static_cast<const JSClassOps*>(
          lazy_library_object(zvr_lazy_mozjs_0_descriptor, "_ZN2JS21DefaultGlobalClassOpsE")),
      nullptr, nullptr, nullptr};
#else
  static const JSClass global_class = {"global", JSCLASS_GLOBAL_FLAGS, &JS::DefaultGlobalClassOps,
                                       nullptr, nullptr, nullptr};
#endif
  return &global_class;
}

// The process's allocated bytes: a cheap sign that a call allocated much.
std::size_t allocated_bytes() {
#ifdef ZVR_SANITIZER_ALLOCATOR
  return __sanitizer_get_current_allocated_bytes();
#else
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
#endif
}

// The bytes a line's realm holds, after a collection of its zone (what is
// still in the nursery is not counted otherwise). Main thread.
std::size_t line_heap_bytes(JSContext* cx, zvr_script_context* context) {
  JS::RootedObject global(cx, context->global);
  JS::PrepareZoneForGC(cx, JS::GetObjectZone(global));
  JS::NonIncrementalGC(cx, JS::GCOptions::Normal, JS::GCReason::API);
  JS::TabSizes sizes;
  if (!JS::AddSizeOfTab(cx, global, [](const void* p) { return malloc_usable_size(const_cast<void*>(p)); },
                        nullptr, &sizes))
    return 0;
  return sizes.objects_ + sizes.strings_ + sizes.private_ + sizes.other_;
}

// The engine: made on first use, ended by script_engine_shutdown. Main thread.
class script_engine {
 public:
  static script_engine* get() {
    if (!instance()) instance().reset(new script_engine());
    return instance()->cx_ ? instance().get() : nullptr;
  }
  // Ended by script_engine_shutdown only, never by the static teardown at
  // exit, when the engine's own statics may be gone already.
  static std::unique_ptr<script_engine>& instance() {
    static auto* engine = new std::unique_ptr<script_engine>();
    return *engine;
  }
  ~script_engine() {
    watchdog_.reset();
    // Roots go before the context they live in.
    for (zvr_script_context* c : live_) delete c;
    live_.clear();
    if (cx_) JS_DestroyContext(cx_);
  }
  JSContext* cx() const { return cx_; }
  std::set<zvr_script_context*>& live() { return live_; }
  zvr_script_watchdog& watchdog() { return *watchdog_; }

  // Main thread: the line whose script runs now (none between calls) with
  // the process's allocations when the call began, and the line found over
  // its heap bound, whose context goes after the call.
  zvr_script_context* running = nullptr;
  std::size_t allocated_at_call = 0;
  zvr_script_context* overgrown = nullptr;
  // Set by the watchdog's thread, taken by the interrupt on the main thread.
  std::atomic<bool> check_due{false};

  // Whether the running line, grown by `more` since its call began, is over
  // its bound; marks it when it is. Main thread, inside or after a call.
  bool check_running(std::size_t more) {
    zvr_script_context* context = running;
    if (!context || overgrown) return overgrown != nullptr;
    if (context->grown + more < measure_after_growth_bytes) return false;
    context->grown = 0;
    allocated_at_call = allocated_bytes();
    if (line_heap_bytes(cx_, context) > line_heap_bound_bytes) overgrown = context;
    return overgrown != nullptr;
  }

 private:
  script_engine() {
    static const bool initialised = init_once();
    if (!initialised) return;
    // Every line has a global of its own with the standard classes (about
    // 100 KiB each): the engine's default 32 MiB heap holds only some 300.
    cx_ = JS_NewContext(script_heap_max_bytes);
    if (!cx_) return;
    // Without a quota a script that recurses without end overflows the main
    // thread's stack; with it the engine stops it with "too much recursion".
    JS_SetNativeStackQuota(cx_, native_stack_quota);
    if (!JS::InitSelfHostedCode(cx_)) {
      JS_DestroyContext(cx_);
      cx_ = nullptr;
      return;
    }
    JSContext* cx = cx_;
    // The tick reaches this engine directly, not through instance(): at exit
    // instance() is emptied before this engine's destructor joins the thread.
    watchdog_ = std::make_unique<zvr_script_watchdog>([cx] { JS_RequestInterruptCallback(cx); },
                                                      [this, cx] {
                                                        check_due = true;
                                                        JS_RequestInterruptCallback(cx);
                                                      });
    JS_AddInterruptCallback(cx_, [](JSContext*) {
      // False ends the running script; the engine also interrupts for itself.
      script_engine& engine = *instance();
      if (engine.watchdog().expired() || engine.watchdog().overran()) return false;
      if (!engine.check_due.exchange(false)) return engine.overgrown == nullptr;
      const std::size_t now = allocated_bytes();
      const std::size_t more = now > engine.allocated_at_call ? now - engine.allocated_at_call : 0;
      return !engine.check_running(more);
    });
  }
  // JS_Init once per process; its pair JS_ShutDown runs at exit, before the
  // engine library's own statics go (its helper threads still use them).
  static bool init_once() {
    std::string why;
    if (!lazy_group_usable(t_lazy_group::scripts, &why)) {
      log_error("LZ001: cannot load library " + why + ": the map-line scripts cannot run");
      return false;
    }
    if (!JS_Init()) return false;
    std::atexit([] {
      instance().reset();
      JS_ShutDown();
    });
    return true;
  }

  JSContext* cx_ = nullptr;
  std::set<zvr_script_context*> live_;  // every context not yet destroyed
  std::unique_ptr<zvr_script_watchdog> watchdog_;
};

// Set by a native whose own code failed; read and cleared by the hook caller.
bool program_error_pending = false;
std::string program_error_text;

// The frame's script time (main thread): where it ends, -1 outside a frame,
// and how long it is.
int64_t frame_deadline_ns = -1;
int64_t frame_budget_ns = 0;

bool is_live(zvr_script_context* context) {
  script_engine* engine = script_engine::instance().get();
  return engine && context && engine->live().count(context) > 0;
}

wxString from_char16(const char16_t* text) {
  if (!text) return wxString();
  std::u16string s(text);
  // Drop the line end the engine keeps with the source line.
  while (!s.empty() && (s.back() == u'\n' || s.back() == u'\r')) s.pop_back();
  wxString out;
  for (char16_t c : s) out += wxUniChar(static_cast<unsigned>(c));
  return out;
}

// The engine counts columns from 0; the report's marker counts from 1, 0
// meaning none, so the engine's column is passed on plus one.

// The message with its error kind in front ("SyntaxError: ..."), as the
// exception reads as text; the bare message when that is not to be had.
wxString report_message(const JS::ErrorReportBuilder& builder) {
  if (const char* text = builder.toStringResult().c_str()) return wxString::FromUTF8(text);
  const char* bare = builder.report()->message().c_str();
  return bare ? wxString::FromUTF8(bare) : wxString();
}

// Times one call into a script for the watchdog, and names its line for
// the heap bound.
class timed_call {
 public:
  // `deadline_ns`: where the frame's script time ends for this call (-1: no
  // frame bounds it).
  explicit timed_call(zvr_script_context* context, int64_t deadline_ns = -1) {
    script_engine& engine = *script_engine::instance();
    engine.running = context;
    engine.allocated_at_call = allocated_bytes();
    engine.watchdog().begin_call(deadline_ns);
  }
  ~timed_call() {
    script_engine& engine = *script_engine::instance();
    engine.watchdog().end_call();
    const std::size_t now = allocated_bytes();
    const std::size_t more = now > engine.allocated_at_call ? now - engine.allocated_at_call : 0;
    if (!engine.check_running(more) && engine.running) engine.running->grown += more;
    engine.running = nullptr;
  }
  timed_call(const timed_call&) = delete;
  timed_call& operator=(const timed_call&) = delete;
};

// Collects whatever failure a call left: our own error or an overrun first,
// both of which switch the hook off.
t_script_call finish_call(JSContext* cx, bool ok, const wxString& script_name) {
  script_engine& engine = *script_engine::instance();
  if (engine.overgrown) {
    engine.watchdog().clear_expired();
    program_error_pending = false;
    JS_ClearPendingException(cx);
    const wxString text =
        wxString::Format("IO047: script stopped: its heap grew above %u MiB", unsigned(line_heap_bound_bytes >> 20));
    show_script_error(format_script_error(script_name, 0, text, wxString(), 0));
    log_error(text + " (" + script_name + ")");
    return t_script_call::program_error;
  }
  zvr_script_watchdog& watchdog = engine.watchdog();
  if (watchdog.overran() && !watchdog.expired()) {
    // Counted against its line by the caller; reported when it switches off.
    watchdog.clear_overran();
    program_error_pending = false;
    JS_ClearPendingException(cx);
    return t_script_call::overran;
  }
  watchdog.clear_overran();
  if (watchdog.expired()) {
    watchdog.clear_expired();
    program_error_pending = false;
    JS_ClearPendingException(cx);
    show_script_error(format_script_error(
        script_name, 0, wxString::Format("script stopped: it ran longer than %d ms", zvr_script_watchdog::limit_ms()),
        wxString(), 0));
    log_error("Javascript error, stop execution");
    return t_script_call::program_error;
  }
  if (program_error_pending) {
    program_error_pending = false;
    JS_ClearPendingException(cx);
    log_error("Javascript error, stop execution");
    log_info_text("Javascript program error: " + wxString::FromUTF8(program_error_text.c_str()));
    return t_script_call::program_error;
  }
  if (ok) return t_script_call::ok;
  report_pending_script_error(cx);
  return t_script_call::failed;
}

// Within a frame a hook runs until the frame's script time ends, but for at
// least half of that time, so that one stopped there had its fair share
// (what ran before it may have taken the rest); on_trigger, which answers
// an event whenever it comes, for at least the whole time.
bool call_hook(JSContext* cx, zvr_script_context* context, const char* name, const JS::HandleValueArray& args,
               JS::MutableHandleValue result, bool whole_time = false) {
  int64_t deadline = frame_deadline_ns;
  if (deadline >= 0)
    deadline = std::max(deadline, zvr_script_watchdog::now_ns() + (whole_time ? frame_budget_ns : frame_budget_ns / 2));
  const timed_call timing(context, deadline);
  return JS_CallFunctionName(cx, context->global, name, args, result);
}

// After a call, outside its realm: a line over its heap bound loses its
// context, so that what it holds is given back (its calls find it gone).
t_script_call release_overgrown(t_script_call call) {
  script_engine& engine = *script_engine::instance();
  zvr_script_context* context = engine.overgrown;
  if (!context) return call;
  engine.overgrown = nullptr;
  if (engine.live().erase(context)) delete context;
  JS_GC(engine.cx());
  return call;
}

}  // namespace

// ---- shared by the scripting sources ----

bool script_to_wx(JSContext* cx, JS::HandleValue value, wxString& out) {
  JS::RootedString str(cx, JS::ToString(cx, value));
  if (!str) return false;
  JS::UniqueChars bytes = JS_EncodeStringToUTF8(cx, str);
  if (!bytes) return false;
  out = wxString::FromUTF8(bytes.get());
  return true;
}

JSString* script_from_wx(JSContext* cx, const wxString& text) {
  const wxScopedCharBuffer bytes = text.utf8_str();
  return JS_NewStringCopyUTF8N(cx, JS::UTF8Chars(bytes.data(), bytes.length()));
}

void note_script_program_error(const char* what) {
  program_error_pending = true;
  program_error_text = what;
}

bool script_program_error_pending() { return program_error_pending; }

void report_pending_script_error(JSContext* cx) {
  if (!JS_IsExceptionPending(cx)) return;
  JS::ExceptionStack stack(cx);
  if (!JS::StealPendingExceptionStack(cx, &stack)) return;
  JS::ErrorReportBuilder builder(cx);
  if (!builder.init(cx, stack, JS::ErrorReportBuilder::NoSideEffects)) {
    JS_ClearPendingException(cx);
    return;
  }
  const JSErrorReport* report = builder.report();
  if (!report) return;
  const wxString name = report->filename ? wxString::FromUTF8(report->filename) : wxString();
  show_script_error(format_script_error(name, report->lineno, report_message(builder),
                                        from_char16(report->linebuf()), report->column + 1));
}

// ---- the engine's interface ----

wxString script_name_for(const wxString& mappings_name, int32_t keyA, int32_t keyB) {
  return mappings_name + wxString::Format(",%d,%d", keyA, keyB);
}

namespace {

bool create_line_context(const wxString& script_name, t_eventmap& line) {
  line.has_on_trigger = line.has_on_repeat = line.has_on_always = false;
  script_engine* engine = script_engine::get();
  if (!engine || line.script.empty()) return false;
  JSContext* cx = engine->cx();
  JS::RealmOptions options;
  JS::RootedObject global(cx, JS_NewGlobalObject(cx, line_global_class(), nullptr, JS::FireOnNewGlobalHook, options));
  if (!global) {
    JS_ClearPendingException(cx);
    log_error("Javascript error, no context for " + script_name);
    return false;
  }
  JSAutoRealm realm(cx, global);
  // The global functions last: "widget" and "grabber" take the classes' names.
  if (!JS::InitRealmStandardClasses(cx) || !define_zvr_class(cx, global) || !define_proxy_classes(cx, global) ||
      !define_script_globals(cx, global)) {
    JS_ClearPendingException(cx);
    log_error("Javascript error, no context for " + script_name);
    return false;
  }
  auto* context = new zvr_script_context(cx, script_name);
  context->global = global;
  engine->live().insert(context);
  line.script_context = context;

  const std::string file = to_bytes(script_name);
  const std::string source = to_bytes(line.script);
  JS::CompileOptions compile(cx);
  compile.setFileAndLine(file.c_str(), 1);
  JS::SourceText<mozilla::Utf8Unit> text;
  if (!text.init(cx, source.data(), source.size(), JS::SourceOwnership::Borrowed)) {
    finish_call(cx, false, script_name);
    return false;
  }
  JS::RootedScript script(cx, JS::Compile(cx, compile, text));
  JS::RootedValue result(cx);
  bool ran = false;
  if (script) {
    const timed_call timing(context);
    ran = JS_ExecuteScript(cx, script, &result);
  }
  if (finish_call(cx, ran, script_name) != t_script_call::ok) {
    if (engine->overgrown == context) line.script_context = nullptr;
    return false;
  }
  bool found = false;
  line.has_on_trigger = JS_HasProperty(cx, global, "on_trigger", &found) && found;
  line.has_on_repeat = JS_HasProperty(cx, global, "on_repeat", &found) && found;
  line.has_on_always = JS_HasProperty(cx, global, "on_always", &found) && found;
  return true;
}

}  // namespace

bool script_create_context(const wxString& script_name, t_eventmap& line) {
  const bool made = create_line_context(script_name, line);
  if (script_engine::instance() && script_engine::instance()->cx()) release_overgrown(t_script_call::ok);
  return made;
}

void script_destroy_context(zvr_script_context* context) {
  if (!context) return;
  script_engine* engine = script_engine::instance().get();
  if (!engine || !engine->live().erase(context)) return;  // gone with the engine already
  delete context;
}

t_script_call script_call_on_trigger(zvr_script_context* context, double value) {
  const zvr_action_origin_scope origin(zvr_action_origin::script);
  if (!is_live(context)) return t_script_call::failed;
  JSContext* cx = script_engine::instance()->cx();
  t_script_call call;
  {
    JSAutoRealm realm(cx, context->global);
    JS::RootedValue arg(cx, JS::CanonicalizedDoubleValue(value));
    JS::RootedValue result(cx);
    call = finish_call(cx, call_hook(cx, context, "on_trigger", JS::HandleValueArray(arg), &result, true),
                       context->name);
  }
  return release_overgrown(call);
}

t_script_call script_call_on_repeat(zvr_script_context* context, bool& keep_running) {
  const zvr_action_origin_scope origin(zvr_action_origin::script);
  keep_running = false;
  if (!is_live(context)) return t_script_call::failed;
  JSContext* cx = script_engine::instance()->cx();
  t_script_call call;
  {
    JSAutoRealm realm(cx, context->global);
    JS::RootedValue result(cx);
    call = finish_call(cx, call_hook(cx, context, "on_repeat", JS::HandleValueArray::empty(), &result),
                       context->name);
    if (call == t_script_call::ok) {
      if (result.isInt32())
        keep_running = result.toInt32() > 0;
      else if (result.isDouble())
        keep_running = !(result.toDouble() <= 0.0);  // NaN keeps it running
    }
  }
  return release_overgrown(call);
}

t_script_call script_call_on_always(zvr_script_context* context) {
  const zvr_action_origin_scope origin(zvr_action_origin::script);
  if (!is_live(context)) return t_script_call::failed;
  JSContext* cx = script_engine::instance()->cx();
  t_script_call call;
  {
    JSAutoRealm realm(cx, context->global);
    JS::RootedValue result(cx);
    call = finish_call(cx, call_hook(cx, context, "on_always", JS::HandleValueArray::empty(), &result),
                       context->name);
  }
  return release_overgrown(call);
}

void script_maybe_collect(zvr_script_context* context) {
  if (!is_live(context)) return;
  JS_MaybeGC(script_engine::instance()->cx());
}

wxString script_check(const wxString& script_name, const wxString& text) {
  script_engine* engine = script_engine::get();
  if (!engine) return "Javascript engine not available\n";
  JSContext* cx = engine->cx();
  JS::RealmOptions options;
  JS::RootedObject global(cx, JS_NewGlobalObject(cx, line_global_class(), nullptr, JS::FireOnNewGlobalHook, options));
  if (!global) {
    JS_ClearPendingException(cx);
    return "Javascript engine not available\n";
  }
  JSAutoRealm realm(cx, global);
  const std::string file = to_bytes(script_name);
  const std::string source = to_bytes(text);
  JS::CompileOptions compile(cx);
  compile.setFileAndLine(file.c_str(), 1);
  JS::SourceText<mozilla::Utf8Unit> src;
  JS::RootedScript script(cx);
  if (src.init(cx, source.data(), source.size(), JS::SourceOwnership::Borrowed))
    script = JS::Compile(cx, compile, src);
  if (script) return wxString();
  wxString report = "Javascript error\n";
  if (JS_IsExceptionPending(cx)) {
    JS::ExceptionStack stack(cx);
    if (JS::StealPendingExceptionStack(cx, &stack)) {
      JS::ErrorReportBuilder builder(cx);
      if (builder.init(cx, stack, JS::ErrorReportBuilder::NoSideEffects) && builder.report()) {
        const JSErrorReport* r = builder.report();
        report = format_script_error(script_name, r->lineno, report_message(builder), from_char16(r->linebuf()),
                                     r->column + 1);
      }
    }
  }
  JS_ClearPendingException(cx);
  return report;
}

void script_engine_shutdown() { script_engine::instance().reset(); }

void script_begin_frame(double budget_ms) {
  frame_budget_ns = static_cast<int64_t>(std::max(0.0, budget_ms) * 1e6);
  frame_deadline_ns = zvr_script_watchdog::now_ns() + frame_budget_ns;
}

void script_end_frame() { frame_deadline_ns = -1; }

bool script_frame_time_left() { return frame_deadline_ns < 0 || zvr_script_watchdog::now_ns() < frame_deadline_ns; }

void script_report_overruns(zvr_script_context* context, int32_t overruns) {
  if (!is_live(context)) return;
  const wxString text = wxString::Format(
      "IO049: script stopped: its hooks overran the frame's script time of %.1f ms %d times in a row",
      static_cast<double>(frame_budget_ns) / 1e6, overruns);
  show_script_error(format_script_error(context->name, 0, text, wxString(), 0));
  log_error(text + " (" + context->name + ")");
}

void script_set_time_limit_ms(int32_t ms) { zvr_script_watchdog::set_limit_ms(ms); }
