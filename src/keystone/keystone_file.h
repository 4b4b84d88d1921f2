#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/filename.h>
#include <wx/string.h>

#include "core/file_saveable.h"

class TiXmlDocument;
class TiXmlElement;
class zvr_keystone2;
class zvr_keystone2element;

// The ".zvrkeystone2" file: root "ZorvanderKeystone2File" (Version 3222),
// one child per element of the editor's list in list order (the drawing
// order), each under its kind's tag, then "Bitmask" and whatever the
// editor's companions add (the animation controller).
inline constexpr const char* keystone_file_root = "ZorvanderKeystone2File";
inline constexpr int32_t keystone_file_version = 3222;

// Makes an empty element for a tag, to be read by its load_xml; null for a
// tag it does not know.
using t_keystone_kind_factory = std::function<std::shared_ptr<zvr_keystone2element>(const std::string& tag)>;

// The kinds of this library: "Keystone2Element" (warps and softedges),
// "Keystone2LEDScaler", "Keystone2Grabber_DMX", "Keystone2Grabber_ARTNET".
// The grabbers need the GL context current.
std::shared_ptr<zvr_keystone2element> zvr_make_keystone_element(const std::string& tag);

// The file's document: throws std::runtime_error for a gone element or mask
// element ("Null pointer"). The animation controller follows the mask.
std::unique_ptr<TiXmlDocument> zvr_keystone_document(zvr_keystone2& editor);

// Most elements a keystone file may hold: a real setup has tens.
inline constexpr std::size_t max_keystone_file_elements = 1000;

// The root of a parsed document, or null and the reason: no root (K042),
// more than max_keystone_file_elements elements (K048).
const TiXmlElement* zvr_keystone_file_root(const TiXmlDocument& document, wxString& why);

// Every element child of the root in document order, each made by `make`
// and read with the load offset. Children `make` has no kind for (other
// than the mask's and the companions') are reported (K044) and skipped.
// Nothing outside the new elements is touched; a constructor's exception
// goes to the caller.
std::vector<std::shared_ptr<zvr_keystone2element>> zvr_read_keystone_elements(const TiXmlElement& root, int32_t offset,
                                                                               const t_keystone_kind_factory& make);

// The keystone editor's file role ("keystone2", "*.zvrkeystone2"). A save
// replaces the file whole or not at all. A load reads and checks the whole
// file before anything changes: a missing (K040), unreadable or malformed
// (K041, K042, K048) file is reported, changes nothing and stores no undo step;
// a loaded file is one undo step. Main thread, GL context current.
class zvr_keystone_file : public zvr_filesaveable {
 public:
  explicit zvr_keystone_file(zvr_keystone2& editor);
  ~zvr_keystone_file() override;

  // False, reported (K043), when the file was not written.
  bool save_file(wxFileName file) override;
  bool load_file(wxFileName file) override;
  // Loads the file without ever asking (OSC, cues, shows): a missing file is
  // reported (K040); on success it becomes the current file.
  bool load_existing(const wxString& path);


 private:
  zvr_keystone2& editor_;
};
