// The set file ".zvs": the tracks' and the renderer's state under
// "Environment", then one patch element per patch.
#include <exception>
#include <string>


#include "core/logging.h"
#include "core/process_state.h"
#include "core/xml_file_reading.h"
#include "core/xml_file_writing.h"
#include "show/patch.h"
#include "show/set.h"
#include "show/track.h"
#include "show/track_links.h"
#include "show/track_manager.h"
#include "widgets/widget.h"
#include "widgets/widget_resolver_links.h"

namespace {

const char* const k_set_root = "ZorvanderSet_V2_0";
const char* const k_patch_element = "ZorvanderPatch_V2_0";

void set_show_title(const wxString& path) {
  if (const auto& title = track_links().set_show_title) title(path);
}

// The output renderer ("/zvr/render"), or null.
zvr_wptr<zvr_widget> renderer() {
  const auto& render = widget_resolver_links().render;
  return render ? render() : zvr_wptr<zvr_widget>();
}

}  // namespace

bool zvr_set::save_file(wxFileName file) { return save_set(file.GetFullPath()); }

bool zvr_set::load_file(wxFileName file) { return load_set(file.GetFullPath()); }

// The working directory is never changed: it is shared with the loader
// threads and the relative resource paths, and nothing below reads a path.
bool zvr_set::save_set(const wxString& path) {
  bool saved = false;
  try {
    TiXmlDocument document;
    TiXmlElement environment("Environment");
    TiXmlElement tracks("Tracks");
    if (zvr_trackmanager* manager = zvr_trackmanager::instance)
      for (const zvr_wptr<zvr_track>& t : manager->tracks) t->save_xml(&tracks);
    environment.InsertEndChild(tracks);
    TiXmlElement render("Render");
    if (const zvr_wptr<zvr_widget> output = renderer()) output->save_xml(&render);
    environment.InsertEndChild(render);
    TiXmlElement root(k_set_root);
    root.InsertEndChild(environment);
    document.InsertEndChild(root);
    for (const zvr_wptr<zvr_patch>& p : patches) p->save_xml(document);
    saved = write_xml_replacing(document, std::string(path.fn_str()));
  } catch (const std::exception&) {
    log_error("Cannot save set");
    return false;
  }
  if (saved && !show_member_files_) {
    set_show_title(path);
    if (const auto& mark = track_links().update_title_mark) mark(true);
  }
  return saved;
}

bool zvr_set::load_set(const wxString& path) {
  bool parsed = false;
  const std::unique_ptr<TiXmlDocument> read = zvr_read_xml_file(std::string(path.fn_str()), parsed);
  const TiXmlDocument& document = *read;
  if (!parsed) {
    log_error(wxString("Cannot load set: ") + wxString::FromUTF8(document.ErrorDesc()));
    return false;
  }
  const TiXmlElement* root = document.FirstChildElement(k_set_root);
  if (!root) {
    log_error(wxString("Version should be ") + k_set_root + " element not found" +
              "\nCannot load set, maybe wrong version?");
    return false;
  }
  // Only now that the new set has been read does the old one go.
  if (replace_on_load_) delete_all_patches();

  for (const TiXmlElement* e = root->FirstChildElement(k_patch_element); e;
       e = e->NextSiblingElement(k_patch_element)) {
    auto* patch = new zvr_patch();
    append_patch(patch);
    patch->load_xml(e);
  }

  const int32_t offset = frame_time_ms;
  if (const TiXmlElement* environment = root->FirstChildElement("Environment")) {
    if (const TiXmlElement* tracks = environment->FirstChildElement("Tracks")) {
      zvr_trackmanager* manager = zvr_trackmanager::instance;
      std::size_t t = 0;
      for (const TiXmlElement* e = tracks->FirstChildElement("Track"); e && manager && t < manager->tracks.size();
           e = e->NextSiblingElement(), ++t) {
        zvr_track* track = manager->tracks[t].get();
        if (!track) break;
        track->load_xml(e, offset);
      }
    }
    const TiXmlElement* render = environment->FirstChildElement("Render");
    const TiXmlElement* output = render ? render->FirstChildElement() : nullptr;
    if (const zvr_wptr<zvr_widget> renderer_widget = output ? renderer() : zvr_wptr<zvr_widget>())
      renderer_widget->load_xml(output, offset);
  }

  renumber_patches();
  if (!show_member_files_) set_show_title(path);
  return true;
}

void zvr_set::reset_and_load(const wxString& path) {
  // load_set empties the set once the file has been read, not before: a
  // wrong or unreadable file leaves the present set.
  replace_on_load_ = true;
  const bool loaded = load_from_path(path);
  replace_on_load_ = false;
  if (loaded) set_show_title(path);
}

bool zvr_set::replace_from_dialog() {
  struct flag_scope {
    bool& flag;
    ~flag_scope() { flag = false; }
  } replacing{replace_on_load_};
  replace_on_load_ = true;
  return load();
}
