// The media factory: from a name to a medium of the right kind, once per file.
// FreeImage.h stays out of every unit that sees GL/glxew.h.
#include <sys/stat.h>

#include <algorithm>
#include <iterator>
#include <set>
#include <exception>
#include <string>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/thread.h>

#include "core/action_origin.h"
#include "core/config.h"
#include "core/logging.h"
#include "core/messagebox.h"
#include "core/singleton.h"
#include "core/text_codec.h"
#include "media/cached_media.h"
#include "media/globalmediacache.h"
#include "media/media_cache_hooks.h"
#include "media/media_kinds.h"
// Last: it defines _WINDOWS_, which the toolkit headers take for a Windows build.
#include <FreeImage.h>

namespace {

constexpr int k_normalise = wxPATH_NORM_ENV_VARS | wxPATH_NORM_DOTS | wxPATH_NORM_TILDE |
                            wxPATH_NORM_ABSOLUTE | wxPATH_NORM_LONG | wxPATH_NORM_SHORTCUT;


wxFileName normalised(const wxString& name) {
  wxFileName file(name);
  if (!name.empty()) file.Normalize(k_normalise);
  return file;
}

// A name that only a file could give a medium, but no regular file has.
constexpr int32_t k_not_a_file = -2;
// Live capture's names of pictures other programs share.
constexpr const char* k_frame_sharing_prefix = "Syphon/";

// Symbolic links followed. FIFOs would block a reader's open for good and
// devices never end: no reader is handed anything else.
bool is_regular_file(const wxString& full_path) { return wxFileName::FileExists(full_path); }

// The kind a file name decides, before the still-picture / sequence question.
int32_t decide_kind(const wxFileName& file, const wxString& full_path) {
  if (full_path.empty()) return media_kind::unknown;
  // The name alone: a dot in a folder must not pass for an extension.
  const bool still = FreeImage_GetFIFFromFilename(to_bytes(file.GetFullName()).c_str()) != FIF_UNKNOWN;
  const wxString ext = file.GetExt();
  const wxString base = file.GetName();
  if (!still) {
    // Texts are made from their names; nothing is read behind them.
    if (ext.CmpNoCase("zvrtext") == 0 || base.StartsWith("(zvr_text)")) return media_kind::text;
    if (ext.CmpNoCase("zvrrichtext") == 0 || base.StartsWith("(zvr_richtext)")) return media_kind::rich_text;
  }
  // Every other kind reads the file, and some readers open it to decide.
  if (!is_regular_file(full_path)) return k_not_a_file;
  if (still) return media_kind::still_picture;
  if (ext.CmpNoCase("zvrbridge") == 0) return media_kind::video_bridge;
  if (ext.CmpNoCase("swf") == 0) return media_kind::flash;
  const t_media_kinds& kinds = media_kinds();
  if (kinds.choose_codec) {
    const t_codec_choice choice = kinds.choose_codec(full_path);
    if (choice == t_codec_choice::external) return media_kind::movie;
    // The operator's answer counts for this opening even when not remembered.
    if (choice == t_codec_choice::internal) return media_kind::internal_cached;
  }
  wxString key;
  if (zvr_cached_media::read_media_codec_setting(file, key) == "internal") return media_kind::internal_cached;
  return media_kind::unknown;
}

// A new medium of the kind; none when the kind is not built in.
zvr_cached_media* make_kind(int32_t kind) {
  const t_media_kinds& kinds = media_kinds();
  const auto made = [](const t_media_kinds::maker& make) { return make ? make() : nullptr; };
  switch (kind) {
    case media_kind::internal_cached:
      return made(kinds.internal_cached);
    case media_kind::picture_folder:
      return made(kinds.picture_folder);
    case media_kind::still_picture:
      return kinds.still_picture ? kinds.still_picture(nullptr) : nullptr;
    case media_kind::flash:
      return kinds.flash ? kinds.flash(nullptr) : nullptr;
    case media_kind::movie:
      return made(kinds.movie);
    case media_kind::text:
      return made(kinds.text);
    case media_kind::rich_text:
      return made(kinds.rich_text);
    case media_kind::video_bridge:
      return made(kinds.video_bridge);
    default:
      return nullptr;
  }
}

// Names reported missing (ME031), under the media map's lock: what the
// frame asks for again every frame is reported once; the operator's own
// request is answered every time. A name that opens is forgotten.
std::set<wxString>& missing_reported() {
  static std::set<wxString> names;
  return names;
}

wxString with_reason(const wxString& message, const wxString& separator, const zvr_cached_media& medium) {
  return medium.error_text.empty() ? message : message + separator + medium.error_text;
}

}  // namespace

zvr_cached_media* zvr_globalmediacache::find_same_file(const wxString& full_path) {
  const wxFileName wanted(full_path);
  if (!wanted.HasName()) return nullptr;
  for (const auto& entry : media_map()) {
    if (!entry.second) continue;
    const wxFileName key(entry.first);
    if (key.GetFullName() != wanted.GetFullName()) continue;
    if (normalised(entry.first).GetFullPath() == full_path) return entry.second;
  }
  return nullptr;
}

wxString zvr_globalmediacache::sequence_pattern(const wxString& path, int32_t digits) {
  const wxFileName file(path);
  const wxString base = file.GetName();
  const std::size_t run = std::min<std::size_t>(base.length(), static_cast<std::size_t>(std::max(digits, 0)));
  wxString pattern = base.Left(base.length() - run);
  pattern.Pad(run, 'X');
  return pattern + "." + file.GetExt();
}

bool zvr_globalmediacache::read_as_sequence(const wxString& full_path) {
  const t_media_kinds& kinds = media_kinds();
  if (!kinds.picture_folder) return false;
  SingletonAccessor<zvr_config> cfg;
  if (!cfg->get_bool("/media/imagesequences/", "open", true)) return false;
  if (cfg->get_bool("/io/", "translate_active_to_fixture_mode", false)) return false;

  const wxFileName file(full_path);
  if (wxDirExists(zvr_cached_media::get_cache_folder(file, 1).GetPath())) return true;
  const wxString base = file.GetName();
  if (base.empty() || static_cast<unsigned>(base[0].GetValue()) >= 128u) return false;
  if (!kinds.collect_image_sequence) return false;
  wxArrayString files;
  const int32_t digits = kinds.collect_image_sequence(full_path, files);
  if (files.size() < 3) return false;

  const wxString folder = file.GetPath();
  const wxString section = "/media/mediafilesettings/" + make_config_key(folder) + "/";
  cfg->set_string(section, "filename", folder);
  const wxString decided =
      cfg->get_string(to_bytes(section).c_str(), "internal_externalcodec", "unknown");
  if (decided == "read_as_img_sequence") return true;
  if (decided == "read_as_pic") return false;
  // Nobody to ask: read as a sequence, and the folder stays undecided, so
  // that the operator is asked when it next opens it.
  if (!wxThread::IsMain()) return true;

  const wxString message = _("Image Sequence of ") + wxString::Format("%u", static_cast<unsigned>(files.size())) +
                           _(" images found: ") + sequence_pattern(full_path, digits) + "\n" +
                           _("Do You want to import this as a sequence?");
  if (action_is_remote()) {
    log_remote_answer(_("Image Sequence detected") + ": " + message, "Yes");
    return true;
  }
  zvr_messagebox question(nullptr, message, _("Image Sequence detected"), wxYES_NO | wxICON_QUESTION);
  if (question.ShowModal() == wxID_YES) {
    cfg->set_string(section, "internal_externalcodec", "read_as_img_sequence");
    return true;
  }
  cfg->set_string(section, "internal_externalcodec", "read_as_pic");
  return false;
}

zvr_cached_media* zvr_globalmediacache::rebuild_in_place(const wxString& name, int32_t type) {
  const auto found = media_map().find(name);
  if (found == media_map().end() || !found->second) return nullptr;
  zvr_cached_media* old = found->second;
  const t_media_kinds& kinds = media_kinds();
  const t_media_kinds::placing_maker& make = type == media_kind::flash ? kinds.flash : kinds.still_picture;
  // Only a medium of the same kind has storage of the right size; any other
  // is replaced by a new medium instead.
  if (!make || old->get_type() != type) return nullptr;
  void* place = old;
  old->~zvr_cached_media();
  zvr_cached_media* rebuilt = nullptr;
  try {
    rebuilt = make(place);
  } catch (...) {
    rebuilt = nullptr;
  }
  if (rebuilt != place) {
    // The storage holds no medium any more: the map must not hand it out or
    // destroy it a second time at shut-down. The storage itself is left as it is.
    for (auto it = media_map().begin(); it != media_map().end();)
      it = it->second == old ? media_map().erase(it) : std::next(it);
    retired_media.erase(std::remove(retired_media.begin(), retired_media.end(), old), retired_media.end());
    log_error(wxString::Format("Error opening %s\nNo media handler", name));
    // A maker that allocated elsewhere gave a medium nobody holds.
    if (rebuilt) delete rebuilt;
    return nullptr;
  }
  return rebuilt;
}

namespace {

// What stands at a path that is no regular file: empty when nothing does.
wxString not_a_file_kind(const wxString& path) {
  struct stat state {};
  if (::stat(path.fn_str(), &state) != 0 || S_ISREG(state.st_mode)) return wxString();
  return S_ISDIR(state.st_mode) ? "a folder" : S_ISFIFO(state.st_mode) ? "a pipe" : "a device or socket";
}

}  // namespace

zvr_cached_media* zvr_globalmediacache::get_media(const wxString& requested, bool internal, bool reload) {
  if (requested.CmpNoCase("null") == 0) return nullptr;
  // A shared picture is no file: it opens as a live source, also one that
  // appeared after the start-up.
  if (requested.StartsWith(k_frame_sharing_prefix)) {
    if (!open_live_device(requested)) return nullptr;
    std::lock_guard<std::recursive_mutex> lock(media_map_mutex());
    const auto found = media_map().find(requested);
    return found != media_map().end() ? found->second : nullptr;
  }
  wxString name = requested;
  const bool replaced = resolve_missing_path(name);

  const wxFileName given(name);
  if (given.HasExt() && given.GetPath().Contains("..") && !given.FileExists()) {
    // Something that is there but is no file (a pipe would block its reader) is told as what it is.
    const wxString kind = not_a_file_kind(given.GetFullPath());
    log_error(kind.empty() ? wxString("ME009: File does not exist") : "ME009: Not a regular file (" + kind + "): " + name);
    return nullptr;
  }
  const wxFileName file = normalised(name);
  const wxString full_path = file.GetFullPath();

  std::lock_guard<std::recursive_mutex> lock(media_map_mutex());
  t_media_map& map = media_map();
  if (!reload) {
    auto found = map.find(name);
    if (found != map.end() && found->second) return found->second;
    found = map.find(full_path);
    if (found != map.end() && found->second) return found->second;
    // Another spelling of the same file (for example with "..") opened it already.
    if (zvr_cached_media* same = find_same_file(full_path)) return same;
  }

  zvr_cached_media* medium = nullptr;
  bool in_place = false;
  try {
    int32_t kind = decide_kind(file, full_path);
    if (kind == media_kind::still_picture && read_as_sequence(full_path)) kind = media_kind::picture_folder;
    if (reload && (kind == media_kind::still_picture || kind == media_kind::flash)) {
      medium = rebuild_in_place(name, kind);
      in_place = medium != nullptr;
      const auto stored = map.find(name);
      if (!medium && (stored == map.end() || !stored->second)) return nullptr;
    }
    if (!medium) medium = make_kind(kind);

    if (!medium) {
      const t_media_kinds& kinds = media_kinds();
      if (name == _("New text") && kinds.text) {
        medium = kinds.text();
        if (medium && kinds.edit_text) name = kinds.edit_text(medium, name);
        if (name == "(zvr_no_text)") {
          delete medium;
          return nullptr;
        }
      } else if ((name == _("New Richtext") || name == _("New Richtext Do Not Show Dialog")) && kinds.rich_text) {
        medium = kinds.rich_text();
        if (medium && kinds.edit_richtext) name = kinds.edit_richtext(medium, name);
        if (name == "(zvr_no_richtext)") {
          delete medium;
          return nullptr;
        }
      }
      if (!medium) {
        if (kind == k_not_a_file) {
          if (missing_reported().insert(name).second || !action_is_remote())
            log_error("ME031: Not opening " + name + ": " +
                      (not_a_file_kind(name).empty() ? wxString("no such file")
                                                     : "not a regular file (" + not_a_file_kind(name) + ")"));
        }
        else if (wxThread::IsMain())
          log_error("Error: Cannot open this media type: " + name);
        return nullptr;
      }
    }

    medium->internal = internal ? 1 : 0;
    if (replaced) name = full_path;
    medium->opening = 1;
    if (!medium->openVerifyInit(name)) {
      log_error(with_reason(wxString::Format("not opening %s", name), "\n\n--> ", *medium));
      if (media_cache_hooks().forget_compression_tasks) media_cache_hooks().forget_compression_tasks(medium);
      // A medium rebuilt in place is still the one its clips and the map hold.
      if (!in_place) delete medium;
      return nullptr;
    }
    medium->opening = 0;
  } catch (...) {
    log_error(wxString::Format("Error opening %s\nNo media handler", name));
    if (medium && !in_place) {
      // An open that threw may have queued cache work for the medium already.
      if (media_cache_hooks().forget_compression_tasks) media_cache_hooks().forget_compression_tasks(medium);
      delete medium;
    }
    return nullptr;
  }

  missing_reported().erase(name);
  zvr_cached_media*& entry = map[name];
  if (entry && entry != medium) retired_media.push_back(entry);
  entry = medium;
  if (!internal && !reload) {
    add_to_list(all_media, name, true);
    switch (medium->get_type()) {
      case media_kind::picture_folder:
      case media_kind::movie:
        add_to_list(movies, name, true);
        break;
      case media_kind::still_picture:
        add_to_list(stills, name, true);
        break;
      case media_kind::flash:
        add_to_list(flash_media, name, true);
        break;
      case media_kind::live_capture:
        add_to_list(live_devices, name, true);
        break;
      default:
        break;
    }
    refresh_choices();
  }
  return entry;
}

bool zvr_globalmediacache::open_live_device(const wxString& device) {
  std::lock_guard<std::recursive_mutex> lock(media_map_mutex());
  const auto found = media_map().find(device);
  if (found != media_map().end() && found->second) return true;
  const t_media_kinds& kinds = media_kinds();
  if (!kinds.live_capture) return false;

  zvr_cached_media* medium = nullptr;
  try {
    medium = kinds.live_capture();
    if (!medium) return false;
    if (!medium->openVerifyInit(device)) {
      log_error(with_reason(wxString::Format("not opening %s ", device), " / ", *medium));
      delete medium;
      return false;
    }
  } catch (...) {
    log_error("ME001:Cannot open live device " + device);
    delete medium;
    return false;
  }
  const wxString key = medium->filename.GetFullPath();
  zvr_cached_media*& entry = media_entry(key);
  if (entry && entry != medium) retired_media.push_back(entry);
  entry = medium;
  all_media.Add(key);
  add_to_list(live_devices, key, true);
  refresh_choices();
  return true;
}
