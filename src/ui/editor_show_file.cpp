// The show editor as the show document: the ".zvr" archive of its members.
#include "ui/editor.h"

#include "preload/preload_bank.h"
#include "core/logging.h"
#include "io/io_base.h"
#include "playlist/playlist.h"
#include "show/set.h"
#include "ui/show_load_job.h"
#include "widgets/undo_group.h"

namespace {

// A member that writes and reads through its own file role. Loading a
// staged file must not make it the member's file: "Save Preload" and the
// like keep writing where they wrote before.
t_show_member member_of(zvr_filesaveable* role, const wxString& extension, std::function<void()> before_load = nullptr) {
  t_show_member m;
  m.extension = extension;
  if (!role) return m;
  m.save = [role](const wxString& path) { return role->save_file(wxFileName(path)); };
  m.load = [role, before_load](const wxString& path) {
    const wxFileName kept_file = role->current_file;
    const bool kept_never_saved = role->never_saved;
    if (before_load) before_load();
    const bool ok = role->load_file(wxFileName(path));
    role->current_file = kept_file;
    role->never_saved = kept_never_saved;
    return ok;
  };
  return m;
}

}  // namespace

std::vector<t_show_member> zvr_editor::show_members() {
  std::vector<t_show_member> members;
  if (auto* set = dynamic_cast<zvr_set*>(set_.get())) {
    t_show_member m = member_of(set, "zvs", [set] { set->delete_all_patches(); });
    // The window keeps the show's name while the set's private copies go and come.
    const auto as_member = [set](const std::function<bool(const wxString&)>& file_work) {
      return [set, file_work](const wxString& path) {
        set->set_show_member_files(true);
        const bool ok = file_work(path);
        set->set_show_member_files(false);
        return ok;
      };
    };
    m.save = as_member(m.save);
    m.load = as_member(m.load);
    members.push_back(std::move(m));
  }
  if (auto* bank = dynamic_cast<zvr_preloadbank*>(bank_.get())) members.push_back(member_of(bank, "zvrpreload"));
  if (auto* playlist = dynamic_cast<zvr_playlist*>(playlist_.get()))
    members.push_back(member_of(playlist, "zvrplaylist"));
  if (links.keystone_member.save || links.keystone_member.load) members.push_back(links.keystone_member);
  for (const char* device : {"dmx", "midi", "keyboard", "timer", "tuio"})
    if (zvr_iobase* io = find_io_device(device)) members.push_back(member_of(io, wxString(device) + "mappings"));
  return members;
}

bool zvr_editor::save_file(wxFileName file) {
  file.MakeAbsolute();
  const wxString path = file.GetFullPath();
  if (path.find('#') != wxString::npos) {
    log_error("V004: Filename / filepath contains '#', cannot store to this location.");
    return false;
  }
  const wxFileName previous = show_folder;
  const std::function<void()> title_back = links.keep_title ? links.keep_title() : nullptr;
  show_folder = wxFileName::DirName(file.GetPath(wxPATH_GET_VOLUME));
  log_info_text("Project base bath set to " + show_folder.GetFullPath());
  if (!zvr_save_show_file(path, show_members(), links.config_copy)) {
    // The paths in the show's files stay relative to the show they belong to.
    show_folder = previous;
    if (title_back) title_back();
    return false;
  }
  mark_unchanged();
  if (links.set_show_title) links.set_show_title(path);
  return true;
}

void zvr_editor::mark_unchanged() {
  show_changed = false;
  actions_at_save_ = closed_undo_group_count();
}

bool zvr_editor::unsaved_changes() const { return show_changed || closed_undo_group_count() != actions_at_save_; }

bool zvr_editor::load_file(wxFileName file) {
  file.MakeAbsolute();
  const wxString path = file.GetFullPath();
  t_show_read read = zvr_read_show_file(zvr_show_path_bytes(path), path, zvr_loading_extensions(show_members()));
  return finish_load(file, read);
}

void zvr_editor::load_file_in_background(wxFileName file, std::function<void(bool loaded)> done) {
  file.MakeAbsolute();
  if (load_job_) {
    log_error("S043: Show not loaded, another show is still being read: " + file.GetFullPath());
    if (done) done(false);
    return;
  }
  load_job_file_ = file;
  load_job_origin_ = current_action_origin();
  load_job_done_ = std::move(done);
  load_job_ = std::make_unique<zvr_show_load_job>(file.GetFullPath(), zvr_loading_extensions(show_members()));
}

void zvr_editor::finish_background_load() {
  if (!load_job_ || !load_job_->ready()) return;
  t_show_read read = load_job_->take();
  load_job_.reset();
  const std::function<void(bool)> done = std::move(load_job_done_);
  load_job_done_ = nullptr;
  // Whoever asked for the load is the one its messages and questions answer.
  const zvr_action_origin_scope origin(load_job_origin_);
  const bool loaded = finish_load(load_job_file_, read);
  if (loaded) {
    // As the file role's own load ends.
    current_file = load_job_file_;
    chosen_paths.Clear();
    chosen_paths.Add(load_job_file_.GetFullPath());
    never_saved = false;
  }
  if (done) done(loaded);
}

bool zvr_editor::finish_load(const wxFileName& file, t_show_read& read) {
  const wxString path = file.GetFullPath();
  const wxFileName previous = show_folder;
  const std::function<void()> title_back = links.keep_title ? links.keep_title() : nullptr;
  const wxFileName next = wxFileName::DirName(file.GetPath(wxPATH_GET_VOLUME));
  // A refused show brings the members back as they were: the show is then
  // saved or unsaved as it was before, whatever the members' reloads counted.
  const bool unsaved_before = unsaved_changes();
  const bool loaded = zvr_apply_show_file(read, path, show_members(), [&](bool new_show) {
    show_folder = new_show ? next : previous;
    if (new_show) log_info_text("Project base bath set to " + show_folder.GetFullPath());
  });
  if (!loaded) {
    show_folder = previous;
    if (unsaved_before) {
      show_changed = true;
    } else {
      mark_unchanged();
    }
    if (title_back) title_back();
    return false;
  }
  clear_undo_groups();
  mark_unchanged();
  if (links.set_show_title) links.set_show_title(path);
  return true;
}
