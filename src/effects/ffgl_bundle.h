#pragma once
#include <wx/string.h>

class zvr_effectmanager;

// Plug-ins in the effects folder: an entry whose name contains "bundle" is
// a folder holding the plug-in binary for this system at
// <entry>/Contents/Linux/<name>.so, <name> being the entry name without its
// extension (MyPlugin.bundle -> MyPlugin); a plain file <name>.so is a
// plug-in binary by itself, as plug-ins usually come on this system.

// The effect name of a bundle entry.
wxString ffgl_bundle_effect_name(const wxString& entry);
// The binary's full path for the bundle `entry` in `folder`.
wxString ffgl_bundle_binary_path(const wxString& folder, const wxString& entry);
// Whether the entry is a plain plug-in binary rather than a bundle folder.
bool is_ffgl_plain_binary(const wxString& folder, const wxString& entry);
// The binary's full path for the entry in `folder`: the file itself when
// plain, else the bundle's binary.
wxString ffgl_binary_path(const wxString& folder, const wxString& entry);
// Makes the bundle's effect, reads its parameters (a plug-in that cannot be
// loaded is reported and keeps none) and registers it under its name in any
// case. False when the plug-in could not be loaded.
bool register_ffgl_bundle(zvr_effectmanager& registry, const wxString& folder, const wxString& entry);
