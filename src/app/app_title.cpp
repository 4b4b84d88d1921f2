/*
 * Composes the main window's title from a product text, the show name and a trailing mark for
 * unsaved changes. title_marks_unsaved_ remembers which mark was last set, so repeated calls to
 * follow_unsaved_changes touch the frame only on a change. kept_title and restore_title let a
 * caller put an earlier name, title and mark back.
 */
#include <wx/convauto.h>
#include <wx/file.h>
#include <wx/filename.h>

#include "gl/render_output.h"
#include "app/main_frame.h"
#include "app/output_window.h"
#include "app/zvr_app.h"
#include "core/config.h"
#include "core/process_state.h"
#include "core/singleton.h"

namespace {

const char* const k_product_title = "Zorvander";
const char* const k_partner_title = "Vestrel Edition by Zorvander v5.2.22";
const char* const k_version = " 5.2.22";

// Read once per process from "branding.txt" in the resources folder.
wxString read_branding_word() {
  const wxString path = config_resource_path("branding.txt");
  if (!wxFileName::FileExists(path)) return wxString();
  wxFile file;
  if (!file.Open(path, wxFile::read)) return wxString();
  const wxFileOffset length = file.Length();
  if (length <= 0) return wxString();
  std::string bytes(static_cast<size_t>(length), '\0');
  if (file.Read(bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) return wxString();
  const wxString content(bytes.data(), wxConvAuto(), bytes.size());
  // The whole content must match: "vestrel" followed by a newline is refused.
  if (content != "vestrel") return wxString();
  SingletonAccessor<zvr_config> cfg;
  cfg->set_bool("/windows/branding", "vestrel_branding", true);
  // Also before the start-up holds the store for good: otherwise the mark
  // would be gone from the next title on.
  cfg->save();
  return content;
}

}  // namespace

wxString zvrApp::build_title() {
  static bool branding_read = false;
  static wxString branding_word;
  if (!branding_read) {
    // Set before the read, so a missing or refused file is not tried again in this process.
    branding_read = true;
    // Must come before the flag is looked up below: a match sets it, and this same title then
    // takes the partner text.
    branding_word = read_branding_word();
  }
  wxString text;
  {
    SingletonAccessor<zvr_config> cfg;
    if (cfg->get_bool("/windows/branding", "vestrel_branding", false))
      text = k_partner_title;
    else
      text = wxString(" ") + k_product_title + k_version + " " + branding_word;
  }
  return text + " " + show_name_;
}

void zvrApp::update_title_mark(bool saved) {
  // Returning here leaves title_marks_unsaved_ as it was, so a later follow_unsaved_changes still
  // sees the difference and sets the mark.
  if (!zvr_startup_complete || !main_frame_) return;
  main_frame_->SetTitle(build_title() + (saved ? " " : "*"));
  title_marks_unsaved_ = !saved;
}

void zvrApp::follow_unsaved_changes(bool unsaved) {
  if (unsaved != title_marks_unsaved_) update_title_mark(!unsaved);
}

void zvrApp::set_show_title(const wxString& show_name) {
  show_name_ = show_name;
  title_marks_unsaved_ = false;
  if (main_frame_) main_frame_->SetTitle(build_title());
}

zvrApp::t_title zvrApp::kept_title() const {
  return {show_name_, main_frame_ ? main_frame_->GetTitle() : wxString()};
}

void zvrApp::restore_title(const t_title& title) {
  show_name_ = title.show_name;
  // The state is read back from the title's end: "demo*" means unsaved, "demo " saved, and so does
  // the empty title kept while there was no frame.
  title_marks_unsaved_ = title.window_title.EndsWith("*");
  if (main_frame_) main_frame_->SetTitle(title.window_title);
}

void zvrApp::get_render_size(int& width, int& height) const {
  zvr_get_render_size(width, height);
}
