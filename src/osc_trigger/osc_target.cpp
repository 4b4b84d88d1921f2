#include "osc_trigger/osc_target.h"

#include <libconfig.h>

namespace {

// Owns one libconfig document for the length of a reading.
class t_config_document {
 public:
  t_config_document() {
    config_init(&document);
    // Includes resolve below a folder that is not there, so none is read: a
    // line naming /dev/zero would otherwise read forever.
    config_set_include_dir(&document, "/nonexistent/oscnotify-reads-no-includes");
  }
  ~t_config_document() { config_destroy(&document); }
  t_config_document(const t_config_document&) = delete;
  t_config_document& operator=(const t_config_document&) = delete;
  config_t* get() { return &document; }

 private:
  config_t document;
};

// Copies the strings out before the document goes; a read that failed
// leaves an empty document, which names no receiver.
t_osc_target target_of(t_config_document& document) {
  t_osc_target target;
  const char* host = nullptr;
  const char* port = nullptr;
  // Only string settings count: a port of 7000 without quotes is a number.
  if (config_lookup_string(document.get(), "server", &host) == CONFIG_TRUE &&
      config_lookup_string(document.get(), "port", &port) == CONFIG_TRUE && host != nullptr && port != nullptr) {
    target.found = true;
    target.host = host;
    target.port = port;
  }
  return target;
}

}  // namespace

t_osc_target read_osc_target_file(const std::string& path) {
  t_config_document document;
  if (config_read_file(document.get(), path.c_str()) != CONFIG_TRUE) return {};
  return target_of(document);
}

t_osc_target read_osc_target_text(const std::string& text) {
  t_config_document document;
  if (config_read_string(document.get(), text.c_str()) != CONFIG_TRUE) return {};
  return target_of(document);
}
