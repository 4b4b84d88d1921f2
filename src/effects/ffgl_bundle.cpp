/*
 * Turns an effects folder entry, bundle or plain binary, into a registered plug-in effect. The
 * effect gets its binary path before its parameters are read, because that read loads the plug-in
 * from the path.
 */
#include "effects/ffgl_bundle.h"

#include <wx/filename.h>

#include "effects/effect_manager.h"
#include "effects/ffgl_effect.h"

// Only the last extension goes: "Glow.v2.bundle" gives "Glow.v2".
wxString ffgl_bundle_effect_name(const wxString& entry) { return wxFileName(entry).GetName(); }

wxString ffgl_bundle_binary_path(const wxString& folder, const wxString& entry) {
  wxString base = folder;
  if (!base.EndsWith("/")) base += "/";
  return base + entry + "/Contents/Linux/" + ffgl_bundle_effect_name(entry) + ".so";
}

// FileExists is false for a folder, so a folder named "x.so" is still treated as a bundle.
bool is_ffgl_plain_binary(const wxString& folder, const wxString& entry) {
  const wxFileName file(folder, entry);
  return file.GetExt() == "so" && file.FileExists();
}

wxString ffgl_binary_path(const wxString& folder, const wxString& entry) {
  if (is_ffgl_plain_binary(folder, entry)) return wxFileName(folder, entry).GetFullPath();
  return ffgl_bundle_binary_path(folder, entry);
}

bool register_ffgl_bundle(zvr_effectmanager& registry, const wxString& folder, const wxString& entry) {
  auto* effect = new zvr_fxffgl();
  effect->plugin_path = ffgl_binary_path(folder, entry);
  const bool loaded = effect->read_parameters();
  registry.register_effect(ffgl_bundle_effect_name(entry), effect);
  return loaded;
}
