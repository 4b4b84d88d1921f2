#include "effects/effect_pack.h"

#include <wx/mstream.h>

#include "core/logging.h"
#include "effects/pack_archive.h"

namespace {

// A direct child of `folder` ("effects/", "textures/"): its file name, else "".
wxString child_of(const t_pack_member& member, const wxString& folder) {
  if (member.folder || !member.name.StartsWith(folder)) return wxString();
  const wxString rest = member.name.Mid(folder.length());
  return rest.Contains("/") ? wxString() : rest;
}

}  // namespace

bool is_plain_entry_name(const wxString& file_name) {
  return !file_name.empty() && file_name != "." && file_name != ".." && !file_name.Contains("/") &&
         !file_name.Contains("\\");
}

bool zvr_fxpack::load() {
  if (loaded) return true;
  // A pack that failed stays failed until the registry reads the folder
  // again: a use each frame must not read, refuse and report it again.
  if (failed) return false;
  failed = !load_pack();
  loaded = !failed;
  return loaded;
}

bool zvr_fxpack::load_pack() {
  clear_declarations();
  zvr_pack_archive archive;
  wxString error;
  if (!archive.open(pack_path, limits, error)) {
    log_error(error + pack_path);
    return false;
  }
  // What the pack unpacks: the plain files of "textures/" (named file.ext,
  // as samplers name them) and the first "effects/*.zvf".
  const t_pack_member* shader = nullptr;
  std::vector<const t_pack_member*> textures;
  for (const t_pack_member& member : archive.members()) {
    const wxString texture = child_of(member, "textures/");
    if (is_plain_entry_name(texture) && texture.Contains(".")) textures.push_back(&member);
    const wxString source = child_of(member, "effects/");
    if (!shader && source.EndsWith(".zvf")) shader = &member;
  }
  // Judged from the directory before anything is inflated.
  const wxString refused = judge_pack_claims(shader, textures, limits);
  if (!refused.empty()) {
    log_error(refused + pack_path);
    return false;
  }
  for (const t_pack_member* texture : textures)
    if (!archive.extract(*texture, temp_folder() + name + child_of(*texture, "textures/"), error)) {
      if (error.empty()) continue;  // unreadable: the shader that samples it says so
      log_error(error + pack_path);
      return false;
    }
  std::string bytes;
  if (!shader || !archive.read(*shader, bytes, error)) {
    log_error(error.empty() ? "No shader source in effect pack " + pack_path : error + pack_path);
    return false;
  }
  wxMemoryInputStream source(bytes.data(), bytes.size());
  if (!preprocess_source(source, *this, error)) {
    if (!error.empty()) log_error(error + pack_path);
    return false;
  }
  // A program that did not compile is reported by the compiler's own text.
  return valid();
}
