/*
 * Ties a staging folder's life to a locked_temp_folder and uses one prefix for making and
 * clearing, so both work on the same folders; an empty path leaves ok() false.
 */
#include "ui/show_staging.h"

#include "platform/locked_temp_folder.h"

namespace {

const char* const k_prefix = "zvr-show";

}  // namespace

zvr_show_staging::zvr_show_staging() : locked_(std::make_unique<zvr_platform::locked_temp_folder>(k_prefix)) {
  if (!locked_->path().empty()) folder_ = wxString::FromUTF8(locked_->path().c_str());
}

zvr_show_staging::~zvr_show_staging() = default;

wxString zvr_show_staging::file(const wxString& name) const { return folder_ + "/" + name; }

void zvr_show_staging::remove_leftovers() { zvr_platform::remove_stale_temp_folders(k_prefix); }
