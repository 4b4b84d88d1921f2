#pragma once
#include <map>
#include <memory>
#include <string>
#include <tinyxml.h>
#include <wx/arrstr.h>
#include <wx/string.h>
#include <wx/thread.h>

// The settings of the program: "config.xml" in the resources' config folder,
// held as an XML document. Reached only through Singleton<zvr_config>.
class zvr_config : public TiXmlDocument {
 public:
  zvr_config();
  ~zvr_config() override = default;
  zvr_config(const zvr_config&) = delete;
  zvr_config& operator=(const zvr_config&) = delete;

  int get_int(const char* section, const char* key, int def);
  bool get_bool(const char* section, const char* key, bool def);
  double get_double(const char* section, const char* key, double def);
  wxString get_string(const char* section, const char* key, const char* def);

  void set_int(const wxString& section, const wxString& key, int value);
  void set_bool(const wxString& section, const wxString& key, bool value);
  void set_double(const wxString& section, const wxString& key, double value);
  void set_string(const wxString& section, const wxString& key, const wxString& value);

  wxArrayString get_string_array(const wxString& section, const wxString& name);
  void set_string_array(const wxString& section, const wxString& name, const wxArrayString& items);

  std::unique_ptr<TiXmlElement> get_section_copy(const wxString& section);
  void replace_section(const wxString& section, const TiXmlElement& element);
  void remove_section(const wxString& section);
  TiXmlElement* find_or_create_section(const wxString& section);

  // Saves to the path the store was loaded from, through a temporary file
  // renamed into place, so a save that stops early never leaves a half file.
  // False on failure.
  bool save();
  // The document as save() writes it, read under the store's lock; empty
  // when it cannot be printed.
  std::string text();
  // Reports, once, what the start did about a config.xml it could not use
  // (kept aside, the good copy or the defaults used instead); the start-up
  // calls it when the log can show it. Nothing after a good start.
  static void log_load_notice();

 private:
  TiXmlElement* find_or_create_section_bytes(const std::string& section);
  void write_attribute(const std::string& section, const std::string& key, const std::string& value);

  TiXmlElement* section_root_ = nullptr;      // "Configuration0", owned by the document
  std::map<std::string, int32_t> int_cache_;  // key: section immediately followed by key
  wxMutex mutex_{wxMUTEX_RECURSIVE};
};

// A settings file as the start finds it.
enum class t_settings_file { missing, readable, damaged, unreadable };
// Reads a settings file: `readable` when it is a regular file that parses as
// XML with an element, with its bytes; `damaged` when it reads but does not
// parse (an empty file too); `unreadable` for a folder, a file without
// permission or a read error.
t_settings_file zvr_read_settings_file(const std::string& path, std::string& bytes);

// The name with every character other than an ASCII letter or digit made '_', in lower case.
wxString make_config_key(const wxString& name);
// The resources folder, the path separator and the relative path.
wxString config_resource_path(const wxString& relative);
// config_resource_path("./config/").
wxString config_directory_path();
