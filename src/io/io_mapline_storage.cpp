// A device's map: loading lines into entries, de-duplicating, the
// configuration section that holds the current map, mappings files and presets.
#include <memory>
#include <tinyxml.h>
#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/log.h>

#include "core/config.h"
#include "core/logging.h"
#include "core/resource_paths.h"
#include "core/singleton.h"
#include "core/text_codec.h"
#include "core/xml_file_reading.h"
#include "core/xml_file_writing.h"
#include "io/io_base.h"
#include "io/script_engine.h"
#include "io/script_hooks.h"

namespace {

// Keeps a device's map in two forms, the iomapline elements of a configuration section and the
// lines in entries_ that are built from them. A new map passes through apply_maplines, which drops
// unreadable and repeated lines, rebuilds the entries and then stores the result. Removing a key
// pair edits the stored elements and rebuilds from those, so the two forms stay in step.
// Rebuilding ends the old script contexts before new ones are attached, under cache_mutex_.
void note_refused_line(const TiXmlElement& element, const wxString& why) {
  const char* receiver = element.Attribute("receiver");
  const char* keyA = element.Attribute("keyA");
  const char* keyB = element.Attribute("keyB");
  // The reason is appended after formatting, so a percent sign in it is printed as it is. Missing
  // keys become "-" because %s must not get a null pointer.
  log_error(wxString::Format("IO030: Map line %s/%s %s refused: ", keyA ? keyA : "-", keyB ? keyB : "-",
                             receiver ? from_bytes(receiver) : wxString()) +
            why);
}

// keyA, keyB ("%d", -33 when unreadable) and the receiver of a line element.
struct t_line_identity {
  int32_t keyA = io_no_key;
  int32_t keyB = io_no_key;
  std::string receiver;
  explicit t_line_identity(const TiXmlElement& element) {
    // TinyXML writes the target only when the attribute reads as a number; otherwise the -33 set
    // above remains.
    element.QueryIntAttribute("keyA", &keyA);
    element.QueryIntAttribute("keyB", &keyB);
    const char* r = element.Attribute("receiver");
    receiver = r ? r : "";
  }
  bool operator==(const t_line_identity& o) const {
    // Type, delta, time and script do not count: two lines with the same keys and receiver are the
    // same line even if their actions differ. The receiver is compared with case.
    return keyA == o.keyA && keyB == o.keyB && receiver == o.receiver;
  }
};

}  // namespace

void zvr_iobase::load_maplines(const TiXmlElement& element) {
  wxMutexLocker lock(cache_mutex_);  // a DMX input query waits for the whole rebuild
  // Locks cache_mutex_ a second time on this thread, so the mutex has to be a recursive one.
  clear_maplines();
  // Rebuilt with the lines: feedback goes only to key pairs the map names now.
  receiver_index_.clear();
  for (const TiXmlElement* child = element.FirstChildElement("iomapline"); child;
       child = child->NextSiblingElement("iomapline")) {
    t_eventmap line;
    wxString note;
    if (!read_mapline(*child, line, note)) {
      note_refused_line(*child, note);
      continue;
    }
    if (!note.empty()) note_refused_line(*child, note);  // kept, without its script
    // Comes before the push_back because the entry gets a copy: what is set on the line here must
    // already be there to be copied.
    script_attach_line(line, mappings_name_, context_table_);
    t_iokey_entry& entry = entry_for(line.keyA, line.keyB);
    entry.maplines.push_back(line);
    // Keyed in lower case, one key pair per receiver: if "Fader" and "fader" are both driven, the
    // later line's pair is the one kept.
    receiver_index_[line.receiver.Lower()] = {line.keyA, line.keyB};
  }
}

// Empties the entries but leaves them in place, as faces can still be registered in them. The
// caches go too, so that no answer from the old map outlives its lines.
void zvr_iobase::clear_maplines() {
  wxMutexLocker lock(cache_mutex_);
  for (auto& a : entries_)
    for (auto& b : a.second) {
      std::vector<t_eventmap>& lines = b.second.maplines;
      while (!lines.empty()) {
        // Must precede the pop, which would drop the last pointer to the context without ending
        // it.
        release_script(lines.back());
        lines.pop_back();
      }
      b.second.previews.clear();
    }
  double_precision_cache_.clear();
  channel_used_cache_.clear();
}

// Does nothing for a line without a context, so a second call on the same line is harmless. Only
// this line's pointer is reset; another copy would still hold the ended context, so release the
// copy in the entry and use no other afterwards.
void zvr_iobase::release_script(t_eventmap& line) {
  if (!line.script_context) return;
  // Taken out of the table first, so the table never names a context that has ended.
  context_table_.erase(line.script_context);
  script_destroy_context(line.script_context);
  line.script_context = nullptr;
  line.has_on_trigger = line.has_on_repeat = line.has_on_always = false;
  line.script.clear();
}

void zvr_iobase::apply_maplines(const TiXmlElement& element) {
  learn_windows_.clear();
  // A refused line is noted here and stays out of the stored map as it
  // stays out of the loaded one; a later refused twin removes nothing.
  TiXmlElement work("copycontainer");
  for (const TiXmlElement* child = element.FirstChildElement("iomapline"); child;
       child = child->NextSiblingElement("iomapline")) {
    // Serves the check alone; no script is attached to it, so it can simply be dropped.
    t_eventmap line;
    wxString note;
    if (read_mapline(*child, line, note))
      work.InsertEndChild(*child);
    else
      note_refused_line(*child, note);
  }
  TiXmlElement container("copycontainer");
  for (const TiXmlElement* child = work.FirstChildElement("iomapline"); child;
       child = child->NextSiblingElement("iomapline")) {
    const t_line_identity identity(*child);
    bool repeated = false;
    // Looks ahead for a twin, so the last of several equal lines survives at its own position. Of
    // 1/2 "x", 1/3 "x", 1/2 "x" the second and third are kept.
    for (const TiXmlElement* later = child->NextSiblingElement(); later && !repeated;
         later = later->NextSiblingElement())
      repeated = t_line_identity(*later) == identity;
    if (!repeated) container.InsertEndChild(*child);
  }
  const TiXmlElement copy(container);
  load_maplines(copy);
  // Stores only the iomapline elements that passed; other children of the given element are left
  // out.
  store_config_element(container);
}

// Filters the stored map, not the entries, and reloads all that remains, so the scripts of the
// other lines are attached anew as well.
void zvr_iobase::remove_maplines(int32_t keyA, int32_t keyB) {
  const std::unique_ptr<TiXmlElement> current = get_config_element();
  TiXmlElement container("copycontainer");
  for (const TiXmlElement* child = current->FirstChildElement("iomapline"); child;
       child = child->NextSiblingElement("iomapline")) {
    // Keys that do not read count as -33 here too, so removing the pair -33/-33 also takes out
    // such lines.
    const t_line_identity identity(*child);
    if (identity.keyA != keyA || identity.keyB != keyB) container.InsertEndChild(*child);
  }
  const TiXmlElement copy(container);
  load_maplines(copy);  // releases the pair's lines with all the others
  store_config_element(container);
}

wxString zvr_iobase::get_config_path() const {
  SingletonAccessor<zvr_config> cfg;
  const wxString section = "/" + mappings_name_ + "/";
  // Read afresh on every call, so a changed number redirects the next load and store. With
  // mappings name "midi" and number 2 the path is "/midi/config2/"; without a setting it ends in
  // "config0/".
  const int32_t n = cfg->get_int(section.utf8_str(), "currentconfig", 0);
  return section + wxString::Format("config%d/", n);
}

std::unique_ptr<TiXmlElement> zvr_iobase::get_config_element() const {
  SingletonAccessor<zvr_config> cfg;
  return cfg->get_section_copy(get_config_path());
}

void zvr_iobase::store_config_element(const TiXmlElement& element) const {
  SingletonAccessor<zvr_config> cfg;
  cfg->replace_section(get_config_path(), element);
}

bool zvr_iobase::save_file(wxFileName file) {
  TiXmlDocument document;
  document.InsertEndChild(TiXmlDeclaration("1.0", "UTF-8", "no"));  // attribute text is UTF-8
  // Writes the stored map, not the entries. TinyXML inserts a clone, so the temporary copy may go
  // at the end of the statement.
  document.InsertEndChild(*get_config_element());
  return write_xml_replacing(document, to_bytes(file.GetFullPath()));
}

bool zvr_iobase::load_file(wxFileName file) {
  try {
    bool parsed = false;
    const std::unique_ptr<TiXmlDocument> read = zvr_read_xml_file(to_bytes(file.GetFullPath()), parsed);
    const TiXmlElement* root = parsed ? read->RootElement() : nullptr;
    // A document without any element holds no map either.
    if (!root) {
      log_error("IO011: Could not open mappings - file, possibly malformed xml");
      return false;
    }
    store_config_element(*root);
    // Reads back what was just stored and runs it through the checks, which then replace the raw
    // section with the filtered one. The root's name is not tested: a document without iomapline
    // children gives an empty map.
    apply_maplines(*get_config_element());
    return true;
  } catch (...) {
    log_error("IO011: Could not open mappings - file, possibly malformed xml");
    return false;
  }
}

wxArrayString zvr_iobase::list_presets() {
  wxArrayString names;
  const wxString folder = resource_path("./skin/io/" + device_name_ + "/");
  // Silences wxWidgets' own log messages until the function returns; a missing or unreadable
  // folder just yields an empty list.
  wxLogNull quiet;
  if (!wxDir::Exists(folder)) return names;
  wxDir dir(folder);
  if (!dir.IsOpened()) return names;
  wxString file;
  for (bool found = dir.GetFirst(&file, "*.xml", wxDIR_FILES); found; found = dir.GetNext(&file)) {
    // Strips the extension, "standard.xml" becoming "standard". Names come in the order the
    // directory gives them, unsorted.
    const wxString name = wxFileName(file).GetName();
    if (names.Index(name) == wxNOT_FOUND) names.Add(name);
  }
  return names;
}
