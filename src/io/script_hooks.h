#pragma once
// Where a device's map lines meet the script engine: contexts made at load,
// on_trigger during dispatch, on_repeat and on_always in the per-frame pass.
// Main thread; called from zvr_iobase's own operations, which own the table.
#include <cstddef>
#include <map>
#include <vector>

#include "io/io_base.h"

class zvr_widget;

using t_script_context_table = std::map<zvr_script_context*, t_script_context>;

// Gives a loaded line with a script its context; when the script evaluated,
// its entry joins the table.
void script_attach_line(t_eventmap& line, const wxString& mappings_name, t_script_context_table& table);

// Runs on_trigger of `line` (a copy of lines[index]) with the receiver's
// value after the action, -33 when it did not resolve. A failure of our own
// code switches the stored line's hook off.
void script_run_on_trigger(const t_eventmap& line, std::vector<t_eventmap>& lines, std::size_t index,
                           const zvr_widget* receiver, t_script_context_table& table);

// A line whose per-frame hooks the frame's script time ends this many
// frames in a row, or whose on_trigger it ends this many calls in a row, is
// switched off ("IO049"): a hook slower than that time would otherwise take
// it from every frame for good.
constexpr int32_t script_overruns_allowed = 3;

// The per-frame pass over the table: on_repeat while running, on_always
// always. Once the frame's script time is spent the rest wait for the next
// frame, whose pass starts with them (`resume_at`, kept by the caller; null
// starts at the table's start), so that no line waits for good.
void script_run_context_pass(t_script_context_table& table, zvr_script_context*& resume_at);
