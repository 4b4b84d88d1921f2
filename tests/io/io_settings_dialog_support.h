#pragma once
// The IO settings dialog under the display, driven through events on its
// real controls, with a fresh configuration store per test.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <memory>
#include <string>
#include <tinyxml.h>

#include <wx/textctrl.h>

#include "control_events.h"
#include "core/config.h"
#include "core/modal_answers.h"
#include "core/singleton.h"
#include "io/io_settings_dialog.h"
#include "test_environment.h"

namespace zvr_iosettings_test {

// Every attribute of the store as "section path/key" -> value (the path as
// the store's callers write it, without the root element).
inline void collect_attributes(const TiXmlElement& element, const std::string& path,
                               std::map<std::string, std::string>& out) {
  for (const TiXmlAttribute* a = element.FirstAttribute(); a; a = a->Next()) out[path + a->Name()] = a->Value();
  for (const TiXmlElement* child = element.FirstChildElement(); child; child = child->NextSiblingElement())
    collect_attributes(*child, path + child->Value() + "/", out);
}

inline std::map<std::string, std::string> store_attributes(zvr_config& cfg) {
  std::map<std::string, std::string> out;
  const TiXmlElement* root = cfg.RootElement();
  if (root && std::string(root->Value()) != "Configuration0") root = root->FirstChildElement("Configuration0");
  if (root)
    for (const TiXmlElement* section = root->FirstChildElement(); section; section = section->NextSiblingElement())
      collect_attributes(*section, std::string("/") + section->Value() + "/", out);
  return out;
}

// The operator's actions, as the controls deliver them.
using zvr_test::choose;
using zvr_test::click;
using zvr_test::toggle;

class settings_dialog_fixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ZVR_REQUIRE_DISPLAY();
    zvr_modal_answers::clear();
    cfg = Singleton<zvr_config>::request();
    for (const char* section : {"/io/", "/osc/", "/generators/", "/audiomanager/", "/dialogIO/", "/windows/",
                                "/midimappings/", "/dmxmappings/", "/keyboardmappings/"})
      cfg->remove_section(section);
    // Every destination starts on loopback: nothing a test opens can send
    // to the program's defaults. Removing sections keeps the store's integer
    // cache; these writes empty it.
    destinations_on_loopback();
    cfg->set_int("/io/dialogsettings/", "lastopen", 0);
  }
  void TearDown() override {
    dialog.reset();
    zvr_modal_answers::clear();
    // The default destinations the dialog stored never reach a later test's
    // sockets: an emptied store would give them again, so every destination
    // is left on loopback.
    if (cfg) {
      for (const char* section : {"/io/", "/osc/"}) cfg->remove_section(section);
      destinations_on_loopback();
      cfg->set_int("/io/dialogsettings/", "lastopen", 0);
    }
    if (cfg) Singleton<zvr_config>::release();
  }
  // The OSC destinations, the Art-Net output and its interface on 127.0.0.1.
  void destinations_on_loopback() {
    for (const char* section : {"/osc/sending/", "/osc/sendingreply/", "/osc/broadcast/"})
      cfg->set_string(section, "address", "127.0.0.1");
    cfg->set_string("/io/dmx/artnet/", "output_address", "127.0.0.1");
    cfg->set_string("/io/dmx/artnet/", "networkinterface", "127.0.0.1");
  }
  zvr_IOdialog& open(const t_iodialog_links& links = t_iodialog_links()) {
    dialog = std::make_unique<zvr_IOdialog>(nullptr, wxID_ANY, "External IO Settings", wxDefaultPosition,
                                            wxDefaultSize, links);
    return *dialog;
  }

  zvr_config* cfg = nullptr;
  std::unique_ptr<zvr_IOdialog> dialog;
};

}  // namespace zvr_iosettings_test
