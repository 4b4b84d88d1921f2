#pragma once
#include <string>
#include <vector>

#include <wx/string.h>

// The effects folder's packs as the shader pack manager shows and changes
// them. A pack is inactive while its name begins with "_" (the effect
// registry skips it). A downloaded pack lands inactive with a mark beside
// it, "_<name>.unverified", holding its SHA-256: it is compiled only after
// the operator has activated it, which removes the mark. Main thread, except
// the mark writers, which the downloader's thread calls.

// "inactive", "system" or "active", from the name alone.
wxString shader_pack_state(const wxString& name);
// The state as listed: "inactive, unverified download" for a marked pack.
wxString shader_pack_listed_state(const wxString& folder, const wxString& name);
// The other form of the name (a leading "_" removed, or added). False, and
// the refusal reported, for a name containing "sys".
bool toggle_pack_name(const wxString& name, wxString& toggled);
// Every plain "*.fxpack" file in the folder (no folders, no hidden files),
// in the listing's order; empty when it cannot be opened.
std::vector<wxString> list_shader_packs(const wxString& folder);
// One row of the manager's list: the name it was listed with, and now.
struct t_pack_list_row {
  wxString listed;
  wxString name;
};
// The manager's OK: each row whose file does not exist gets it by renaming
// the file of the other form; an unverified download the operator toggled
// to active replaces the active pack of its name and loses its mark.
void apply_pack_names(const wxString& folder, const std::vector<t_pack_list_row>& rows);

// "_" + name, for a name without the leading "_".
std::string inactive_pack_name(const std::string& name);
std::string unverified_mark_path(const std::string& folder, const std::string& name);
bool write_unverified_mark(const std::string& folder, const std::string& name, const std::string& sha256);
void remove_unverified_mark(const std::string& folder, const std::string& name);
