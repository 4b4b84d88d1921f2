// The preload bank's ".zvrpreload" files: root "zorvander_preload_file"
// with its "version", one "clipdescription" per place that holds a medium.
#include <tinyxml.h>

#include <algorithm>
#include <exception>
#include <memory>
#include <stdexcept>

#include <wx/app.h>
#include <wx/filefn.h>
#include <wx/filename.h>

#include "preload/preload_bank.h"
#include "preload/preload_bank_progress.h"
#include "core/logging.h"
#include "core/text_codec.h"
#include "core/xml_file_reading.h"
#include "core/xml_file_writing.h"

namespace {

constexpr const char* root_name = "zorvander_preload_file";
constexpr const char* description_name = "clipdescription";
// A file grows the bank at most to this many places: a place number of two
// billion would otherwise ask for a bank of that size.
constexpr int32_t max_places_of_a_file = 4096;

int32_t int_attribute(const TiXmlElement& e, const char* name, int32_t fallback) {
  int value = 0;
  return e.QueryIntAttribute(name, &value) == TIXML_SUCCESS ? static_cast<int32_t>(value) : fallback;
}

// The parsed document, or false with the reason why not.
bool read_document(const wxString& path, std::unique_ptr<TiXmlDocument>& read, wxString& why) {
  if (!wxFileName::FileExists(path)) {
    why = "file not found";
    return false;
  }
  bool parsed = false;
  read = zvr_read_xml_file(to_bytes(path), parsed);
  const TiXmlDocument& doc = *read;
  if (!parsed) {
    why = wxString::Format("not readable XML (%s, row %d)", doc.ErrorDesc(), doc.ErrorRow());
    return false;
  }
  if (!doc.FirstChildElement(root_name)) {
    why = wxString::Format("no \"%s\" element", root_name);
    return false;
  }
  return true;
}

}  // namespace

bool zvr_preloadbank::save_file(wxFileName file) {
  const wxString path = file.GetFullPath();
  try {
    TiXmlDocument doc;
    auto root = std::make_unique<TiXmlElement>(root_name);
    root->SetAttribute("version", root_version);
    for (const auto& place : places) {
      if (!place) throw std::runtime_error("Null pointer");
      if (!place->clip.media) continue;
      place->clip.save_description(root.get());
    }
    doc.LinkEndChild(root.release());
    // Replaced whole or not at all: a failed write never leaves half a file
    // where the last good one was.
    if (!write_xml_replacing(doc, to_bytes(path))) {
      log_error("Could not save preload " + path);
      return false;
    }
    last_good_file_ = file;
    return true;
  } catch (const std::exception& e) {
    log_error(wxString("Could not save preload ") + path + ": " + e.what());
    return false;
  }
}

bool zvr_preloadbank::load_file(wxFileName file) {
  const wxString path = file.GetFullPath();
  try {
    // Read and checked before the bank is touched: a file that cannot be
    // used leaves the places as they are.
    std::unique_ptr<TiXmlDocument> doc;
    wxString why;
    if (!read_document(path, doc, why)) {
      log_error("Could not load preload " + path + ": " + why);
      if (last_good_file_.IsOk()) zvr_filesaveable::current_file = last_good_file_;
      return false;
    }
    show_preload_page();
    if (zvr_preloadloadprogress::wanted()) load_progress_.open(wxTheApp ? wxTheApp->GetTopWindow() : nullptr);
    clear_all_media();
    current_file = path;
    queue_document(*doc->FirstChildElement(root_name));
    // The window stays until the places queued now have opened (run_routes);
    // about one update per twentieth of them.
    load_served_ = 0;
    load_step_ = std::max<int32_t>(1, static_cast<int32_t>(load_queue.size()) / 20);
    last_good_file_ = file;
    return true;
  } catch (const std::exception& e) {
    rebuilding_for_load_ = false;
    log_error(wxString("Could not load preload ") + path + ": " + e.what());
    return false;
  }
}

void zvr_preloadbank::queue_document(const TiXmlElement& root) {
  file_version = int_attribute(root, "version", 0);

  int32_t count = 0;
  int32_t last_needed = 0;
  for (const TiXmlElement* e = root.FirstChildElement(description_name); e;
       e = e->NextSiblingElement(description_name)) {
    if (count < max_places_of_a_file) ++count;
    // A place beyond the bound grows nothing: it is skipped below.
    const int32_t place = int_attribute(*e, "place", 0);
    last_needed = place < max_places_of_a_file ? place + 1 : 0;
  }
  const int32_t needed = std::max(count, last_needed);
  if (columns * rows < needed) {
    // Grown for the file; a rebuild for a load never writes the default file.
    rebuilding_for_load_ = true;
    set_size(columns, needed / columns + 1);
    rebuilding_for_load_ = false;
  }

  for (const TiXmlElement* e = root.FirstChildElement(description_name); e;
       e = e->NextSiblingElement(description_name)) {
    const int32_t place = int_attribute(*e, "place", 0);
    if (place < 0 || place >= place_count()) {
      if (place >= max_places_of_a_file) log_error(wxString::Format("Preload place %d is beyond the %d a file may fill", place, max_places_of_a_file));
      continue;
    }
    t_preload_load_request& request = load_queue[place];
    request.file.clear();
    request.element.reset(static_cast<TiXmlElement*>(e->Clone()));
    request.policy = preload_ask;
    request.origin = current_action_origin();
  }
}
