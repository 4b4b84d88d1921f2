/*
 * Turns the editor's elements and their companions into one XML document and back. Saving builds
 * the complete document in memory before the write starts. Loading parses, checks the root and the
 * version, and reads the elements into a local vector; the editor is emptied and refilled only
 * after that, so the reported failures leave it as it was. One time offset goes to every load_xml
 * call of a load, and a single checkpoint at the end covers the whole exchange.
 */
#include "keystone/keystone_file.h"

#include <tinyxml.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <exception>
#include <stdexcept>

#include <wx/intl.h>

#include "core/logging.h"
#include "core/process_state.h"
#include "core/text_codec.h"
#include "core/undoable.h"
#include "core/xml_file_reading.h"
#include "core/xml_file_writing.h"
#include "keystone/grabber_artnet.h"
#include "keystone/grabber_dmx.h"
#include "keystone/grabber_ip.h"
#include "keystone/keystone_editor.h"
#include "keystone/keystone_element.h"
#include "keystone/keystone_element_tags.h"
#include "keystone/keystone_element_list.h"
#include "keystone/led_scaler.h"

namespace {

// Root children that are no elements.
bool is_companion(const std::string& tag) { return tag == "Bitmask" || tag == "AnimationController"; }

// Only warns, and never stops a load. A missing attribute, text that does not start with a number
// or a value outside the range of long passes silently. Trailing text is ignored: "3300b" is read
// as 3300 and warns, while "3222" does not.
void check_version(const TiXmlElement& root) {
  const char* text = root.Attribute("Version");
  if (!text) return;
  // strtol sets errno only on failure, so an ERANGE left by an earlier call would otherwise make a
  // good number look out of range.
  errno = 0;
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (end == text || errno == ERANGE) return;
  if (v > keystone_file_version)
    log_error(std::string("M013: Warning: keystone file was stored with a higher software version: ") + text);
}

}  // namespace

// Tags are compared exactly, case included. Null for an unmatched tag is an ordinary result:
// load_file's factory then tries make_keystone_element_for_tag.
std::shared_ptr<zvr_keystone2element> zvr_make_keystone_element(const std::string& tag) {
  using rect = zvr_keystone2element::rect;
  if (tag == "Keystone2Element")
    return std::make_shared<zvr_keystone2element>(rect{{-0.5f, -0.5f, 0.5f, 0.5f}}, rect{{0.0f, 0.0f, 1.0f, 1.0f}},
                                                  0.1f, 10, keystone_warp);
  if (tag == zvr_keystone2element_LEDscaler::xml_tag) {
    // What the file holds replaces the dialog's defaults.
    t_led_scaler_geometry g;
    wxString why;
    zvr_led_scaler_geometry(t_led_scaler_values{}, g, why);
    return std::make_shared<zvr_keystone2element_LEDscaler>(g);
  }
  if (tag == "Keystone2Grabber_DMX") return std::make_shared<zvr_keystone2grabber_dmx>();
  if (tag == "Keystone2Grabber_ARTNET") return std::make_shared<zvr_keystone2grabber_artnet>();
  if (tag == "Keystone2Grabber_IPSink") return std::make_shared<zvr_keystone2grabber_ipsink>();
  return nullptr;
}

std::unique_ptr<TiXmlDocument> zvr_keystone_document(zvr_keystone2& editor) {
  TiXmlElement root(keystone_file_root);
  root.SetAttribute("Version", keystone_file_version);
  for (const auto& e : editor.list.elements()) {
    // An empty list entry gives up the whole document instead of leaving a gap in it. save_file
    // turns the exception into K043, and as no write has begun, the file on disk is untouched.
    if (!e) throw std::runtime_error("Null pointer");
    e->save_xml(&root);
  }
  editor.bitmask.save_xml(&root);
  editor.animation_controller.save_xml(&root);
  auto doc = std::make_unique<TiXmlDocument>();
  // InsertEndChild stores a copy, so root has to be complete by now and may end with this
  // function.
  doc->InsertEndChild(root);
  return doc;
}

// The returned pointer points into the document, so the document must outlive every use of it.
const TiXmlElement* zvr_keystone_file_root(const TiXmlDocument& document, wxString& why) {
  const TiXmlElement* root = document.FirstChildElement(keystone_file_root);
  if (!root) {
    why = wxString::Format("K042: Keystone file not loaded, it holds no \"%s\" element", keystone_file_root);
    return nullptr;
  }
  // Each element costs its grid and its draw every frame, and stays for undo.
  std::size_t count = 0;
  // Companions are not counted, but tags of unknown kinds are, although the reader skips them
  // later. 1000 elements pass and number 1001 ends the count with K048.
  for (const TiXmlElement* child = root->FirstChildElement(); child; child = child->NextSiblingElement())
    if (!is_companion(child->Value() ? child->Value() : "") && ++count > max_keystone_file_elements) {
      why = wxString::Format("K048: Keystone file not loaded, it holds more than %d elements",
                             static_cast<int>(max_keystone_file_elements));
      return nullptr;
    }
  return root;
}

std::vector<std::shared_ptr<zvr_keystone2element>> zvr_read_keystone_elements(const TiXmlElement& root, int32_t offset,
                                                                               const t_keystone_kind_factory& make) {
  std::vector<std::shared_ptr<zvr_keystone2element>> elements;
  for (const TiXmlElement* child = root.FirstChildElement(); child; child = child->NextSiblingElement()) {
    const std::string tag = child->Value() ? child->Value() : "";
    if (is_companion(tag)) continue;
    // Calling an empty std::function would throw. With this test, a missing factory makes every
    // element count as an unknown kind, reported and skipped.
    std::shared_ptr<zvr_keystone2element> e = make ? make(tag) : nullptr;
    if (!e) {
      log_error("K044: Keystone file element \"" + tag + "\" is of a kind this program cannot make, skipped");
      continue;
    }
    // If this throws, the vector and the elements read so far go with it, so the caller gets all
    // readable elements or none.
    e->load_xml(child, offset);
    elements.push_back(std::move(e));
  }
  return elements;
}

zvr_keystone_file::zvr_keystone_file(zvr_keystone2& editor)
    : zvr_filesaveable("keystone2", "*.zvrkeystone2", wxGetTranslation("Select a Keystone File"), false),
      editor_(editor) {}

zvr_keystone_file::~zvr_keystone_file() = default;

bool zvr_keystone_file::save_file(wxFileName file) {
  const wxString path = file.GetFullPath();
  try {
    // Built inside the try because building can throw; the caller then sees false, as it does for
    // a failed write.
    const std::unique_ptr<TiXmlDocument> doc = zvr_keystone_document(editor_);
    // Replaced whole or not at all: a failed write leaves the last good file.
    if (!write_xml_replacing(*doc, to_bytes(path))) {
      log_error("K043: Could not save keystone, the file cannot be written: " + path);
      return false;
    }
    return true;
  } catch (const std::exception& e) {
    log_error(wxString("K043: Could not save keystone ") + path + ": " + e.what());
    return false;
  }
}

bool zvr_keystone_file::load_file(wxFileName file) {
  const wxString path = file.GetFullPath();
  if (!file.FileExists()) {
    log_error("K040: Keystone file not loaded, it does not exist: " + path);
    return false;
  }
  bool parsed = false;
  // This pointer owns the tree that root points into, so it must stay alive until the companions
  // have been read at the end.
  const std::unique_ptr<TiXmlDocument> read = zvr_read_xml_file(to_bytes(path), parsed);
  const TiXmlDocument& doc = *read;
  if (!parsed) {
    log_error(wxString::Format("K041: Keystone file not loaded, it is not readable XML (%s, row %d): %s",
                               doc.ErrorDesc(), doc.ErrorRow(), path));
    return false;
  }
  wxString why;
  const TiXmlElement* root = zvr_keystone_file_root(doc, why);
  if (!root) {
    log_error(why + ": " + path);
    return false;
  }
  check_version(*root);
  // One offset for the whole file: ids saved with the elements resolve the
  // companions' references to them.
  const int32_t offset = frame_time_ms.load();
  // The kinds built here are tried first, and only their null leads to the second lookup. If both
  // give null, the reader logs K044 and goes on with the next child.
  const t_keystone_kind_factory make = [](const std::string& tag) {
    std::shared_ptr<zvr_keystone2element> e = zvr_make_keystone_element(tag);
    if (!e) e = make_keystone_element_for_tag(wxString::FromUTF8(tag.c_str()));  // kinds built above
    return e;
  };
  {
    // The checkpoints the loads store on their way are not steps of their own.
    const zvr_undo_detail::restore_guard lock;
    std::vector<std::shared_ptr<zvr_keystone2element>> elements;
    try {
      // Read into the local vector while the editor still holds its old elements. An exception
      // here returns before remove_all_elements, so nothing has to be put back.
      elements = zvr_read_keystone_elements(*root, offset, make);
    } catch (const std::exception& e) {
      log_error(wxString("K047: Keystone file not loaded: ") + e.what() + ": " + path);
      return false;
    }
    // The old elements stay in the undo history: undo brings them back.
    editor_.remove_all_elements();
    // Added in vector order, which is document order, so the drawing order survives saving and
    // loading.
    for (auto& e : elements) editor_.list.add(std::move(e));
    // The companions are handed the root itself, not a child of it. Their tags are the ones
    // is_companion made the element reader pass over.
    editor_.bitmask.load_xml(root, offset);
    // After the elements: its set names their pivots by the ids saved.
    editor_.animation_controller.load_xml(root, offset);
  }
  editor_.show_layout_beamers();
  // Must come after the block above has closed and released its guard, so that this checkpoint is
  // the load's one undo step.
  editor_.store_full_undo_checkpoint(respect_lock);
  return true;
}

// current_file and never_saved change only after load_file has succeeded, so a failed load keeps
// the earlier file as the current one.
bool zvr_keystone_file::load_existing(const wxString& path) {
  const wxFileName file(path);
  if (!file.FileExists()) {
    log_error("K040: Keystone file not loaded, it does not exist: " + path);
    return false;
  }
  if (!load_file(file)) return false;
  current_file = file;
  never_saved = false;
  return true;
}
