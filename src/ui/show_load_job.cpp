/*
 * Hands a show's path and extensions to a worker thread as plain byte strings; the thread fills
 * result_, then raises ready_, and take moves the result out. Destruction raises stop_ and joins.
 */
#include "ui/show_load_job.h"

#include <string>

#include "core/text_codec.h"
#include "ui/show_staging.h"

zvr_show_load_job::zvr_show_load_job(const wxString& source, const std::vector<wxString>& extensions) {
  // The thread gets bytes only: strings are made anew on its side, none shared.
  std::string path = zvr_show_path_bytes(source);
  std::string shown = to_bytes(source);
  std::vector<std::string> names;
  for (const wxString& e : extensions) names.push_back(to_bytes(e));
  thread_ = std::thread([this, path = std::move(path), shown = std::move(shown), names = std::move(names)] {
    std::vector<wxString> wanted;
    for (const std::string& n : names) wanted.push_back(wxString::FromUTF8(n.data(), n.size()));
    result_ = zvr_read_show_file(path, from_bytes(shown), wanted, &stop_);
    // The release store comes last, so an owner that sees true also sees result_ fully written.
    ready_.store(true, std::memory_order_release);
  });
}

zvr_show_load_job::~zvr_show_load_job() {
  stop_.store(true);
  if (thread_.joinable()) thread_.join();
}

t_show_read zvr_show_load_job::take() {
  if (thread_.joinable()) thread_.join();
  return std::move(result_);
}
