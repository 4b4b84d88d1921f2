#include "io/script_hooks.h"

#include "io/script_engine.h"
#include "widgets/widget.h"

void script_attach_line(t_eventmap& line, const wxString& mappings_name, t_script_context_table& table) {
  if (line.script.empty()) return;
  const bool evaluated = script_create_context(script_name_for(mappings_name, line.keyA, line.keyB), line);
  if (!evaluated || !line.script_context) return;
  t_script_context& entry = table[line.script_context];
  entry.context = line.script_context;
  entry.running = false;
  entry.has_on_trigger = line.has_on_trigger;
  entry.has_on_repeat = line.has_on_repeat;
  entry.has_on_always = line.has_on_always;
}

namespace {

// Counts whether a line's hooks overran: an overrun more in `counter`, or the
// run of them ended. True when the line is to be switched off.
bool count_overrun(zvr_script_context* context, int32_t& counter, bool overran) {
  if (!overran) {
    counter = 0;
    return false;
  }
  if (++counter < script_overruns_allowed) return false;
  script_report_overruns(context, counter);
  return true;
}

}  // namespace

void script_run_on_trigger(const t_eventmap& line, std::vector<t_eventmap>& lines, std::size_t index,
                           const zvr_widget* receiver, t_script_context_table& table) {
  if (!line.script_context || !line.has_on_trigger) return;
  // The action may have reloaded the map: a line no longer stored there is not run.
  if (index >= lines.size() || lines[index].script_context != line.script_context) return;
  const double value = receiver ? static_cast<double>(receiver->getValue()) : -33.0;
  const t_script_call call = script_call_on_trigger(line.script_context, value);
  const auto found = table.find(line.script_context);
  const bool switched_off = found != table.end() && count_overrun(found->second.context, found->second.trigger_overruns,
                                                                   call == t_script_call::overran);
  if (call == t_script_call::program_error || switched_off) {
    if (index < lines.size() && lines[index].script_context == line.script_context)
      lines[index].has_on_trigger = false;
    if (switched_off) found->second.running = found->second.has_on_repeat = found->second.has_on_always = false;
    return;
  }
  if (found != table.end()) found->second.running = true;
  script_maybe_collect(line.script_context);
}

void script_run_context_pass(t_script_context_table& table, zvr_script_context*& resume_at) {
  if (table.empty()) {
    resume_at = nullptr;
    return;
  }
  // On the keys as they are now, from where the last pass stopped: a hook
  // must not see a half-changed table.
  std::vector<zvr_script_context*> contexts;
  contexts.reserve(table.size());
  const auto first = table.lower_bound(resume_at);
  for (auto it = first; it != table.end(); ++it) contexts.push_back(it->first);
  for (auto it = table.begin(); it != first; ++it) contexts.push_back(it->first);
  resume_at = nullptr;
  for (zvr_script_context* context : contexts) {
    // Found again after each call: a widget a hook moves may reload a map.
    auto found = table.find(context);
    if (found == table.end()) continue;
    const bool has_hooks = (found->second.running && found->second.has_on_repeat) || found->second.has_on_always;
    if (has_hooks && !script_frame_time_left()) {
      resume_at = context;
      return;
    }
    bool failed_in_program = false;
    bool overran = false;  // either hook, this frame
    if (found->second.running && found->second.has_on_repeat) {
      bool keep = false;
      const t_script_call call = script_call_on_repeat(context, keep);
      found = table.find(context);
      if (found == table.end()) continue;
      failed_in_program = call == t_script_call::program_error;
      overran = call == t_script_call::overran;
      // Cut off by the frame's script time it is not done: it goes on next frame.
      if (!overran) found->second.running = call == t_script_call::ok && keep;
    }
    if (!failed_in_program && found->second.has_on_always) {
      const t_script_call call = script_call_on_always(context);
      found = table.find(context);
      if (found == table.end()) continue;
      failed_in_program = call == t_script_call::program_error;
      overran = overran || call == t_script_call::overran;
    }
    if (!failed_in_program) failed_in_program = count_overrun(context, found->second.overruns, overran);
    if (failed_in_program) found->second.running = found->second.has_on_repeat = found->second.has_on_always = false;
    script_maybe_collect(context);
  }
}
