/*
 * Gathers the names of unfilled entries from the program's link tables and writes them as one
 * debug record. Each table reports its own gaps through unfilled(); the code here only prefixes
 * the table's name and joins the results.
 */
#include "app/link_report.h"

#include <wx/log.h>

#include "clips/clip_links.h"
#include "preload/preload_clip_links.h"
#include "filebrowser/filebrowser_links.h"
#include "io/io_map_widget.h"
#include "mapping3d/mapping3d_links.h"
#include "net/osc_links.h"
#include "playlist/cue_kinds_links.h"
#include "show/layer_links.h"
#include "show/layer_manager.h"
#include "show/patch_links.h"
#include "show/track_links.h"
#include "widgets/beat_circle.h"
#include "widgets/route.h"
#include "widgets/widget_resolver_links.h"

namespace {
// An entry "load_keystone_file" of the table "osc_links" becomes "osc_links.load_keystone_file".
void add(std::vector<std::string>& all, const char* table, const std::vector<std::string>& entries) {
  for (const std::string& entry : entries) all.push_back(std::string(table) + "." + entry);
}
}  // namespace

// The tables are listed by hand: one that is not added here goes unreported.
std::vector<std::string> zvr_unfilled_links() {
  std::vector<std::string> all;
  add(all, "clip_links", clip_links().unfilled());
  add(all, "osc_links", osc_links().unfilled());
  add(all, "patch_links", patch_links().unfilled());
  add(all, "layer_links", layer_links().unfilled());
  add(all, "track_links", track_links().unfilled());
  add(all, "widget_resolver_links", widget_resolver_links().unfilled());
  add(all, "preload_clip_links", preload_clip_links().unfilled());
  add(all, "layermanager_links", layermanager_links().unfilled());
  add(all, "iomap_links", iomap_links().unfilled());
  add(all, "beatcircle_links", beatcircle_links().unfilled());
  add(all, "route_links", route_links().unfilled());
  add(all, "cue_links", cue_links().unfilled());
  add(all, "filebrowser_links", filebrowser_links().unfilled());
  add(all, "mapping3d_links", mapping3d_links().unfilled());
  return all;
}

void zvr_log_unfilled_links() {
  // An empty entry answers "as documented" and so hides a missing provider.
  static const char component[] = "zvr/links";
  // Tested before collecting, so a run without debug logging for this component skips the work.
  if (!wxLog::IsLevelEnabled(wxLOG_Debug, component)) return;
  const std::vector<std::string> unfilled = zvr_unfilled_links();
  // With nothing unfilled the record still appears, with a count of 0.
  wxString text = wxString::Format("Unfilled link entries (%zu):", unfilled.size());
  for (const std::string& name : unfilled) text += " " + wxString::FromUTF8(name.c_str());
  // The record info keeps the component's pointer, not a copy, hence the static array above.
  const wxLogRecordInfo info(__FILE__, __LINE__, __func__, component);
  wxLog::OnLog(wxLOG_Debug, text, info);
}
